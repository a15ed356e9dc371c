// The chords of a step that can cross a rectangle, worked out from the figure's ideal geometry,
// against the pixels the library's path of each chord actually lands (ChordPen::lands, exact to
// the pixel): a chord that paints a pixel of the rectangle must never be left out, and the
// selection must leave out most of the others, or it would save nothing.
#include "chord_comparison.h"
#include "program_scene.h"
#include "raster/chord_pen.h"
#include "fast_draw/chord_selection.h"
#include "figure/pulsing_polygon.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// Every pixel a chord paints lies within √2 (the truncation of its two vertices) plus half a pixel
// (the library's rounding across the path) of its ideal line; the draw allows two pixels more.
// The test allows only a hundredth, so that a selection that leans on the draw's spare pixels
// fails here.
constexpr double tight_slack = std::numbers::sqrt2 + 0.5 + 0.01;

ChordSelection selection_of(const PulsingPolygon& p) {
    return ChordSelection(p.vertex_count(), p.center_x(), p.center_y(), p.radius(), p.angle_step(),
                          p.rotation());
}

// Rectangles of every size from a pixel to the window, all around the figure's centre and out to
// its rim: where the chords of a step are tangents at every angle, and where they cross the
// rectangle at a slant.
std::vector<PixelRect> rectangles_around(const PulsingPolygon& p, std::uint64_t seed) {
    std::vector<PixelRect> rects = {{0, 0, 639, 479}, {0, 0, 99, 79}, {560, 400, 639, 479},
                                               {320, 240, 320, 240}, {256, 192, 319, 255}};
    std::mt19937_64 numbers(seed);
    const double reach = std::min(400.0, static_cast<double>(std::abs(p.radius())) + 10.0);
    for (int k = 0; k < 40; ++k) {
        const double angle = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(numbers);
        const double distance = std::uniform_real_distribution<double>(0, reach)(numbers);
        const int size = (k % 4 == 0) ? 0 : (k % 4 == 1) ? 7 : (k % 4 == 2) ? 63 : 3;
        const int x = p.center_x() + static_cast<int>(distance * std::cos(angle));
        const int y = p.center_y() + static_cast<int>(distance * std::sin(angle));
        rects.push_back({x, y, x + size, y + size});
    }
    return rects;
}

// Every chord of every step of the figure, on a 1200 x 1200 bitmap clipped to each rectangle:
// each one that lands must be selected. Returns how many landed and how many were selected.
struct Tally {
    long landed = 0;
    long selected = 0;
    long chords = 0;
};

void expect_every_landing_chord_selected(const NamedFigure& f, std::uint64_t seed, Tally& tally) {
    const PulsingPolygon& p = *f.polygon;
    const int n = p.vertex_count();
    const ChordSelection selection = selection_of(p);
    const UniqueBitmap target{create_bitmap(1200, 1200)};
    ASSERT_NE(target, nullptr);
    for (const PixelRect& r : rectangles_around(p, seed)) {
        set_clip_rect(target.get(), r.left, r.top, r.right, r.bottom);
        // Step by step, and each pair of steps m and n - m as one circle of chords.
        const ChordSelection::StepRange every{2, n - 1};
        std::vector<ChordSelection::Runs> runs(static_cast<std::size_t>(std::max(n, 2)));
        std::vector<ChordSelection::Runs> pairs(static_cast<std::size_t>(std::max(n, 2)));
        for (int step = 2; step < n; ++step) {
            runs[static_cast<std::size_t>(step)] = selection.crossing(step, r, tight_slack);
            pairs[static_cast<std::size_t>(std::min(step, n - step))] =
                selection.pair_crossing(std::min(step, n - step), every, r, tight_slack);
            tally.selected += runs[static_cast<std::size_t>(step)].chords();
            tally.chords += n - step;
        }
        ASSERT_TRUE(for_each_landing_chord(p, target.get(), [&](int i, int j) {
            ++tally.landed;
            const int m = std::min(j - i, n - (j - i));
            // The chord's place on its pair's circle: its lower vertex in step m, its upper one in
            // step n - m.
            const long c = j - i == m ? i : j;
            const bool held = runs[static_cast<std::size_t>(j - i)].holds(i) &&
                              pairs[static_cast<std::size_t>(m)].holds(c);
            const ChordSelection::Chord chord = selection.pair_chord(m, c);
            EXPECT_TRUE(held && chord.from == i && chord.to == j)
                << f.name << ": chord " << i << " to " << j << " lands in (" << r.left << ", "
                << r.top << ") to (" << r.right << ", " << r.bottom << ") but is not selected (seed "
                << seed << ")";
            return held;
        }));
    }
}

