// The coverage mask and the pen's walk through it. Once a mask is built, a pen passes over the
// blocks and tiles that are covered and writes only the rest: many lines through one mask, over a
// target that mostly holds the colour already, must still leave exactly the library's pixels, the
// bounds of what is uncovered must shrink with it and always hold every uncovered tile, and the
// mask must say it is done exactly when the clip rectangle holds nothing else. The bitmaps are
// large enough for several blocks (64 pixels a side) and tiles (8), which the clip rectangles cut
// in every way.
#include "chord_comparison.h"
#include "raster/chord_pen.h"
#include "raster/coverage_mask.h"
#include "raster/line_path.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t base_seed = 0xc0'7e4a'9e;

std::string text(const PixelRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") to (" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The bounds of the pixels of the clip rectangle that do not hold `value`, to the tile: what
// uncovered_bounds() must give, worked out from the bitmap.
PixelRect uncovered_tiles(BITMAP* b, int value) {
    const int tile = CoverageMask::tile_size;
    PixelRect bounds{b->cr, b->cb, b->cl - 1, b->ct - 1};
    for (int y = b->ct; y < b->cb; ++y) {
        for (int x = b->cl; x < b->cr; ++x) {
            if (getpixel(b, x, y) != value) {
                const int left = b->cl + (x - b->cl) / tile * tile;
                const int top = b->ct + (y - b->ct) / tile * tile;
                bounds = {std::min(bounds.left, left), std::min(bounds.top, top),
                          std::max(bounds.right, std::min(left + tile - 1, b->cr - 1)),
                          std::max(bounds.bottom, std::min(top + tile - 1, b->cb - 1))};
            }
        }
    }
    return bounds;
}

class CoverageMaskTest : public testing::TestWithParam<int> {
protected:
    static constexpr int width = 160;
    static constexpr int height = 120;

    void SetUp() override {
        pen_bitmap_.reset(create_bitmap_ex(GetParam(), width, height));
        library_bitmap_.reset(create_bitmap_ex(GetParam(), width, height));
        ASSERT_NE(pen_bitmap_, nullptr);
        ASSERT_NE(library_bitmap_, nullptr);
    }

    // Both bitmaps alike: every pixel `colour`, but for about one in `odd_one_in` of another
    // colour (any value: the depth keeps the bits it holds). putpixel keeps to the clip
    // rectangle, so the whole bitmap is opened first.
    void cover(int colour, int odd_one_in, std::mt19937_64& numbers, const ClipRect& clip) {
        for (BITMAP* b : {pen_bitmap_.get(), library_bitmap_.get()}) {
            set_clip_rect(b, 0, 0, b->w - 1, b->h - 1);
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto n = numbers();
                const int value = n % static_cast<unsigned>(odd_one_in) == 0
                                      ? static_cast<int>(n >> 32)
                                      : colour;
                putpixel(pen_bitmap_.get(), x, y, value);
                putpixel(library_bitmap_.get(), x, y, value);
            }
        }
        for (BITMAP* b : {pen_bitmap_.get(), library_bitmap_.get()}) {
            set_clip_rect(b, clip.left, clip.top, clip.right, clip.bottom);
        }
    }

    static long bare_pixels(const CoverageMask& mask) {
        long bare = 0;
        mask.for_each_uncovered_pixel([&](int, int) { ++bare; });
        return bare;
    }

    void build(CoverageMask& mask, const ChordPen& pen) {
        mask.build(pen_bitmap_.get(), pen.clip(), pen.bytes_per_pixel(), pen.value());
    }

    UniqueBitmap pen_bitmap_;
    UniqueBitmap library_bitmap_;
};

