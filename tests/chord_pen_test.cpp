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
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int width = 64;
constexpr int height = 48;
constexpr std::uint64_t base_seed = 0x5eed'c40d;

// Segments that meet the pen's run-length writing where it can go wrong: slopes at which the
// runs' lengths change (1/9, 1/8, 1/3, 2/5, 1/2, 3/5, 2/3, 3/4, 8/9, 1: the base of a run
// changes at each, and from 1/2 on the runs are diagonal), horizontal and vertical paths and the
// diagonal (one run), in all eight directions; each shifted along its longer axis pixel by pixel,
// so that the clip rectangle and the segment's own ends cut its first and last runs at every
// point. Through the rectangle's middle, past both its ends (some far past, two hundred
// thousand pixels long), and from the middle within it; single pixels in and beside it.
std::vector<Segment> run_edge_segments(const ClipRect& clip) {
    struct Slope {
        int rise;
        int run;
    };
    constexpr Slope slopes[] = {{0, 1}, {1, 9}, {1, 8}, {1, 3}, {2, 5}, {1, 2}, {3, 5},
                                {2, 3}, {3, 4}, {8, 9}, {1, 1}, {7, 100}};
    const int cx = (clip.left + clip.right) / 2;
    const int cy = (clip.top + clip.bottom) / 2;
    std::vector<Segment> segments;
    for (const Slope& slope : slopes) {
        for (int direction = 0; direction < 8; ++direction) {
            // From (along, across) in the first octant to this direction's (x, y).
            const auto to_x = [&](int along, int across) {
                const int x = direction & 4 ? across : along;
                return direction & 1 ? -x : x;
            };
            const auto to_y = [&](int along, int across) {
                const int y = direction & 4 ? along : across;
                return direction & 2 ? -y : y;
            };
            const auto from_middle = [&](int along1, int across1, int along2, int across2) {
                return Segment{cx + to_x(along1, across1), cy + to_y(along1, across1),
                               cx + to_x(along2, across2), cy + to_y(along2, across2)};
            };
            const int reach = (2 * std::max(clip.right - clip.left, clip.bottom - clip.top)) /
                                  slope.run + 1;
            const int far = 100'000 / slope.run;
            for (int shift = 0; shift <= std::min(slope.run + 1, 10); ++shift) {
                segments.push_back(from_middle(shift - reach * slope.run, -reach * slope.rise,
                                               shift + reach * slope.run, reach * slope.rise));
                const int inside = std::max(1, 12 / slope.run);
                segments.push_back(
                    from_middle(shift, 0, inside * slope.run + shift, inside * slope.rise));
            }
            segments.push_back(
                from_middle(-far * slope.run, -far * slope.rise, far * slope.run, far * slope.rise));
        }
    }
    for (const auto& [x, y] : {std::pair{cx, cy}, std::pair{clip.left, clip.top},
                               std::pair{clip.right, clip.bottom}, std::pair{clip.left - 1, cy},
                               std::pair{cx, clip.bottom + 1}}) {
        segments.push_back({x, y, x, y});
    }
    return segments;
}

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

