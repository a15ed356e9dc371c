// The covered core claims only pixels that hold the colour: whatever it covers, but the hole box,
// must hold it, at every depth. It grows up to the first uncovered pixel outside the hole box, and
// no further until that one is painted.
#include "bitmap_comparison.h"
#include "raster/chord_pen.h"
#include "fast_draw/covered_core.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int width = 120;
constexpr int height = 90;
constexpr PixelRect whole{0, 0, width - 1, height - 1};
constexpr PixelRect no_hole{0, 0, -1, -1};

class CoveredCoreTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        target_.reset(create_bitmap(width, height));
        ASSERT_NE(target_, nullptr);
    }

    // The chords' colour everywhere but at the given pixels.
    void paint(const std::vector<std::pair<int, int>>& open) {
        set_clip_rect(target_.get(), whole.left, whole.top, whole.right, whole.bottom);
        clear_to_color(target_.get(), white());
        for (const auto& [x, y] : open) {
            putpixel(target_.get(), x, y, makecol(20, 40, 60));
        }
    }

    // Every pixel of the core outside its hole box holds the colour.
    testing::AssertionResult claims_only_covered(const CoveredCore& core) {
        const PixelRect& c = core.covered();
        for (int y = c.top; y <= c.bottom; ++y) {
            for (int x = c.left; x <= c.right; ++x) {
                if (!core.hole().holds(x, y) && getpixel(target_.get(), x, y) != white()) {
                    return testing::AssertionFailure()
                           << "(" << x << ", " << y << ") is claimed but uncovered";
                }
            }
        }
        return testing::AssertionSuccess();
    }

    void grow(CoveredCore& core) {
        const ChordPen pen(target_.get(), white());
        core.grow(target_.get(), pen.bytes_per_pixel(), pen.value());
    }

    int white() const { return makecol(255, 255, 255); }

    const ColourDepthScope depth_{GetParam()};
    UniqueBitmap target_;
};

TEST_P(CoveredCoreTest, ClaimsOnlyWhatHoldsTheColour) {
    const struct {
        const char* name;
        PixelRect clip;
        int center_x;
        int center_y;
        PixelRect hole;
        std::vector<std::pair<int, int>> open;
        bool whole_clip;  // the core grows over the whole clip rectangle
    } cases[] = {
        {"every pixel covered", whole, 60, 45, no_hole, {}, true},
        {"an uncovered pixel 30 to the right", whole, 60, 45, no_hole, {{90, 45}}, false},
        {"uncovered pixels in the hole box only", whole, 60, 45, {50, 35, 70, 55},
         {{60, 45}, {50, 35}, {70, 55}}, true},
        {"an uncovered pixel just outside the hole box", whole, 60, 45, {50, 35, 70, 55},
         {{71, 45}}, false},
        {"the centre far outside the clip rectangle", {0, 0, 39, 29}, 3000, -2000, no_hole,
         {{50, 40}}, true},
        {"a hole box reaching past the clip rectangle", {10, 10, 99, 79}, 12, 45, {0, 30, 24, 60},
         {{5, 45}, {11, 31}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        paint(c.open);
        set_clip_rect(target_.get(), c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        CoveredCore core(c.center_x, c.center_y, c.clip, c.hole);
        grow(core);
        EXPECT_TRUE(claims_only_covered(core));
        EXPECT_TRUE(core.covered().within(c.clip));
        EXPECT_EQ(core.covered() == c.clip, c.whole_clip);
    }
}

TEST_P(CoveredCoreTest, GrowsUpToAnUncoveredPixelAndPastItOncePainted) {
    paint({{90, 45}});
    CoveredCore core(60, 45, whole, no_hole);
    grow(core);
    ASSERT_TRUE(claims_only_covered(core));
    // Within a ring or two of it, not stopped well short.
    EXPECT_GE(core.covered().right, 80);
    EXPECT_FALSE(core.covered().holds(90, 45));

    putpixel(target_.get(), 90, 45, white());
    grow(core);
    EXPECT_TRUE(core.covered() == whole);
}

INSTANTIATE_TEST_SUITE_P(Depths, CoveredCoreTest, testing::ValuesIn(colour_depths),
                         DepthName());

}  // namespace
