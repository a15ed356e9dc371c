// What a whole chord costs the chord pen, a pixel at a time, for instruction counters rather than
// clocks: the figure of a run at the bottom of a pulse with n vertices, its chords near the
// diameter (the ones the draw writes whole before the window is covered, in every direction and
// most of them crossing the window) written whole by one pen into a 640 x 480 memory bitmap
// ("whole"); or the figure's own draw ("draw"), whose pixels are nearly all written whole at these
// counts, or its draw at the top of that pulse ("top"). Prints what the pen or the draw counted; "hash" prints instead a hash
// of the target after the draw, at the bottom and at the top, for comparing two builds' pixels.
// Needs no display.
//
//   polypulse_chord_pen_cost [whole|draw|top|hash|all [depth [n ...]]]    (all 32 523 1000)
//
// The instructions of the whole-chord writes alone, divided by the pixels printed:
//
//   valgrind --tool=callgrind --callgrind-out-file=pen.out
//       --toggle-collect='ChordPen::line(int, int, int, int)'
//       build/bench/bench/polypulse_chord_pen_cost whole 32 523
//   callgrind_annotate pen.out | grep TOTALS
//
// and of one draw, its vertices worked out afresh as after an update (one n at a time):
//
//   valgrind --tool=callgrind --callgrind-out-file=draw.out
//       --toggle-collect='PulsingPolygon::draw_counting(BITMAP*) const'
//       build/bench/bench/polypulse_chord_pen_cost top 32 6107
#include "program_scene.h"
#include "raster/chord_pen.h"
#include "raster/coverage_mask.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int width = ProgramRun::width;
constexpr int height = ProgramRun::height;

// The steps either side of the diameter's.
constexpr int steps_beside_diameter = 2;

// Every chord of the steps near the diameter through one pen; the pen's counts.
PenCounts write_whole_chords(const PulsingPolygon& polygon, BITMAP* target) {
    const int n = polygon.vertex_count();
    const PulsingPolygon::Vertices v = polygon.vertices();
    ChordPen pen(target, makecol(255, 255, 255));
    for (int step = n / 2 - steps_beside_diameter; step <= n / 2 + steps_beside_diameter; ++step) {
        for (int i = 0; i + step < n; ++i) {
            pen.line(v.x[i], v.y[i], v.x[i + step], v.y[i + step]);
        }
    }
    return pen.counts();
}

// FNV-1a over every pixel's value, row by row.
unsigned long long hash_of(BITMAP* target) {
    unsigned long long hash = 1469598103934665603ull;
    for (int y = 0; y < target->h; ++y) {
        for (int x = 0; x < target->w; ++x) {
            hash ^= static_cast<unsigned>(getpixel(target, x, y));
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

void print(const char* what, int n, const PenCounts& c) {
    std::printf("n %5d  %-28s lines %8ld  pixels %10ld  pixels a line %6.1f\n", n, what,
                c.lines_walked, c.pixels_written,
                c.lines_walked == 0 ? 0.0
                                    : static_cast<double>(c.pixels_written) /
                                          static_cast<double>(c.lines_walked));
}

}  // namespace

int main(int argc, char** argv) {
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        std::fprintf(stderr, "polypulse_chord_pen_cost: the library did not start\n");
        return EXIT_FAILURE;
    }
    const std::string mode = argc > 1 ? argv[1] : "all";
    const int depth = argc > 2 ? std::atoi(argv[2]) : 32;
    std::vector<int> counts;
    for (int a = 3; a < argc; ++a) {
        counts.push_back(std::atoi(argv[a]));
    }
    if (counts.empty()) {
        counts = {523, 1000};
    }
    set_color_depth(depth);
    const UniqueBitmap target{create_bitmap_ex(depth, width, height)};
    if (target == nullptr) {
        std::fprintf(stderr, "polypulse_chord_pen_cost: no bitmap at %d bits\n", depth);
        return EXIT_FAILURE;
    }
    for (const int n : counts) {
        ProgramRun run;
        run.advance_to(n, false);
        if (mode == "whole" || mode == "all") {
            clear_bitmap(target.get());
            print("whole chords", n, write_whole_chords(run.polygon, target.get()));
        }
        if (mode == "hash") {
            for (const bool top : {false, true}) {
                run.advance_to(n, top);
                clear_bitmap(target.get());
                run.polygon.draw(target.get());
                std::printf("n %5d  %s  depth %d  hash %016llx\n", n, top ? "top   " : "bottom",
                            depth, hash_of(target.get()));
            }
            continue;
        }
        if (mode != "draw" && mode != "top" && mode != "all") {
            continue;
        }
        if (mode == "top") {
            run.advance_to(n, true);
        }
        clear_bitmap(target.get());
        const DrawCounts draw = run.polygon.draw_counting(target.get());
        std::printf("n %5d  the figure's draw: chords offered %ld, lines walked %ld, pixels %ld, "
                    "tile stretches %ld, probes %ld, pixels settled %ld, passed over %ld, "
                    "against %ld chords\n",
                    n, draw.chords_offered, draw.pen.lines_walked, draw.pen.pixels_written,
                    draw.pen.tile_stretches, draw.probes, draw.pixels_settled,
                    draw.pixels_passed_over, draw.chords_tested);
        std::printf("n %5d  paths: masks built %ld (at %ld bare points), rim walks %ld (lists "
                    "filled %ld)\n",
                    n, draw.coverage_builds, draw.bare_points_at_build, draw.rim_walks,
                    draw.rim_lists_filled);
        std::printf("n %5d  of which written tile by tile: at most %ld\n", n,
                    draw.pen.tile_stretches * (long{1} << CoverageMask::tile_shift));
    }
    return EXIT_SUCCESS;
}
END_OF_MAIN()
