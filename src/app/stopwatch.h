#pragma once

#include <cstdint>
#include <ctime>

// The calendar clock, in whole seconds: the only clock the stopwatch reads.
struct CalendarClock {
    static std::time_t now() { return std::time(nullptr); }
};

// Running time in whole calendar seconds, over any number of start/stop spans. The clock is a
// template parameter only so that tests can drive it; the program uses Stopwatch.
template <class Clock>
class BasicStopwatch {
public:
    void start() {
        if (!stopped_) {
            return;
        }
        stopped_ = false;
        span_start_ = Clock::now();
    }

    void stop() {
        if (stopped_) {
            return;
        }
        stopped_ = true;
        total_seconds_ += static_cast<std::int32_t>(Clock::now() - span_start_);
    }

    std::int32_t elapsed() {
        sample();
        return total_seconds_;
    }

    void sample() {
        if (stopped_) {
            return;
        }
        // Counting up to t and restarting the span at the same t counts every second once,
        // however often this runs.
        const std::time_t t = Clock::now();
        total_seconds_ += static_cast<std::int32_t>(t - span_start_);
        span_start_ = t;
    }

    std::time_t now() const { return Clock::now(); }

    bool stopped() const { return stopped_; }

private:
    bool stopped_ = true;
    std::int32_t total_seconds_ = 0;
    std::time_t span_start_ = 0;
};

using Stopwatch = BasicStopwatch<CalendarClock>;

extern template class BasicStopwatch<CalendarClock>;
