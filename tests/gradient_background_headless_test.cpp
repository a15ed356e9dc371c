/*
 * Checks the gradient's arithmetic and its behaviour with no screen. The first test feeds products
 * straight to the static level conversion; the second builds a background at screen size zero,
 * updates it and draws it on a small memory bitmap.
 */
#include "gradient/gradient_background.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(GradientLevelTest, TruncatesTowardZeroAndKeepsTheLow32BitsBeyondTheIntRange) {
    constexpr double two_31 = 2147483648.0;
    constexpr double two_32 = 4294967296.0;
    // Beyond the int range the truncated value is taken modulo 2^32 and read as signed: 2^31 + 1.9
    // becomes 2^31 + 1, which is INT_MIN + 1. Infinities and NaN give 0.
    const struct {
        double product;
        int level;
    } cases[] = {
        {0.0, 0},
        {254.99999, 254},
        {-0.7, 0},
        {two_31 - 0.5, INT_MAX},
        {-two_31 + 0.5, INT_MIN + 1},
        {two_31, INT_MIN},
        {two_31 + 1.9, INT_MIN + 1},
        {two_32 + 5.5, 5},
        {3 * two_32 + two_31 + 7.0, INT_MIN + 7},
        {-two_31 - 1.0, INT_MAX},
        {1e15 + 0.25, static_cast<int>(static_cast<unsigned>(1'000'000'000'000'000LL % 4'294'967'296LL))},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GradientBackground::level(c.product), c.level) << "product " << c.product;
    }
}

// Without a graphics mode the library reports a 0 x 0 screen.
TEST(GradientBackgroundTest, ZeroScreenSizeGivesInfiniteScalesAndPaintsNothing) {
    ASSERT_EQ(SCREEN_W, 0);
    GradientBackground background;
    EXPECT_TRUE(std::isinf(background.red_scale()) && background.red_scale() > 0);
    EXPECT_TRUE(std::isinf(background.blue_scale()) && background.blue_scale() > 0);
    // Growing an infinite scale leaves it infinite.
    background.update();
    EXPECT_TRUE(std::isinf(background.red_scale()));
    EXPECT_TRUE(std::isinf(background.blue_scale()));

    const UniqueBitmap target{create_bitmap(8, 8)};
    ASSERT_NE(target, nullptr);
    const int marker = makecol(12, 34, 56);
    clear_to_color(target.get(), marker);
    // The bitmap is larger than the 0 x 0 screen, so untouched markers show that the screen's size
    // bounds the painting.
    background.draw(target.get());
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(getpixel(target.get(), x, y), marker);
        }
    }
}

}  // namespace
