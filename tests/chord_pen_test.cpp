// The chord pen against the library's own `line`, the judge: every segment is drawn by each on
// wiped memory bitmaps of the same depth, and the two bitmaps must hold the same bytes, inside the
// clip rectangle and out. Failures name the seed, the segment and the first differing pixel.
#include "chord_comparison.h"
#include "raster/chord_pen.h"
#include "raster/line_path.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr int width = 64;
constexpr int height = 48;
constexpr std::uint64_t base_seed = 0x5eed'c40d;

class ChordPenTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        pen_bitmap_.reset(create_bitmap_ex(GetParam(), width, height));
        library_bitmap_.reset(create_bitmap_ex(GetParam(), width, height));
        ASSERT_NE(pen_bitmap_, nullptr);
        ASSERT_NE(library_bitmap_, nullptr);
    }

    // A seed of its own for every depth and case, so that each can be rerun alone.
    std::uint64_t seed(int case_number) const {
        return base_seed + static_cast<std::uint64_t>(GetParam() * 1000 + case_number);
    }

    // Draws the segment with each on the given targets (by default the two bitmaps, wiped first
    // when `wiped`), then compares the two bitmaps.
    testing::AssertionResult same_pixels(const Segment& s, int colour, bool wiped = true) {
        return same_pixels_on(pen_bitmap_.get(), library_bitmap_.get(), s, colour, wiped);
    }

    testing::AssertionResult same_pixels_on(BITMAP* pen_target, BITMAP* library_target,
                                            const Segment& s, int colour, bool wiped = true) {
        if (wiped) {
            wipe(pen_bitmap_.get());
            wipe(library_bitmap_.get());
        }
        ChordPen(pen_target, colour).line(s.x1, s.y1, s.x2, s.y2);
        line(library_target, s.x1, s.y1, s.x2, s.y2, colour);
        painted_ += blank(library_bitmap_.get()) ? 0 : 1;
        const std::string difference = first_difference(pen_bitmap_.get(), library_bitmap_.get());
        if (difference.empty()) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "segment " << s << ", colour " << hex(colour) << ": " << difference;
    }

    // Both ways round: swapping the endpoints changes the library's pixels.
    testing::AssertionResult same_pixels_both_ways(const Segment& s, int colour) {
        testing::AssertionResult forward = same_pixels(s, colour);
        return forward ? same_pixels(s.reversed(), colour) : forward;
    }

    void set_clip(const ClipRect& c) {
        set_clip_rect(pen_bitmap_.get(), c.left, c.top, c.right, c.bottom);
        set_clip_rect(library_bitmap_.get(), c.left, c.top, c.right, c.bottom);
    }

    UniqueBitmap pen_bitmap_;
    UniqueBitmap library_bitmap_;
    // Comparisons after which the library's bitmap held a painted pixel: a judge that painted
    // nothing would pass anything.
    int painted_ = 0;
};

TEST_P(ChordPenTest, RandomSegmentsAroundTheClipRectangle) {
    const NamedClip cases[] = {
        {"the whole bitmap", {0, 0, width - 1, height - 1}},
        {"a smaller rectangle", {9, 7, 50, 38}},
        {"one column", {30, 0, 30, height - 1}},
        {"one pixel", {20, 13, 20, 13}},
        {"an empty rectangle", {12, 10, 11, 30}},
    };
    int case_number = 0;
    for (const auto& c : cases) {
        const std::uint64_t case_seed = seed(++case_number);
        SCOPED_TRACE(testing::Message() << c.name << ", seed " << case_seed);
        set_clip(c.clip);
        painted_ = 0;
        RandomSegments segments(case_seed, c.clip);
        for (int i = 0; i < 3000; ++i) {
            ASSERT_TRUE(same_pixels_both_ways(segments.near(), segments.colour()));
        }
        for (int i = 0; i < 60; ++i) {
            ASSERT_TRUE(same_pixels_both_ways(segments.far(), segments.colour()));
            ASSERT_TRUE(same_pixels_both_ways(segments.across(), segments.colour()));
        }
        for (int i = 0; i < 15; ++i) {
            ASSERT_TRUE(same_pixels_both_ways(segments.anywhere(), segments.colour()));
        }
        const bool empty = c.clip.right < c.clip.left;
        EXPECT_EQ(painted_ > 0, !empty) << painted_ << " painted";
    }
}

// Told where the colour is already (a covered rectangle but for a hole in it), the pen leaves those
// pixels as they are and paints the rest of the path exactly as the library does: the library's
// pixels outside, the wiped bitmap's inside.
TEST_P(ChordPenTest, LeavesACoveredRectangleButItsHoleAlone) {
    const ClipRect clip{0, 0, width - 1, height - 1};
    const struct {
        const char* name;
        PixelRect covered;
        PixelRect hole;
    } cases[] = {
        {"a covered rectangle", {10, 8, 50, 40}, {0, 0, -1, -1}},
        {"with a hole", {10, 8, 50, 40}, {26, 20, 34, 27}},
        {"the whole bitmap, but for one pixel", {0, 0, width - 1, height - 1}, {31, 23, 31, 23}},
        {"nothing covered", {0, 0, -1, -1}, {0, 0, -1, -1}},
    };
    const auto left_alone = [](const auto& c, int x, int y) {
        return c.covered.holds(x, y) && !c.hole.holds(x, y);
    };
    int case_number = 100;
    for (const auto& c : cases) {
        const std::uint64_t case_seed = seed(++case_number);
        SCOPED_TRACE(testing::Message() << c.name << ", seed " << case_seed);
        RandomSegments segments(case_seed, clip);
        int painted_outside = 0;
        for (int i = 0; i < 600; ++i) {
            const Segment s = i % 10 == 0 ? segments.far() : segments.near();
            const int colour = segments.colour();
            wipe(pen_bitmap_.get());
            wipe(library_bitmap_.get());
            ChordPen(pen_bitmap_.get(), colour).line(s.x1, s.y1, s.x2, s.y2, c.covered, c.hole);
            line(library_bitmap_.get(), s.x1, s.y1, s.x2, s.y2, colour);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const int expected =
                        left_alone(c, x, y) ? 0 : getpixel(library_bitmap_.get(), x, y);
                    ASSERT_EQ(getpixel(pen_bitmap_.get(), x, y), expected)
                        << "segment " << s << " at (" << x << ", " << y << ")";
                    painted_outside += !left_alone(c, x, y) && expected != 0;
                }
            }
        }
        EXPECT_GT(painted_outside, 0);
    }
}