// The one-pixel test of a path, line_path::passes_through(), against the pixels the library's line
// paints on a bitmap that holds the whole segment: true exactly there, both ways round.
TEST_P(ChordPenTest, PassesThroughExactlyThePixelsTheLibraryPaints) {
    const ClipRect whole{0, 0, width - 1, height - 1};
    set_clip(whole);
    std::vector<Segment> segments;
    for (const Segment& s : run_edge_segments(whole)) {
        if (whole.holds(s.x1, s.y1) && whole.holds(s.x2, s.y2)) {
            segments.push_back(s);
        }
    }
    RandomSegments random(seed(0), whole);
    for (int i = 0; i < 300; ++i) {
        const Segment s = random.near();
        if (whole.holds(s.x1, s.y1) && whole.holds(s.x2, s.y2)) {
            segments.push_back(s);
        }
    }
    ASSERT_GT(segments.size(), 100u);
    // Any colour but the wiped bitmap's zero marks what the library paints.
    const int white = makecol_depth(GetParam(), 255, 255, 255);
    ASSERT_NE(white, 0);
    for (const Segment& each : segments) {
        for (const Segment& s : {each, each.reversed()}) {
            wipe(library_bitmap_.get());
            line(library_bitmap_.get(), s.x1, s.y1, s.x2, s.y2, white);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    ASSERT_EQ(line_path::passes_through(s.x1, s.y1, s.x2, s.y2, x, y),
                              getpixel(library_bitmap_.get(), x, y) != 0)
                        << "segment " << s << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// Told where the colour is already (a covered rectangle but for a hole in it), the pen leaves those
// pixels as they are and paints the rest of the path exactly as the library does: the library's
// pixels outside, the wiped bitmap's inside.
// Where runs change length, and where the clip rectangle or the segment's ends cut them: the pen
// against the library, every segment both ways round.
TEST_P(ChordPenTest, RunsCutAnywhere) {
    const NamedClip clips[] = {
        {"the whole bitmap", {0, 0, width - 1, height - 1}},
        {"a smaller rectangle", {9, 7, 50, 38}},
    };
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        set_clip(c.clip);
        painted_ = 0;
        for (const Segment& s : run_edge_segments(c.clip)) {
            ASSERT_TRUE(same_pixels_both_ways(s, white));
        }
        EXPECT_GT(painted_, 0);
    }
}

// Where the rows lie evenly, as in any memory bitmap, the pen writes a path's pixels a run at a
// time: as many runs as the library's path has. A path across the rows that moves to another row
// at most every other step is one run a row; one that moves more often is diagonal runs, one more
// than its steps that stay on a row (pixels - rows + 1); a path down the columns likewise.
TEST_P(ChordPenTest, WritesAPathARunAtATime) {
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    const ClipRect whole{0, 0, width - 1, height - 1};
    int segments_seen = 0;
    for (const Segment& s : run_edge_segments(whole)) {
        // Only segments wholly inside: their path is every step the library takes.
        if (!whole.holds(s.x1, s.y1) || !whole.holds(s.x2, s.y2)) {
            continue;
        }
        ++segments_seen;
        wipe(pen_bitmap_.get());
        wipe(library_bitmap_.get());
        ChordPen pen(pen_bitmap_.get(), white);
        pen.line(s.x1, s.y1, s.x2, s.y2);
        line(library_bitmap_.get(), s.x1, s.y1, s.x2, s.y2, white);
        ASSERT_EQ(first_difference(pen_bitmap_.get(), library_bitmap_.get()), "") << s;
        long pixels = 0;
        std::set<int> rows;
        std::set<int> columns;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (getpixel(library_bitmap_.get(), x, y) != 0) {
                    ++pixels;
                    rows.insert(y);
                    columns.insert(x);
                }
            }
        }
        const bool across = std::abs(s.x2 - s.x1) >= std::abs(s.y2 - s.y1);
        const long lines = static_cast<long>(across ? rows.size() : columns.size());
        const long runs = 2 * (lines - 1) <= pixels - 1 ? lines : pixels - lines + 1;
        EXPECT_EQ(pen.counts().runs_written, runs) << s;
        EXPECT_EQ(pen.counts().pixels_written, pixels) << s;
    }
    EXPECT_GT(segments_seen, 100);
}

// Where the rows do not lie evenly (here every pair of rows swapped in the row table, which the
// library follows as it writes), a path's rows are not a fixed step apart: the pen writes it step by
// step, and still as the library does.
TEST_P(ChordPenTest, RowsLyingUnevenly) {
    class SwappedRows {
    public:
        explicit SwappedRows(BITMAP* bitmap) : bitmap_(bitmap) { swap(); }
        ~SwappedRows() { swap(); }
        SwappedRows(const SwappedRows&) = delete;
        SwappedRows& operator=(const SwappedRows&) = delete;

    private:
        void swap() {
            for (int y = 0; y + 1 < bitmap_->h; y += 2) {
                std::swap(bitmap_->line[y], bitmap_->line[y + 1]);
            }
        }
        BITMAP* bitmap_;
    };
    const SwappedRows pen_rows(pen_bitmap_.get());
    const SwappedRows library_rows(library_bitmap_.get());
    RandomSegments segments(seed(0), {0, 0, width - 1, height - 1});
    for (int i = 0; i < 2000; ++i) {
        const Segment s = segments.near();
        const int colour = segments.colour();
        ASSERT_TRUE(same_pixels(s, colour)) << "seed " << seed(0);
        ChordPen pen(pen_bitmap_.get(), colour);
        pen.line(s.x1, s.y1, s.x2, s.y2);
        ASSERT_EQ(pen.counts().runs_written, 0) << s;
    }
    EXPECT_GT(painted_, 0);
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
