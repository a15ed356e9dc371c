// The chord pen against the library's own `line`, the judge: every segment is drawn by each on
// wiped memory bitmaps of the same depth, and the two bitmaps must hold the same bytes, inside the
// clip rectangle and out. Failures name the seed, the segment and the first differing pixel.
#include "chord_comparison.h"
#include "scene/chord_pen.h"
#include "scene/unique_bitmap.h"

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
    testing::AssertionResult same_pixels(const Segment& s, int color, bool wiped = true) {
        return same_pixels_on(pen_bitmap_.get(), library_bitmap_.get(), s, color, wiped);
    }

    testing::AssertionResult same_pixels_on(BITMAP* pen_target, BITMAP* library_target,
                                            const Segment& s, int color, bool wiped = true) {
        if (wiped) {
            wipe(pen_bitmap_.get());
            wipe(library_bitmap_.get());
        }
        ChordPen(pen_target, color).line(s.x1, s.y1, s.x2, s.y2);
        line(library_target, s.x1, s.y1, s.x2, s.y2, color);
        painted_ += blank(library_bitmap_.get()) ? 0 : 1;
        const std::string difference = first_difference(pen_bitmap_.get(), library_bitmap_.get());
        if (difference.empty()) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "segment " << s << ", colour " << hex(color) << ": " << difference;
    }

    // Both ways round: swapping the endpoints changes the library's pixels.
    testing::AssertionResult same_pixels_both_ways(const Segment& s, int color) {
        testing::AssertionResult forward = same_pixels(s, color);
        return forward ? same_pixels(s.reversed(), color) : forward;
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
            ASSERT_TRUE(same_pixels_both_ways(segments.near(), segments.color()));
        }
        for (int i = 0; i < 60; ++i) {
            ASSERT_TRUE(same_pixels_both_ways(segments.far(), segments.color()));
            ASSERT_TRUE(same_pixels_both_ways(segments.across(), segments.color()));
        }
        for (int i = 0; i < 15; ++i) {
            ASSERT_TRUE(same_pixels_both_ways(segments.anywhere(), segments.color()));
        }
        const bool empty = c.clip.right < c.clip.left;
        EXPECT_EQ(painted_ > 0, !empty) << painted_ << " painted";
    }
}

// Spans of 2^31 or more overflow the library's int arithmetic, and it draws nothing but the
// vertical and horizontal ones; whatever it does, the pen must do too.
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
    const ColorDepthScope depth(GetParam());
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
                segments.color()))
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
        ASSERT_TRUE(same_pixels(segments.near(), segments.color(), false)) << "seed " << seed(0);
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
                                   segments.color()))
            << "seed " << seed(0);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ChordPenTest, testing::ValuesIn(color_depths),
                         [](const testing::TestParamInfo<int>& depth) {
                             return std::to_string(depth.param) + "_bits";
                         });

// Once a pen has marked what is left to paint, it passes over the blocks and tiles that are done
// and writes only the rest: many lines through one pen, over a target that mostly holds the
// colour already, must still leave exactly the library's pixels, and the pen must say it is done
// exactly when the clip rectangle holds nothing else. The bitmaps are large enough for several
// blocks (64 pixels a side) and tiles (8), which the clip rectangles cut in every way.
class MarkedChordPenTest : public testing::TestWithParam<int> {
protected:
    static constexpr int marked_width = 160;
    static constexpr int marked_height = 120;

    void SetUp() override {
        pen_bitmap_.reset(create_bitmap_ex(GetParam(), marked_width, marked_height));
        library_bitmap_.reset(create_bitmap_ex(GetParam(), marked_width, marked_height));
        ASSERT_NE(pen_bitmap_, nullptr);
        ASSERT_NE(library_bitmap_, nullptr);
    }

    // Both bitmaps alike: every pixel `color`, but for about one in `odd_one_in` of another
    // colour (any value: the depth keeps the bits it holds). putpixel keeps to the clip
    // rectangle, so the whole bitmap is opened first.
    void cover(int color, int odd_one_in, std::mt19937_64& numbers, const ClipRect& clip) {
        for (BITMAP* b : {pen_bitmap_.get(), library_bitmap_.get()}) {
            set_clip_rect(b, 0, 0, b->w - 1, b->h - 1);
        }
        for (int y = 0; y < marked_height; ++y) {
            for (int x = 0; x < marked_width; ++x) {
                const auto n = numbers();
                const int value = n % static_cast<unsigned>(odd_one_in) == 0
                                      ? static_cast<int>(n >> 32)
                                      : color;
                putpixel(pen_bitmap_.get(), x, y, value);
                putpixel(library_bitmap_.get(), x, y, value);
            }
        }
        for (BITMAP* b : {pen_bitmap_.get(), library_bitmap_.get()}) {
            set_clip_rect(b, clip.left, clip.top, clip.right, clip.bottom);
        }
    }

