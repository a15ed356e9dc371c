#include "app/stopwatch.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// A clock the test sets by hand; it counts its readings so that tests can show where none
// happens.
struct ManualClock {
    static inline std::time_t reading = 0;
    static inline int reads = 0;

    static std::time_t now() {
        ++reads;
        return reading;
    }
};

using TestStopwatch = BasicStopwatch<ManualClock>;

class StopwatchTest : public testing::Test {
protected:
    void SetUp() override {
        ManualClock::reading = 1'700'000'000;
        ManualClock::reads = 0;
    }

    static void advance(std::time_t seconds) { ManualClock::reading += seconds; }
};

TEST_F(StopwatchTest, StoppedStopwatchReadsNoClockAndChangesNothing) {
    TestStopwatch watch;
    watch.stop();
    watch.sample();
    EXPECT_EQ(watch.elapsed(), 0);
    EXPECT_TRUE(watch.stopped());
    EXPECT_EQ(ManualClock::reads, 0);

    watch.start();
    advance(4);
    watch.stop();
    ManualClock::reads = 0;
    advance(100);
    watch.stop();
    watch.sample();
    EXPECT_EQ(watch.elapsed(), 4);
    EXPECT_EQ(ManualClock::reads, 0);
}

TEST_F(StopwatchTest, StartOnRunningStopwatchKeepsTheSpan) {
    TestStopwatch watch;
    watch.start();
    EXPECT_EQ(ManualClock::reads, 1);
    advance(5);
    watch.start();
    EXPECT_EQ(ManualClock::reads, 1);
    advance(2);
    watch.stop();
    EXPECT_EQ(watch.elapsed(), 7);
}

TEST_F(StopwatchTest, TotalAddsUpOverSpansAndSkipsStoppedTime) {
    TestStopwatch watch;
    watch.start();
    advance(3);
    watch.stop();
    advance(50);  // stopped: not counted
    watch.start();
    advance(9);
    watch.stop();
    EXPECT_EQ(watch.elapsed(), 12);
    advance(20);
    watch.start();
    advance(1);
    EXPECT_EQ(watch.elapsed(), 13);
}

TEST_F(StopwatchTest, CatchUpCountsEachSecondOnce) {
    TestStopwatch watch;
    watch.start();
    int expected = 0;
    for (int second = 1; second <= 5; ++second) {
        advance(1);
        ++expected;
        for (int repeat = 0; repeat < 3; ++repeat) {
            watch.sample();
            EXPECT_EQ(watch.elapsed(), expected);
        }
    }
    // A stop after a catch-up adds only what came since.
    advance(2);
    watch.sample();
    advance(1);
    watch.stop();
    EXPECT_EQ(watch.elapsed(), 8);
}

TEST_F(StopwatchTest, ClockSetBackGivesANegativeAmount) {
    TestStopwatch watch;
    watch.start();
    advance(2);
    watch.sample();
    advance(-10);
    watch.sample();
    EXPECT_EQ(watch.elapsed(), -8);
    advance(-1);
    watch.stop();
    EXPECT_EQ(watch.elapsed(), -9);
}

TEST_F(StopwatchTest, NowReadsTheClockInBothStatesAndChangesNothing) {
    TestStopwatch watch;
    EXPECT_EQ(watch.now(), ManualClock::reading);
    watch.start();
    advance(6);
    EXPECT_EQ(watch.now(), ManualClock::reading);
    EXPECT_FALSE(watch.stopped());
    EXPECT_EQ(watch.elapsed(), 6);
}

TEST_F(StopwatchTest, CountsWholeCalendarSecondsNotDurations) {
    // The clock only says which calendar second it is: a span inside one second counts 0,
    // however long; a span of a few milliseconds across a change of second counts 1.
    TestStopwatch watch;
    watch.start();
    watch.stop();
    EXPECT_EQ(watch.elapsed(), 0);
    watch.start();
    advance(1);
    watch.stop();
    EXPECT_EQ(watch.elapsed(), 1);
}

// The program's stopwatch reads time(NULL) and nothing else.
TEST(CalendarStopwatchTest, ReadsTheCalendarClock) {
    Stopwatch watch;
    const std::time_t before = std::time(nullptr);
    const std::time_t reading = watch.now();
    const std::time_t after = std::time(nullptr);
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);

    watch.start();
    watch.stop();
    EXPECT_GE(watch.elapsed(), 0);
    EXPECT_LE(watch.elapsed(), std::time(nullptr) - before);
}

}  // namespace