// The pen hands segments past ±2^28 to the library; at and just inside that limit it draws them
// itself, every step of the path in 64-bit arithmetic, and must still match.
TEST_P(ChordPenTest, SegmentsAtThePensCoordinateLimit) {
    constexpr int limit = line_path::coordinate_limit;
    const Segment segments[] = {
        {-limit, 10, 40, 30},
        {10, limit - 1, 30, 5},
        {limit, limit, 20, 20},
    };
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    for (const Segment& s : segments) {
        ASSERT_FALSE(ChordPen(pen_bitmap_.get(), white).hands_to_library(s.x1, s.y1, s.x2, s.y2))
            << s;
        EXPECT_TRUE(same_pixels_both_ways(s, white));
    }
    EXPECT_GT(painted_, 0);
}

TEST_P(ChordPenTest, SegmentsBeyondTheLibrarysArithmetic) {
    const Segment segments[] = {
        {-2'000'000'000, 10, 2'000'000'000, 30},
        {10, -2'000'000'000, 30, 2'000'000'000},
        {-1'073'741'825, 20, 1'073'741'824, 25},
        {-1'073'741'824, 20, 1'073'741'824, 25},
        {20, -1'073'741'824, 25, 1'073'741'824},
        {20, -2'000'000'000, 20, 2'000'000'000},
        {-2'000'000'000, 20, 2'000'000'000, 20},
        {300'000'000, 5, 300'000'001, 6},
    };
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    for (const Segment& s : segments) {
        EXPECT_TRUE(same_pixels_both_ways(s, white));
    }
    EXPECT_GT(painted_, 0);
}

// With clipping off the library writes wherever the segment goes, so only segments inside the
// bitmap can be drawn. It then disregards the clip rectangle too, which a smaller one shows.
TEST_P(ChordPenTest, ClippingTurnedOff) {
    const NamedClip cases[] = {
        {"the whole bitmap", {0, 0, width - 1, height - 1}},
        {"a smaller rectangle", {9, 7, 50, 38}},
    };
    const auto inside_x = [](int x) { return std::clamp(x, 0, width - 1); };
    const auto inside_y = [](int y) { return std::clamp(y, 0, height - 1); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_clip(c.clip);
        set_clip_state(pen_bitmap_.get(), FALSE);
        set_clip_state(library_bitmap_.get(), FALSE);
        RandomSegments segments(seed(0), {0, 0, width - 1, height - 1});
        for (int i = 0; i < 2000; ++i) {
            const Segment s = segments.near();
            ASSERT_TRUE(same_pixels_both_ways(
                {inside_x(s.x1), inside_y(s.y1), inside_x(s.x2), inside_y(s.y2)},
                segments.colour()))
                << "seed " << seed(0);
        }
    }
}

// In the XOR mode every pixel is flipped, so the segments pile up on the same bitmaps.
TEST_P(ChordPenTest, XorDrawingMode) {
    struct SolidModeAfterwards {
        ~SolidModeAfterwards() { solid_mode(); }
    } restore;
    drawing_mode(DRAW_MODE_XOR, nullptr, 0, 0);
    set_clip({9, 7, 50, 38});
    RandomSegments segments(seed(0), {9, 7, 50, 38});
    wipe(pen_bitmap_.get());
    wipe(library_bitmap_.get());
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(same_pixels(segments.near(), segments.colour(), false)) << "seed " << seed(0);
    }
}

// A sub-bitmap's rows start inside its parent's: whatever lands beside it shows in the parent.
TEST_P(ChordPenTest, SubBitmapTargets) {
    const ClipRect area{7, 5, 46, 34};
    const UniqueBitmap pen_target{create_sub_bitmap(pen_bitmap_.get(), area.left, area.top,
                                                    area.right - area.left + 1,
                                                    area.bottom - area.top + 1)};
    const UniqueBitmap library_target{create_sub_bitmap(library_bitmap_.get(), area.left,
                                                        area.top, area.right - area.left + 1,
                                                        area.bottom - area.top + 1)};
    ASSERT_NE(pen_target, nullptr);
    ASSERT_NE(library_target, nullptr);
    RandomSegments segments(seed(0), {0, 0, pen_target->w - 1, pen_target->h - 1});
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(same_pixels_on(pen_target.get(), library_target.get(), segments.near(),
                                   segments.colour()))
            << "seed " << seed(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ChordPenTest, testing::ValuesIn(colour_depths),
                         DepthName());

}  // namespace