    UniqueBitmap pen_bitmap_;
    UniqueBitmap library_bitmap_;
};

TEST_P(MarkedChordPenTest, LinesThroughOnePenPaintWhatTheLibraryPaints) {
    const NamedClip cases[] = {
        {"the whole bitmap", {0, 0, marked_width - 1, marked_height - 1}},
        {"a rectangle off the tiles", {9, 7, 150, 100}},
        {"one column", {67, 0, 67, marked_height - 1}},
        {"one row", {0, 64, marked_width - 1, 64}},
        {"one pixel", {64, 63, 64, 63}},
        {"an empty rectangle", {12, 10, 11, 30}},
    };
    int case_number = 0;
    for (const auto& c : cases) {
        const std::uint64_t seed = base_seed + static_cast<std::uint64_t>(GetParam() * 1000 + 500 +
                                                                          ++case_number);
        SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
        std::mt19937_64 numbers(seed);
        RandomSegments segments(seed, c.clip);
        for (int round = 0; round < 12; ++round) {
            const int color = segments.color();
            // From a few pixels to paint up to one in two.
            cover(color, 2 + round * 4, numbers, c.clip);
            ChordPen pen(pen_bitmap_.get(), color);
            pen.mark_coverage();
            for (int i = 0; i < 60; ++i) {
                const Segment s = i % 10 == 0 ? segments.far()
                                  : i % 10 == 1 ? segments.across()
                                                : segments.near();
                pen.line(s.x1, s.y1, s.x2, s.y2);
                line(library_bitmap_.get(), s.x1, s.y1, s.x2, s.y2, color);
                const std::string difference =
                    first_difference(pen_bitmap_.get(), library_bitmap_.get());
                ASSERT_EQ(difference, "") << "round " << round << ", line " << i << ": " << s
                                          << ", colour " << hex(color);
            }
        }
    }
}

TEST_P(MarkedChordPenTest, DoneExactlyWhenTheClipRectangleHoldsOnlyTheColour) {
    const ColorDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    const int other = makecol(40, 200, 90);
    const ClipRect row{10, 20, 89, 20};
    std::mt19937_64 numbers(base_seed);
    cover(white, 1 << 30, numbers, row);
    // One pixel to paint in the clip rectangle, and others outside it that no line may change.
    putpixel(pen_bitmap_.get(), 50, 20, other);
    for (int x = 0; x < marked_width; ++x) {
        set_clip_rect(pen_bitmap_.get(), 0, 0, marked_width - 1, marked_height - 1);
        putpixel(pen_bitmap_.get(), x, 21, other);
        set_clip_rect(pen_bitmap_.get(), row.left, row.top, row.right, row.bottom);
    }

    ChordPen pen(pen_bitmap_.get(), white);
    pen.mark_coverage();
    EXPECT_FALSE(pen.done());
    pen.line(0, 30, 150, 30);  // outside the clip rectangle
    pen.line(40, 21, 60, 21);  // through the row below it, clipped away
    EXPECT_FALSE(pen.done());
    pen.line(50, 0, 50, 40);
    EXPECT_TRUE(pen.done());
    EXPECT_EQ(getpixel(pen_bitmap_.get(), 50, 20), white);
    EXPECT_EQ(getpixel(pen_bitmap_.get(), 50, 21), other);

    // A rectangle that holds only the colour is done as soon as it is marked.
    ChordPen painted(library_bitmap_.get(), white);
    EXPECT_FALSE(painted.done());
    painted.mark_coverage();
    EXPECT_TRUE(painted.done());
}

INSTANTIATE_TEST_SUITE_P(Depths, MarkedChordPenTest, testing::ValuesIn(color_depths),
                         [](const testing::TestParamInfo<int>& depth) {
                             return std::to_string(depth.param) + "_bits";
                         });

}  // namespace
