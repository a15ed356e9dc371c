// The rim filter against the library's own `line`: a chord it passes over must paint no pixel that
// is still uncovered. Chords tangent to a circle, their endpoints truncated and jittered as a
// figure's are, over a target that holds the colour but for a ring round that circle, some of it
// inside the chords' reach and some beyond, and pixels scattered far out: a few, and more than the
// filter holds (then it lets every chord through).
#include "bitmap_comparison.h"
#include "fast_draw/rim_filter.h"
#include "raster/chord_pen.h"
#include "raster/coverage_mask.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace {

TEST(RimFilterTest, PassesOverOnlyChordsThatPaintNothingUncovered) {
    const ColourDepthScope depth(32);
    constexpr int width = 200;
    constexpr int height = 160;
    constexpr int cx = 97;
    constexpr int cy = 83;
    constexpr double distance = 30.0;
    constexpr double half_length = 400.0;
    constexpr int chords = 4001;
    const UniqueBitmap target{create_bitmap(width, height)};
    const UniqueBitmap scratch{create_bitmap(width, height)};
    ASSERT_NE(target, nullptr);
    ASSERT_NE(scratch, nullptr);
    const int white = makecol(255, 255, 255);
    const int other = makecol(90, 10, 200);
    std::mt19937_64 numbers(0x41'3f17);

    // Where a row has far pixels, they lie from here out.
    constexpr double far = 70.0;
    constexpr int none = 0;
    const struct {
        const char* name;
        double inner;  // the uncovered ring, in pixels from the centre
        double outer;
        int bare_one_in;
        int far_bare_one_in;  // none: no far pixels
        int passed_over_at_least;
        int passed_over_at_most;
    } rings[] = {
        {"a ring the chords barely reach", 27.0, 30.5, 1, none, chords / 2, chords},
        {"a wide ring", 20.0, 40.0, 1, none, 0, chords},
        {"scattered pixels round the rim", 25.0, 34.0, 7, none, chords / 2, chords},
        {"a ring, and far pixels", 27.0, 30.5, 1, 40, 0, chords},
        {"more bare pixels than the filter holds", 27.0, 30.5, 1, 1, 0, 0},
    };
    for (const auto& ring : rings) {
        SCOPED_TRACE(ring.name);
        clear_to_color(target.get(), white);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double r = std::hypot(x - cx, y - cy);
                const bool in_ring =
                    r >= ring.inner && r <= ring.outer && numbers() % ring.bare_one_in == 0;
                const bool far_out = ring.far_bare_one_in != none && r >= far &&
                                     numbers() % static_cast<unsigned>(ring.far_bare_one_in) == 0;
                if (in_ring || far_out) {
                    putpixel(target.get(), x, y, other);
                }
            }
        }
        const ChordPen pen(target.get(), white);
        CoverageMask mask;
        mask.build(target.get(), pen.clip(), pen.bytes_per_pixel(), pen.value());
        const double step = 2.0 * std::numbers::pi / chords;
        const double first_normal = 0.3;
        // Each chord's ideal line lies up to `wobble` nearer or farther, and each endpoint is
        // truncated toward zero, as a vertex is: less than sqrt(2) away.
        constexpr double wobble = 0.3;
        const double nearest = distance - wobble - std::numbers::sqrt2 - 0.01;
        RimFilter rim(mask, cx, cy, nearest, 2.0 * half_length - 4.0, first_normal, step);
        std::vector<std::pair<int, int>> kept;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (getpixel(target.get(), x, y) != white) {
                    kept.emplace_back(x, y);
                }
            }
        }

        int passed_over = 0;
        int painting = 0;
        std::uniform_real_distribution<double> jitter(-wobble, wobble);
        for (long c = 0; c < chords; ++c) {
            const double normal = first_normal + static_cast<double>(c) * step;
            const double nx = std::cos(normal);
            const double ny = std::sin(normal);
            const double d = distance + jitter(numbers);
            const auto end = [&](double along) {
                return std::pair{static_cast<int>(cx + d * nx - along * ny),
                                 static_cast<int>(cy + d * ny + along * nx)};
            };
            const auto [x1, y1] = end(-half_length);
            const auto [x2, y2] = end(half_length);
            blit(target.get(), scratch.get(), 0, 0, 0, 0, width, height);
            line(scratch.get(), x1, y1, x2, y2, white);
            const bool paints = std::any_of(kept.begin(), kept.end(), [&](auto p) {
                return getpixel(scratch.get(), p.first, p.second) !=
                       getpixel(target.get(), p.first, p.second);
            });
            painting += paints;
            if (!rim.may_paint(c, x1, y1, x2, y2)) {
                ++passed_over;
                ASSERT_FALSE(paints) << "chord " << c << " from (" << x1 << ", " << y1 << ") to ("
                                     << x2 << ", " << y2 << ") paints, but was passed over";
            } else if (paints) {
                // Painted, and forgotten by the filter, as the draw does.
                line(target.get(), x1, y1, x2, y2, white);
                mask.build(target.get(), pen.clip(), pen.bytes_per_pixel(), pen.value());
                rim.refresh(mask);
            }
        }
        EXPECT_GT(painting, 0);
        // Where the ring lies mostly within the chords' reach it passes over most of them, or
        // it would save nothing.
        EXPECT_GE(passed_over, ring.passed_over_at_least) << painting << " paint";
        EXPECT_LE(passed_over, ring.passed_over_at_most) << painting << " paint";
    }
}

}  // namespace