// The slack every selection rests on (ChordSelection::path_slack), against the library's own
// `line`: short chords between ideal points in every direction, their ends truncated toward zero
// as a figure's vertices are, each pixel they paint measured from the ideal line. None may lie
// beyond the bound, and the farthest must come near it (1.67 of 1.80 here): a slack a tenth
// narrower would lose pixels.
TEST(ChordSelectionTest, PathSlackBoundsEveryPixelOfATruncatedChordAndIsNearlyReached) {
    const ColourDepthScope depth(8);
    constexpr int size = 64;
    constexpr int origin = size / 2;
    const UniqueBitmap target{create_bitmap(size, size)};
    ASSERT_NE(target, nullptr);
    clear_bitmap(target.get());
    std::mt19937_64 numbers(0x51ac'4b0d);
    std::uniform_real_distribution<double> place(-4.0, 4.0);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
    std::uniform_real_distribution<double> length(2.0, 20.0);
    double farthest = 0.0;
    for (int i = 0; i < 400'000; ++i) {
        const double ax = place(numbers);
        const double ay = place(numbers);
        const double direction = turn(numbers);
        const double l = length(numbers);
        const double bx = ax + l * std::cos(direction);
        const double by = ay + l * std::sin(direction);
        const double nx = -std::sin(direction);
        const double ny = std::cos(direction);
        const double c = nx * ax + ny * ay;
        // Truncated toward zero, as a vertex is.
        const int x1 = static_cast<int>(ax);
        const int y1 = static_cast<int>(ay);
        const int x2 = static_cast<int>(bx);
        const int y2 = static_cast<int>(by);
        line(target.get(), origin + x1, origin + y1, origin + x2, origin + y2, 1);
        for (int y = origin + std::min(y1, y2); y <= origin + std::max(y1, y2); ++y) {
            for (int x = origin + std::min(x1, x2); x <= origin + std::max(x1, x2); ++x) {
                if (target->line[y][x] != 0) {
                    target->line[y][x] = 0;
                    farthest =
                        std::max(farthest, std::abs(nx * (x - origin) + ny * (y - origin) - c));
                }
            }
        }
    }
    const double bound = ChordSelection::path_slack - ChordSelection::rounding_slack;
    EXPECT_LT(farthest, bound);
    EXPECT_GT(farthest, 0.9 * bound);
}

// The program's frames, small and late, and two figures whose steps lie about a pixel apart near
// their centre, so that a rectangle sees the tangents of many steps at once.
TEST(ChordSelectionTest, HoldsEveryChordThatLands) {
    const ColourDepthScope depth(32);
    std::vector<NamedFigure> figures;
    for (int n : {10, 11, 40, 523}) {
        figures.push_back(program_figure_at(n, false));
        figures.push_back(program_figure_at(n, true));
    }
    figures.push_back(figure_turned("1501 vertices of radius 480", 600, 600, 480, 1501, 0));
    figures.push_back(figure_turned("1500 vertices of radius 700, turned", 600, 590, 700, 1500, 5));
    Tally tally;
    std::uint64_t seed = 0x5e1ec7;
    for (const NamedFigure& f : figures) {
        expect_every_landing_chord_selected(f, ++seed, tally);
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_GT(tally.landed, 100000);
    // Most rectangles are small: most chords are left out.
    EXPECT_LT(tally.selected, tally.chords / 4);
}

}  // namespace
