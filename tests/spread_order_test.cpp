// The order in which the draw offers a pair's chords.
#include "fast_draw/spread_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A step's chords in the draw's order: every one once, whatever the count, and at every point of
// the visit spread over the whole run, so that a window fills after a number of chords set by its
// size: after k places, no gap between visited places (counted round the run) is wider than
// 4 count / k.
TEST(SpreadOrderTest, VisitsEveryPlaceOnceSpreadOverTheRunAtEveryPoint) {
    for (long count : {0L, 1L, 2L, 3L, 10L, 12L, 1000L, 48000L, 48001L, 96000L}) {
        SpreadOrder order(count);
        std::vector<bool> seen(static_cast<std::size_t>(count));
        std::vector<long> visited;
        while (order.any_left()) {
            const long at = order.next();
            ASSERT_GE(at, 0);
            ASSERT_LT(at, count);
            ASSERT_FALSE(seen[static_cast<std::size_t>(at)]) << count << ": " << at << " twice";
            seen[static_cast<std::size_t>(at)] = true;
            visited.push_back(at);
            const auto k = static_cast<long>(visited.size());
            if (k >= 2 && (k & (k - 1)) == 0 && k <= count / 4) {
                std::vector<long> sorted = visited;
                std::sort(sorted.begin(), sorted.end());
                long widest = sorted.front() + count - sorted.back();
                for (std::size_t v = 1; v < sorted.size(); ++v) {
                    widest = std::max(widest, sorted[v] - sorted[v - 1]);
                }
                EXPECT_LE(widest, 4 * count / k) << count << " after " << k;
            }
        }
        EXPECT_EQ(static_cast<long>(visited.size()), count);
    }
}

// The order its header gives as the worked example.
TEST(SpreadOrderTest, SixteenAndTwelvePlaces) {
    const struct {
        long count;
        std::vector<long> order;
    } cases[] = {
        {16, {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}},
        {12, {0, 8, 4, 2, 10, 6, 1, 9, 5, 3, 11, 7}},
    };
    for (const auto& c : cases) {
        SpreadOrder order(c.count);
        std::vector<long> visited;
        while (order.any_left()) {
            visited.push_back(order.next());
        }
        EXPECT_EQ(visited, c.order) << c.count << " places";
    }
}

}  // namespace
