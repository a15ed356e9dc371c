// What a draw does, counted rather than timed: on the program's frames from the first to some
// fourteen hours into a run (96 001 vertices), at the bottom and the top of a pulse, odd and even
// counts side by side, the chords offered, the chords walked, the pixels written and the tile
// stretches walked stay within bounds set by the window, not by the vertex count, but for the
// one circle of chords that an odd figure's hole makes the draw visit whole. Each bound follows
// from the design; a draw that loses the selection of chords, their spread order, the early stop
// or the record of what is left to paint breaks one of them.
#include "chord_comparison.h"
#include "scene/pulsing_polygon.h"
#include "scene/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int width = 640;
constexpr int height = 480;
constexpr long area = long{width} * height;

// Before it marks what is left to paint, the pen writes whole chords: first as many pixels as
// the window holds, then a quarter of that between looks, until every look sees the chords'
// colour. Chords thrown at random would need about ln(area) = 12.6 times the window's pixels to
// leave none bare; spread over every direction they need fewer. After the pen has marked, it
// writes only where tiles are open, at most a tile's side per stretch.
constexpr long pixels_before_marking = 13 * area;
constexpr long pixels_per_tile_stretch = 8;
// Covering the window takes a number of chords that its size sets: some thousands, whatever n is.
constexpr long chords_to_cover = 10'000;
// A chord's path crosses the few open tiles of the rim of an odd figure's hole, or of what is left
// to paint, a few stretches at a time.
constexpr long tile_stretches_per_chord = 8;

TEST(PolygonDrawCountsTest, BoundedByTheWindowAtEveryVertexCount) {
    const ColorDepthScope depth(32);
    const UniqueBitmap target{create_bitmap(width, height)};
    ASSERT_NE(target, nullptr);
    PulsingPolygon polygon(width / 2, height / 2, 100, static_cast<int>(height * 0.4), 10);
    long frame = 0;
    for (int n : {10, 100, 523, 1000, 1001, 3152, 6107, 6108, 24000, 24001, 96000, 96001}) {
        while (polygon.vertex_count() < n) {
            polygon.update();
            ++frame;
        }
        for (int phase = 0; phase < 2; ++phase) {
            if (phase == 1) {
                do {
                    polygon.update();
                    ++frame;
                } while (polygon.pulse_direction() != -1);
            }
            clear_bitmap(target.get());
            const PulsingPolygon::DrawCounts counts = polygon.draw_counting(target.get());
            const long vertices = polygon.vertex_count();
            const long chords = vertices < 3 ? 0 : (vertices - 1) * (vertices - 2) / 2;
            // An odd figure's hole: every chord of the pair of spans nearest a diameter touches
            // its rim, and the pixels there can be settled only by walking each of them.
            const long rim_chords = vertices % 2 == 1 ? 2 * vertices : 0;
            SCOPED_TRACE("frame " + std::to_string(frame) + ", " + std::to_string(vertices) +
                         " vertices, " + (phase == 0 ? "bottom" : "top") + " of the pulse");
            EXPECT_LE(counts.chords_offered, std::min(chords, chords_to_cover + rim_chords));
            EXPECT_LE(counts.lines_walked, counts.chords_offered);
            EXPECT_LE(counts.tile_stretches, tile_stretches_per_chord * counts.chords_offered);
            EXPECT_LE(counts.pixels_written,
                      pixels_before_marking + pixels_per_tile_stretch * counts.tile_stretches);
            EXPECT_GT(counts.pixels_written, 0);
            EXPECT_FALSE(blank(target.get()));
        }
    }
}

}  // namespace
