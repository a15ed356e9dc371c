// What a draw does, counted rather than timed: on the program's frames from the first to nearly a
// day into a run (96 001 vertices), at the bottom and the top of a pulse, odd and even counts side
// by side, the chords offered, the chords walked, the pixels written and the runs they are written
// in, the tile stretches walked, the probes and the coverage masks built stay within bounds set by
// the window, not by the vertex count, but for the one circle of chords that an odd figure's hole
// makes the draw visit whole. Each bound follows from the design; a draw that loses the selection
// of chords, their spread order, the interleaving of the pairs, the early out, the coverage mask,
// the probe schedule and its adaptive stop, the writing of whole runs, the gather of the bare
// pixels one by one or the rim's chord-by-chord look breaks one of them.
#include "chord_comparison.h"
#include "program_scene.h"
#include "raster/coverage_mask.h"
#include "figure/pulsing_polygon.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Covering the window takes a number of chords that its size sets: some thousands, whatever n is.
// The pixels left bare by then are settled one by one, each against the chords near it, rather
// than by offering the chords of the pairs still to come: 4 200 chords at most on these rows
// (1000 vertices, the top of the pulse); 7 100 (523) before the pairs were interleaved.
constexpr long chords_to_cover = 5'000;
// A pixel settled on its own is tested against the chords of each pair that pass near it, from
// the one through it outward: one to a few, and every candidate of the pairs that reach a pixel
// that none paints (at most 30 a pixel on these rows, the rim's pixels among them).
constexpr long chords_tested_per_pixel = 64;
// A chord's path crosses the few uncovered tiles of the rim of an odd figure's hole, or of what is
// uncovered, a few stretches at a time.
constexpr long tile_stretches_per_chord = 8;

struct Target {
    const char* name;
    int width;
    int height;
};

TEST(PolygonDrawCountsTest, BoundedByTheWindowAtEveryVertexCount) {
    const ColourDepthScope depth(32);
    // The window, and the largest shapes a coverage mask holds.
    const Target targets[] = {{"640 x 480", 640, 480}, {"800 x 600", 800, 600},
                              {"1024 x 512", 1024, 512}};
    ProgramRun run;
    // The rows whose mask was built while the probe still saw bare points, where settling them
    // costs less than the chords left (1001 and 3153 among them).
    int built_with_bare_points = 0;
    for (int n : {10, 100, 523, 1000, 1001, 3152, 6107, 6108, 24000, 24001, 96000, 96001}) {
        for (const bool top : {false, true}) {
            run.advance_to(n, top);
            const long vertices = run.polygon.vertex_count();
            for (const Target& t : targets) {
                // The larger shapes once, with a figure that covers them: the mask must hold them.
                const bool window = t.width == ProgramRun::width && t.height == ProgramRun::height;
                if (!window && (vertices != 1000 || top)) {
                    continue;
                }
                const UniqueBitmap target{create_bitmap(t.width, t.height)};
                ASSERT_NE(target, nullptr);
                clear_bitmap(target.get());
                const DrawCounts counts = run.polygon.draw_counting(target.get());
                SCOPED_TRACE(std::string(t.name) + ", " + run.where() + ", " +
                             (top ? "top" : "bottom") + " of the pulse");

                // From 1000 vertices on the chords cover every target, and the draw finds it out.
                if (vertices >= 1000) {
                    EXPECT_EQ(counts.coverage_builds, 1);
                }
                if (!window) {
                    continue;
                }
                const long area = long{t.width} * t.height;
                // Before the coverage is built the pen writes whole chords: first as many pixels
                // as the window holds, then a quarter of that between probes, until a probe sees
                // the chords' colour everywhere. Chords thrown at random would need about
                // ln(area) = 12.6 times the window's pixels to leave none bare; spread over every
                // direction they need fewer. After it is built, the pen writes only where tiles
                // are uncovered, at most a tile's side per stretch.
                constexpr long windows_before_coverage = 13;
                const long probes_before_coverage = 1 + 4 * (windows_before_coverage - 1);
                // An odd figure's hole: every chord of the pair of steps nearest a diameter
                // touches its rim, and the pixels there can be settled only by walking each.
                const long rim_chords = vertices % 2 == 1 ? 2 * vertices : 0;

                EXPECT_LE(counts.chords_offered,
                          std::min(chord_count(static_cast<int>(vertices)),
                                   chords_to_cover + rim_chords));
                // The selection offers mostly chords that land, but at the rim, where every chord
                // is looked at and the rim filter lets few through.
                EXPECT_GE(2 * counts.pen.lines_walked, counts.chords_offered - rim_chords);
                // Late in a run the rim's chords are mostly passed over: the filter keeps the
                // pixels round the rim, and those far out are settled one by one.
                if (vertices % 2 == 1 && vertices > 10'000) {
                    EXPECT_LE(counts.pen.lines_walked, chords_to_cover + vertices / 16);
                }
                EXPECT_LE(counts.chords_tested,
                          chords_tested_per_pixel *
                              (counts.pixels_settled + counts.pixels_passed_over));
                if (counts.coverage_builds == 1) {
                    // Whatever the mask holds is gathered: most painted, the rest passed over (at
                    // odd counts, the hole, at once).
                    EXPECT_GT(counts.pixels_settled, 0);
                    if (vertices % 2 == 1) {
                        EXPECT_GT(counts.pixels_passed_over, 0);
                    }
                    built_with_bare_points += counts.bare_points_at_build > 0;
                }
                // Late odd counts: the band round the hole looked at chord by chord, once, its
                // few pixels held by the rim filter whole.
                if (vertices % 2 == 1 && vertices > 10'000) {
                    EXPECT_EQ(counts.rim_walks, 1);
                }
                EXPECT_EQ(counts.rim_lists_filled, 0);
                EXPECT_LE(counts.pen.tile_stretches, tile_stretches_per_chord * counts.chords_offered);
                EXPECT_LE(counts.pen.pixels_written,
                          windows_before_coverage * area +
                              CoverageMask::tile_size * counts.pen.tile_stretches);
                // From 523 vertices on, the pairs after the nearest are interleaved: they write up
                // to 5.5 windows on these rows (6107 and 24 001, bottom); one pair after another,
                // 9.3 (523, bottom). 6 leaves that a margin of about two probes' intervals.
                if (vertices >= 523) {
                    EXPECT_LE(counts.pen.pixels_written, 6 * area);
                }
                // Whole chords are written run by run, a row's, a column's or a diagonal's pixels
                // at once: about four pixels a run over the program's spread of directions
                // (diagonal runs hold two or three, a shallow chord's rows many more). Written a
                // pixel at a time, they would count no run at all.
                constexpr long pixels_per_run_at_most = 8;
                EXPECT_LE(counts.pen.pixels_written,
                          pixels_per_run_at_most * counts.pen.runs_written +
                              CoverageMask::tile_size * counts.pen.tile_stretches);
                EXPECT_LE(counts.probes, probes_before_coverage);
                EXPECT_GT(counts.pen.pixels_written, 0);
                EXPECT_FALSE(blank(target.get()));
            }
        }
    }
    EXPECT_GT(built_with_bare_points, 0);
}

}  // namespace
