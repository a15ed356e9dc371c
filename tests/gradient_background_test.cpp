#include "scene/gradient_background.h"
#include "unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The exact value of position × scale, truncated, worked out in integers: a float is m × 2^e
// with an integer m, so no rounding can creep in. This is what the double-precision product
// must give.
std::int64_t exact_level(int position, float scale) {
    int exponent = 0;
    const double fraction = std::frexp(static_cast<double>(scale), &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 24));
    const std::int64_t numerator = position * mantissa;
    const int shift = exponent - 24;
    return shift >= 0 ? numerator << shift : numerator >> -shift;
}

// The level the float product would give: the bug that the double product avoids.
int float_level(int position, float scale) {
    return static_cast<int>(static_cast<float>(position) * scale);
}

class GradientBackgroundTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SCREEN_W, 640);
        ASSERT_EQ(SCREEN_H, 480);
        ASSERT_NE(target, nullptr);
        clear_bitmap(target.get());
    }

    static GradientBackground after_updates(long updates) {
        GradientBackground background;
        for (long i = 0; i < updates; ++i) {
            background.update();
        }
        return background;
    }

    int pixel(int x, int y) const { return getpixel(target.get(), x, y); }

    UniqueBitmap target{create_bitmap(SCREEN_W, SCREEN_H)};
};

TEST_F(GradientBackgroundTest, ScalesStartAtTheScreenSizeAndGrowInSinglePrecision) {
    const struct {
        int updates;
        float red;
        float blue;
    } cases[] = {
        {0, 0.3984375f, 0.53125f},
        {1, 0.69843751f, 0.83125001f},
        {2, 0.99843752f, 1.13125002f},
    };
    for (const auto& c : cases) {
        const GradientBackground background = after_updates(c.updates);
        EXPECT_EQ(background.red_scale(), c.red) << c.updates << " updates";
        EXPECT_EQ(background.blue_scale(), c.blue) << c.updates << " updates";
    }
}

TEST_F(GradientBackgroundTest, CornerLevelsOfTheFirstFrames) {
    const struct {
        int updates;
        int x, y;
        int red, blue;
    } cases[] = {
        {0, 639, 479, 254, 254},
        {1, 639, 479, 446, 398},
        {2, 639, 479, 638, 541},
        {2, 1, 1, 0, 1},
    };
    for (const auto& c : cases) {
        clear_bitmap(target.get());
        after_updates(c.updates).draw(target.get());
        EXPECT_EQ(pixel(c.x, c.y), makecol(c.red, 0, c.blue))
            << c.updates << " updates, (" << c.x << ", " << c.y << ")";
    }
}

// Every pixel of a frame against the exact integer levels: catches float products, swapped axes
// and loop bounds.
TEST_F(GradientBackgroundTest, EveryPixelHoldsTheTruncatedDoubleProduct) {
    for (int updates : {0, 1, 3, 33, 1000}) {
        SCOPED_TRACE(testing::Message() << updates << " updates");
        clear_bitmap(target.get());
        const GradientBackground background = after_updates(updates);
        background.draw(target.get());
        for (int x = 0; x < SCREEN_W; ++x) {
            const auto red = static_cast<int>(exact_level(x, background.red_scale()));
            for (int y = 0; y < SCREEN_H; ++y) {
                const auto blue = static_cast<int>(exact_level(y, background.blue_scale()));
                ASSERT_EQ(pixel(x, y), makecol(red, 0, blue)) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(GradientBackgroundTest, ProductsJustBelowAnIntegerAreNotRoundedUp) {
    // Row 160 in frame 3 and column 449 in frame 33: the float product rounds up to the next
    // integer, the double product does not.
    const GradientBackground frame3 = after_updates(3);
    ASSERT_EQ(float_level(160, frame3.blue_scale()), 229);
    frame3.draw(target.get());
    EXPECT_EQ(pixel(0, 160), makecol(0, 0, 228));

    const GradientBackground frame33 = after_updates(33);
    ASSERT_EQ(float_level(449, frame33.red_scale()), 4624);
    frame33.draw(target.get());
    EXPECT_EQ(pixel(449, 0), makecol(4623, 0, 0));
}

TEST_F(GradientBackgroundTest, DrawPaintsOnlyTheScreenSizedArea) {
    UniqueBitmap larger{create_bitmap(SCREEN_W + 8, SCREEN_H + 8)};
    const int marker = makecol(1, 2, 3);
    clear_to_color(larger.get(), marker);
    after_updates(1).draw(larger.get());
    EXPECT_EQ(getpixel(larger.get(), SCREEN_W, 0), marker);
    EXPECT_EQ(getpixel(larger.get(), 0, SCREEN_H), marker);
    EXPECT_EQ(getpixel(larger.get(), SCREEN_W - 1, SCREEN_H - 1), makecol(446, 0, 398));
}

// After some 16.6 million frames both the last column's and the last row's products have left the
// int range. Drawing them must stay defined (the sanitizer build runs this with float-cast-overflow
// checks) and keep the low 32 bits of the exact level.
TEST_F(GradientBackgroundTest, LevelsBeyondTheIntRangeKeepTheirLow32Bits) {
    const GradientBackground background = after_updates(16'600'000);
    const std::int64_t red = exact_level(639, background.red_scale());
    const std::int64_t blue = exact_level(479, background.blue_scale());
    ASSERT_GT(red, INT32_MAX);
    ASSERT_GT(blue, INT32_MAX);

    background.draw(target.get());
    const auto low_bits = [](std::int64_t level) {
        return static_cast<int>(static_cast<std::uint32_t>(level));
    };
    EXPECT_EQ(pixel(639, 479), makecol(low_bits(red), 0, low_bits(blue)));
    EXPECT_EQ(pixel(639, 0), makecol(low_bits(red), 0, 0));
}

}  // namespace
