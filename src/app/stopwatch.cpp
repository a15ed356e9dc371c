/*
 * Instantiates the calendar-clock stopwatch once, as the header's extern template declaration
 * requires.
 */
#include "app/stopwatch.h"

template class BasicStopwatch<CalendarClock>;