TEST_P(CoverageMaskTest, LinesThroughOneMaskPaintWhatTheLibraryPaintsAsTheBoundsShrink) {
    const NamedClip cases[] = {
        {"the whole bitmap", {0, 0, width - 1, height - 1}},
        {"a rectangle off the tiles", {9, 7, 150, 100}},
        {"one column", {67, 0, 67, height - 1}},
        {"one row", {0, 64, width - 1, 64}},
        {"one pixel", {64, 63, 64, 63}},
        {"an empty rectangle", {12, 10, 11, 30}},
    };
    int case_number = 0;
    for (const auto& c : cases) {
        const std::uint64_t seed =
            base_seed + static_cast<std::uint64_t>(GetParam() * 1000 + ++case_number);
        SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
        std::mt19937_64 numbers(seed);
        RandomSegments segments(seed, c.clip);
        for (int round = 0; round < 12; ++round) {
            const int colour = segments.colour();
            // From a few pixels to paint up to one in two.
            cover(colour, 2 + round * 4, numbers, c.clip);
            ChordPen pen(pen_bitmap_.get(), colour);
            CoverageMask mask;
            build(mask, pen);
            PixelRect bounds = mask.uncovered_bounds();
            for (int i = 0; i < 60 && !mask.done(); ++i) {
                const Segment s = i % 10 == 0   ? segments.far()
                                  : i % 10 == 1 ? segments.across()
                                                : segments.near();
                pen.line(s.x1, s.y1, s.x2, s.y2, mask, bounds);
                line(library_bitmap_.get(), s.x1, s.y1, s.x2, s.y2, colour);
                ASSERT_EQ(first_difference(pen_bitmap_.get(), library_bitmap_.get()), "")
                    << "round " << round << ", line " << i << ": " << s << ", colour "
                    << hex(colour);
                // The bounds only shrink, and to exactly the tiles still uncovered.
                const PixelRect shrunk = mask.uncovered_bounds();
                ASSERT_TRUE(shrunk.within(bounds)) << text(shrunk) << " outside " << text(bounds);
                const PixelRect expected =
                    uncovered_tiles(pen_bitmap_.get(), static_cast<int>(pen.value()));
                if (!expected.empty() || !shrunk.empty()) {
                    ASSERT_EQ(text(shrunk), text(expected)) << "after line " << i;
                }
                bounds = shrunk;
            }
        }
    }
}

// A segment past the pen's exact range goes to the library whole, through a mask too: its pixels
// are the library's, and the mask, which it does not see, still holds what it held (erring only
// towards a pixel still to paint).
TEST_P(CoverageMaskTest, SegmentsPastThePensRangeGoToTheLibrary) {
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    const ClipRect whole{0, 0, width - 1, height - 1};
    std::mt19937_64 numbers(base_seed);
    cover(white, 3, numbers, whole);
    ChordPen pen(pen_bitmap_.get(), white);
    CoverageMask mask;
    build(mask, pen);
    const PixelRect bounds = mask.uncovered_bounds();
    const long before = bare_pixels(mask);
    constexpr int far = line_path::coordinate_limit + 5;
    for (const auto& [x1, y1, x2, y2] :
         {std::array{-far, 20, far, 40}, std::array{30, -far, 50, far}}) {
        ASSERT_TRUE(pen.hands_to_library(x1, y1, x2, y2));
        pen.line(x1, y1, x2, y2, mask, bounds);
        line(library_bitmap_.get(), x1, y1, x2, y2, white);
        EXPECT_EQ(first_difference(pen_bitmap_.get(), library_bitmap_.get()), "");
    }
    EXPECT_EQ(bare_pixels(mask), before);
    EXPECT_EQ(pen.counts().lines_walked, 0);
}

