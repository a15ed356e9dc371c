// The chords of a span that can cross a rectangle, worked out from the figure's ideal geometry,
// against the pixels the library's path of each chord actually lands (ChordPen::lands, exact to
// the pixel): a chord that paints a pixel of the rectangle must never be left out, and the
// selection must leave out most of the others, or it would save nothing.
#include "chord_comparison.h"
#include "scene/chord_pen.h"
#include "scene/chord_selection.h"
#include "scene/pulsing_polygon.h"
#include "scene/spread_order.h"
#include "scene/unique_bitmap.h"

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

bool holds(const ChordSelection::Runs& runs, long i) {
    for (int r = 0; r < runs.count; ++r) {
        if (i >= runs.run[static_cast<unsigned>(r)].first &&
            i <= runs.run[static_cast<unsigned>(r)].last) {
            return true;
        }
    }
    return false;
}

struct Figure {
    std::string name;
    std::unique_ptr<PulsingPolygon> polygon;
};

// The program's figure at the bottom or the top of its pulse with n vertices.
Figure program_figure(int n, bool top) {
    auto p = std::make_unique<PulsingPolygon>(320, 240, 100, 192, 10);
    while (p->vertex_count() < n) {
        p->update();
    }
    if (top) {
        do {
            p->update();
        } while (p->pulse_direction() != -1);
    }
    return {std::to_string(n) + " vertices at the " + (top ? "top" : "bottom"), std::move(p)};
}

// Rectangles of every size from a pixel to the window, all around the figure's centre and out to
// its rim: where the chords of a span are tangents at every angle, and where they cross the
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

// Every chord of every span of the figure, on a 1200 x 1200 bitmap clipped to each rectangle:
// each one that lands must be selected. Returns how many landed and how many were selected.
struct Tally {
    long landed = 0;
    long selected = 0;
    long chords = 0;
};

void expect_every_landing_chord_selected(const Figure& f, std::uint64_t seed, Tally& tally) {
    const PulsingPolygon& p = *f.polygon;
    const int n = p.vertex_count();
    const ChordSelection selection = selection_of(p);
    const UniqueBitmap target{create_bitmap(1200, 1200)};
    ASSERT_NE(target, nullptr);
    const int white = makecol(255, 255, 255);
    for (const PixelRect& r : rectangles_around(p, seed)) {
        set_clip_rect(target.get(), r.left, r.top, r.right, r.bottom);
        const ChordPen pen(target.get(), white);
        for (int span = 2; span < n; ++span) {
            const ChordSelection::Runs runs = selection.crossing(span, r, tight_slack);
            tally.selected += runs.chords();
            tally.chords += n - span;
            for (int i = 0; i + span < n; ++i) {
                if (!pen.lands(p.vertex_x(i), p.vertex_y(i), p.vertex_x(i + span),
                               p.vertex_y(i + span))) {
                    continue;
                }
                ++tally.landed;
                ASSERT_TRUE(holds(runs, i))
                    << f.name << ": chord " << i << " to " << i + span << " lands in (" << r.left
                    << ", " << r.top << ") to (" << r.right << ", " << r.bottom
                    << ") but is not selected (seed " << seed << ")";
            }
        }
    }
}

// The program's frames, small and late, and two figures whose spans lie about a pixel apart near
// their centre, so that a rectangle sees the tangents of many spans at once.
TEST(ChordSelectionTest, HoldsEveryChordThatLands) {
    const ColorDepthScope depth(32);
    std::vector<Figure> figures;
    for (int n : {10, 11, 40, 523}) {
        figures.push_back(program_figure(n, false));
        figures.push_back(program_figure(n, true));
    }
    figures.push_back({"1501 vertices of radius 480",
                       std::make_unique<PulsingPolygon>(600, 600, 480, 1 << 30, 1501)});
    figures.push_back({"1500 vertices of radius 700, turned",
                       std::make_unique<PulsingPolygon>(600, 590, 700, 1 << 30, 1500)});
    for (int turn = 0; turn < 5; ++turn) {
        figures.back().polygon->update();
    }
    Tally tally;
    std::uint64_t seed = 0x5e1ec7;
    for (const Figure& f : figures) {
        expect_every_landing_chord_selected(f, ++seed, tally);
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_GT(tally.landed, 100000);
    // Most rectangles are small: most chords are left out.
    EXPECT_LT(tally.selected, tally.chords / 4);
}

// A span's chords in the draw's order: every one once, whatever the count, and at every point of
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

        SpreadOrder in_sequence(count, SpreadOrder::in_sequence);
        for (long at = 0; at < count; ++at) {
            ASSERT_TRUE(in_sequence.any_left());
            ASSERT_EQ(in_sequence.next(), at);
        }
        EXPECT_FALSE(in_sequence.any_left());
    }
}

}  // namespace
