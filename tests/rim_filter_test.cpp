// The rim filter against the library's own `line`: a chord it passes over must paint no pixel that
// is still uncovered, but for those the filter hands back to its caller. Chords tangent to a
// circle, their endpoints truncated and jittered as a figure's are, over a target that holds the
// colour but for a ring round that circle, some of it inside the chords' reach and some beyond, and
// pixels scattered far out: few enough to be handed back, more than the filter hands back, and
// more than it holds.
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

    constexpr double everywhere = std::numeric_limits<double>::infinity();
    // Where a row has far pixels, they lie from here out, and the filter hands back what lies
    // beyond its bound: about 16 600 pixels of the target.
    constexpr double far = 70.0;
    constexpr int none = 0;
    const struct {
        const char* name;
        double inner;  // the uncovered ring, in pixels from the centre
        double outer;
        int bare_one_in;
        int far_bare_one_in;  // none: no far pixels
        double far_bound;     // the filter's: from here out it hands pixels back
        bool hands_back;      // the far pixels, or keeps them all
        int passed_over_at_least;
        int passed_over_at_most;
    } rings[] = {
        {"a ring the chords barely reach", 27.0, 30.5, 1, none, everywhere, false, chords / 2,
         chords},
        {"a wide ring", 20.0, 40.0, 1, none, everywhere, false, 0, chords},
        {"scattered pixels round the rim", 25.0, 34.0, 7, none, everywhere, false, chords / 2,
         chords},
        {"a ring, and far pixels handed back", 27.0, 30.5, 1, 40, far, true, chords / 2, chords},
        // Band pixels between the ring and the bound: the filter's to keep, none to lose.
        {"a ring, and far pixels some of them inside the bound", 27.0, 30.5, 1, 40, far + 8.0,
         true, chords / 4, chords},
        {"more far pixels than are handed back", 27.0, 30.5, 1, 3, far, false, 0, chords},
        {"more bare pixels than the filter holds", 27.0, 30.5, 1, 1, far, false, 0, 0},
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
        RimFilter rim(mask, cx, cy, nearest, ring.far_bound, 2.0 * half_length - 4.0,
                      first_normal, step);
        // Every uncovered pixel that the filter does not hand back is its own to keep.
        const auto handed_back = rim.far_pixels();
        EXPECT_EQ(!handed_back.empty(), ring.hands_back) << handed_back.size() << " handed back";
        std::vector<std::pair<int, int>> kept;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool back = std::any_of(handed_back.begin(), handed_back.end(),
                                              [&](auto p) { return p.x == x && p.y == y; });
                if (getpixel(target.get(), x, y) != white && !back) {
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