TEST_P(CoverageMaskTest, DoneExactlyWhenTheClipRectangleHoldsOnlyTheColour) {
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    const int other = makecol(40, 200, 90);
    const ClipRect row{10, 20, 89, 20};
    std::mt19937_64 numbers(base_seed);
    cover(white, 1 << 30, numbers, row);
    // One pixel to paint in the clip rectangle, and others outside it that no line may change.
    set_clip_rect(pen_bitmap_.get(), 0, 0, width - 1, height - 1);
    putpixel(pen_bitmap_.get(), 50, 20, other);
    for (int x = 0; x < width; ++x) {
        putpixel(pen_bitmap_.get(), x, 21, other);
    }
    set_clip_rect(pen_bitmap_.get(), row.left, row.top, row.right, row.bottom);

    ChordPen pen(pen_bitmap_.get(), white);
    CoverageMask mask;
    EXPECT_FALSE(mask.done()) << "before it is built";
    build(mask, pen);
    EXPECT_FALSE(mask.done());
    EXPECT_EQ(text(mask.uncovered_bounds()), text({50, 20, 57, 20}));
    const PixelRect bounds = mask.uncovered_bounds();
    pen.line(0, 30, 150, 30, mask, bounds);  // outside the clip rectangle
    pen.line(40, 21, 60, 21, mask, bounds);  // through the row below it, clipped away
    EXPECT_FALSE(mask.done());
    pen.line(50, 0, 50, 40, mask, bounds);
    EXPECT_TRUE(mask.done());
    EXPECT_TRUE(mask.uncovered_bounds().empty());
    EXPECT_EQ(getpixel(pen_bitmap_.get(), 50, 20), white);
    EXPECT_EQ(getpixel(pen_bitmap_.get(), 50, 21), other);

    // A rectangle that holds only the colour is done as soon as it is built.
    ChordPen painted(library_bitmap_.get(), white);
    CoverageMask covered;
    EXPECT_FALSE(covered.done());
    covered.build(library_bitmap_.get(), painted.clip(), painted.bytes_per_pixel(),
                  painted.value());
    EXPECT_TRUE(covered.done());
}

// A pixel that no stroke will paint is passed over: only its bit goes, and the mask is done once
// nothing else is left, the bounds shrinking with it.
TEST_P(CoverageMaskTest, PassingOverDropsOnlyThatPixel) {
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    const ClipRect clip{3, 5, 150, 110};
    std::mt19937_64 numbers(base_seed);
    cover(white, 1 << 30, numbers, clip);
    // Two bare pixels of one tile, and one in a block of its own.
    for (const auto& [x, y] : {std::pair{20, 30}, std::pair{21, 31}, std::pair{140, 100}}) {
        putpixel(pen_bitmap_.get(), x, y, makecol(40, 200, 90));
    }
    ChordPen pen(pen_bitmap_.get(), white);
    CoverageMask mask;
    build(mask, pen);
    ASSERT_EQ(mask.uncovered_blocks(), 2);

    mask.cover(140, 100);
    EXPECT_EQ(mask.uncovered_blocks(), 1);
    EXPECT_EQ(text(mask.uncovered_bounds()), text({19, 29, 26, 36}));
    mask.cover(20, 30);
    EXPECT_FALSE(mask.done());
    EXPECT_FALSE(mask.uncovered(20, 30));
    EXPECT_TRUE(mask.uncovered(21, 31));
    mask.cover(21, 31);
    EXPECT_TRUE(mask.done());
    EXPECT_TRUE(mask.uncovered_bounds().empty());
}

// The gather visits every bare pixel once while it covers pixels as it goes: its own, and some
// further on, which it must then not be handed. The pixels of a tile, of tiles side by side and of
// two blocks, with every third one covered ahead by the visit before it.
TEST_P(CoverageMaskTest, VisitsEachBarePixelWhileTheVisitCoversPixels) {
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    const ClipRect clip{3, 5, 150, 110};
    std::mt19937_64 numbers(base_seed);
    cover(white, 1 << 30, numbers, clip);
    std::vector<std::pair<int, int>> bare;
    for (int x = 16; x < 40; ++x) {
        bare.emplace_back(x, 30);
    }
    for (int y = 20; y < 30; ++y) {
        bare.emplace_back(140, y);
    }
    for (const auto& [x, y] : bare) {
        putpixel(pen_bitmap_.get(), x, y, makecol(40, 200, 90));
    }
    ChordPen pen(pen_bitmap_.get(), white);
    CoverageMask mask;
    build(mask, pen);
    std::vector<std::pair<int, int>> visited;
    std::vector<std::pair<int, int>> covered_ahead;
    mask.for_each_uncovered_pixel([&](int x, int y) {
        EXPECT_TRUE(mask.uncovered(x, y)) << x << ", " << y;
        visited.emplace_back(x, y);
        mask.cover(x, y);
        // The next pixel of the row or the column, every third visit.
        const std::pair<int, int> ahead = x == 140 ? std::pair{x, y + 1} : std::pair{x + 1, y};
        if (visited.size() % 3 == 0 && mask.uncovered(ahead.first, ahead.second)) {
            mask.cover(ahead.first, ahead.second);
            covered_ahead.push_back(ahead);
        }
    });
    EXPECT_TRUE(mask.done());
    EXPECT_EQ(visited.size() + covered_ahead.size(), bare.size());
    for (const auto& p : covered_ahead) {
        EXPECT_EQ(std::count(visited.begin(), visited.end(), p), 0);
    }
}

// The probe looks at a grid of 32 x 24 points of the rectangle: one bare point among them is
// enough to say no, but for a point inside the disc left out, and bare pixels between the points
// go unseen (the mask, built from every pixel, is what the draw trusts).
TEST_P(CoverageMaskTest, ProbeSeesTheGridButTheDiscLeftOut) {
    const ColourDepthScope depth(GetParam());
    const int white = makecol(255, 255, 255);
    const int other = makecol(40, 200, 90);
    const ClipRect whole{0, 0, width - 1, height - 1};
    std::mt19937_64 numbers(base_seed);
    // Grid points lie at left + width (2 i + 1) / 64 and top + height (2 j + 1) / 48.
    const int grid_x = width * 21 / 64;
    const int grid_y = height * 13 / 48;
    const CoverageMask::Disc nowhere{0, 0, -1.0};
    const struct {
        const char* name;
        int bare_x;
        int bare_y;
        CoverageMask::Disc left_out;
        bool covered;
    } cases[] = {
        {"all white", -1, -1, nowhere, true},
        {"a bare grid point", grid_x, grid_y, nowhere, false},
        {"a bare grid point in the disc left out", grid_x, grid_y, {grid_x + 3, grid_y, 4.0},
         true},
        {"a bare grid point just outside the disc", grid_x, grid_y, {grid_x + 3, grid_y, 3.0},
         false},
        {"a bare pixel between grid points", grid_x + 1, grid_y, nowhere, true},
    };
    for (const auto& c : cases) {
        cover(white, 1 << 30, numbers, whole);
        if (c.bare_x >= 0) {
            putpixel(pen_bitmap_.get(), c.bare_x, c.bare_y, other);
        }
        const ChordPen pen(pen_bitmap_.get(), white);
        EXPECT_EQ(CoverageMask::bare_points(pen_bitmap_.get(), pen.clip(), pen.bytes_per_pixel(),
                                            pen.value(), c.left_out, 0) == 0,
                  c.covered)
            << c.name;
    }
    // It counts the bare points, up to one past what it is asked to count.
    cover(white, 1 << 30, numbers, whole);
    for (const int i : {0, 5, 17}) {
        putpixel(pen_bitmap_.get(), width * (2 * i + 1) / 64, grid_y, other);
    }
    const ChordPen pen(pen_bitmap_.get(), white);
    for (const auto& [at_most, counted] : {std::pair{8, 3}, std::pair{3, 3}, std::pair{1, 2}}) {
        EXPECT_EQ(CoverageMask::bare_points(pen_bitmap_.get(), pen.clip(), pen.bytes_per_pixel(),
                                            pen.value(), nowhere, at_most),
                  counted)
            << "at most " << at_most;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, CoverageMaskTest, testing::ValuesIn(colour_depths),
                         DepthName());

}  // namespace
