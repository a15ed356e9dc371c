// A long comparison of the chord pen with the library's `line`, beyond what the test command has
// time for, at every depth: millions of random segments on a cleared bitmap; random segments
// through a pen walking a coverage mask of which pixels still lack its colour, over a background that
// mostly holds it already; and the program's frames up to 96 001 vertices (past 3152 against the
// chord pen's plain clipped path), each over several starting targets (how long it takes:
// docs/exactness.md). Needs no display. Stops at the first difference and says how to repeat it.
//
//   polypulse_chord_soak [--segments=N] [--seed=S] [--no-frames]
//
// N random segments per depth on a cleared bitmap and as many through a coverage mask (default
// 10 000 000 each); S seeds them and the noise of the backgrounds (default: from the clock).
#include "chord_comparison.h"
#include "program_scene.h"
#include "raster/chord_pen.h"
#include "raster/coverage_mask.h"
#include "raster/pixel_store.h"
#include "figure/pulsing_polygon.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    long segments = 10'000'000;
    std::uint64_t seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    bool frames = true;
};

constexpr char usage[] = "usage: polypulse_chord_soak [--segments=N] [--seed=S] [--no-frames]\n";

// Reads the command line into `options`. Returns the status to end with at once (0 after --help
// has printed the usage, 2 after saying what is wrong), or -1 to go on.
int parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
        if (argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == "--no-frames") {
            options.frames = false;
            continue;
        }
        if (name != "--segments" && name != "--seed") {
            std::fprintf(stderr, "polypulse_chord_soak: unknown option %s\n%s", argument.c_str(),
                         usage);
            return 2;
        }
        if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
            std::fprintf(stderr, "polypulse_chord_soak: %s needs a whole number (%s=N)\n",
                         name.c_str(), name.c_str());
            return 2;
        }
        const unsigned long long number = std::strtoull(value.c_str(), nullptr, 10);
        if (name == "--segments") {
            options.segments = static_cast<long>(number);
        } else {
            options.seed = number;
        }
    }
    return -1;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

unsigned long long printable(std::uint64_t seed) {
    return static_cast<unsigned long long>(seed);
}

// --- Backgrounds -------------------------------------------------------------------------------

// Every pixel of `to` as in `from`, a memory bitmap of the same size and depth, whatever either's
// clip rectangle.
void copy_pixels(BITMAP* from, BITMAP* to) {
    const auto row_bytes = static_cast<std::size_t>(from->w * bytes_per_pixel(from));
    for (int y = 0; y < from->h; ++y) {
        std::memcpy(to->line[y], from->line[y], row_bytes);
    }
}

// The pixels of `from` from (x, y) on, as many as `to` holds, into `to` (same depth).
void copy_window(BITMAP* from, int x, int y, BITMAP* to) {
    const int bytes = bytes_per_pixel(from);
    const auto row_bytes = static_cast<std::size_t>(to->w * bytes);
    for (int row = 0; row < to->h; ++row) {
        std::memcpy(to->line[row], from->line[y + row] + static_cast<std::ptrdiff_t>(x) * bytes,
                    row_bytes);
    }
}

void unclip(BITMAP* bitmap) {
    set_clip_rect(bitmap, 0, 0, bitmap->w - 1, bitmap->h - 1);
}

// Stores `colour` in every pixel, as putpixel stores it, whatever the clip rectangle.
void fill(BITMAP* bitmap, int colour) {
    unclip(bitmap);
    clear_to_color(bitmap, colour);
}

// --- Random segments ---------------------------------------------------------------------------

constexpr int width = 64;
constexpr int height = 48;

// The clip rectangles the segments are drawn into, in turn.
const ClipRect clips[] = {
    {0, 0, width - 1, height - 1},
    {9, 7, 50, 38},
    {30, 0, 30, height - 1},
    {20, 13, 20, 13},
    {12, 10, 11, 30},
};

// Three segments in two hundred are long: the library walks every step of those, up to two
// million.
Segment next_segment(RandomSegments& segments, long i) {
    switch (i % 200) {
    case 0:
        return segments.far();
    case 1:
        return segments.across();
    case 2:
        return i % 2000 == 2 ? segments.anywhere() : segments.far();
    default:
        return segments.near();
    }
}

bool soak_segments(int depth, const Options& options) {
    const UniqueBitmap pen_target{create_bitmap_ex(depth, width, height)};
    const UniqueBitmap library_target{create_bitmap_ex(depth, width, height)};
    const Clock::time_point start = Clock::now();
    const long count = options.segments / static_cast<long>(std::size(clips));
    long done = 0;
    for (std::size_t c = 0; c < std::size(clips); ++c) {
        const ClipRect& clip = clips[c];
        set_clip_rect(pen_target.get(), clip.left, clip.top, clip.right, clip.bottom);
        set_clip_rect(library_target.get(), clip.left, clip.top, clip.right, clip.bottom);
        // A sequence of its own for every depth and clip rectangle.
        const std::uint64_t seed = options.seed + static_cast<std::uint64_t>(depth) * 16 + c;
        RandomSegments segments(seed, clip);
        for (long i = 0; i < count; ++i, ++done) {
            const Segment s = next_segment(segments, i);
            const int colour = segments.colour();
            wipe(pen_target.get());
            wipe(library_target.get());
            ChordPen(pen_target.get(), colour).line(s.x1, s.y1, s.x2, s.y2);
            line(library_target.get(), s.x1, s.y1, s.x2, s.y2, colour);
            const std::string difference = first_difference(pen_target.get(), library_target.get());
            if (!difference.empty()) {
                std::printf("DIFFERENT at %d bits, clip (%d, %d)-(%d, %d), seed %llu, segment %ld: "
                            "(%d, %d) to (%d, %d), colour %s: %s\n",
                            depth, clip.left, clip.top, clip.right, clip.bottom, printable(seed), i,
                            s.x1, s.y1, s.x2, s.y2, hex(colour).c_str(), difference.c_str());
                return false;
            }
        }
    }
    std::printf("%2d bits: %ld segments, all equal, %.1f s\n", depth, done, seconds_since(start));
    std::fflush(stdout);
    return true;
}

// --- Random segments through a coverage mask -------------------------------------------------

// Large enough for several blocks of tiles across and down.
constexpr int tiles_width = 320;
constexpr int tiles_height = 240;

const ClipRect tile_clips[] = {
    {0, 0, tiles_width - 1, tiles_height - 1},
    {13, 9, 290, 217},   // edges within tiles and blocks
    {150, 0, 150, 239},  // one column
    {0, 101, 319, 101},  // one row
    {77, 66, 77, 66},    // one pixel
};

// A background of the pen's colour in which one pixel in `one_in` does not hold it: from many
// tiles and blocks still open to a few scattered pixels.
constexpr int open_one_in[] = {2, 16, 256, 4096};
// Segments drawn through one pen before the background is laid again.
constexpr long segments_per_pen = 500;

// One pen and one coverage mask per background, built before the first line (as the figure's
// draw builds it once the target looks covered), and every segment drawn through them and through
// the library onto a copy of the background, compared over the whole bitmap after each: the pen
// must paint what the library paints whichever tiles it passes over, up to and past done().
bool soak_tiles(int depth, const Options& options) {
    const ColourDepthScope scope(depth);
    const UniqueBitmap pen_target{create_bitmap_ex(depth, tiles_width, tiles_height)};
    const UniqueBitmap library_target{create_bitmap_ex(depth, tiles_width, tiles_height)};
    const Clock::time_point start = Clock::now();
    const long count = options.segments / static_cast<long>(std::size(tile_clips));
    const int white = makecol(255, 255, 255);
    long done = 0;
    long pens = 0;
    long pens_done = 0;
    for (std::size_t c = 0; c < std::size(tile_clips); ++c) {
        const ClipRect& clip = tile_clips[c];
        // Sequences of their own, apart from those of the segments on a cleared bitmap.
        const std::uint64_t seed =
            options.seed + static_cast<std::uint64_t>(depth) * 16 + std::size(clips) + c;
        RandomSegments segments(seed, clip);
        std::mt19937_64 noise(seed);
        for (long i = 0, round = 0; i < count; ++round) {
            // The program's white every other round, any int in between.
            const int colour = round % 2 == 0 ? white : segments.colour();
            const int one_in = open_one_in[(round / 2) % static_cast<long>(std::size(open_one_in))];
            fill_noise(pen_target.get(), noise, colour, one_in - 1, one_in);
            copy_pixels(pen_target.get(), library_target.get());
            set_clip_rect(pen_target.get(), clip.left, clip.top, clip.right, clip.bottom);
            set_clip_rect(library_target.get(), clip.left, clip.top, clip.right, clip.bottom);
            ChordPen pen(pen_target.get(), colour);
            CoverageMask coverage;
            coverage.build(pen_target.get(), pen.clip(), pen.bytes_per_pixel(), pen.value());
            const PixelRect uncovered = coverage.uncovered_bounds();
            for (long k = 0; k < segments_per_pen && i < count; ++k, ++i, ++done) {
                const Segment s = next_segment(segments, i);
                pen.line(s.x1, s.y1, s.x2, s.y2, coverage, uncovered);
                line(library_target.get(), s.x1, s.y1, s.x2, s.y2, colour);
                const std::string difference =
                    first_difference(pen_target.get(), library_target.get());
                if (!difference.empty()) {
                    std::printf("DIFFERENT through a coverage mask at %d bits, clip (%d, %d)-(%d, "
                                "%d), seed %llu, background %ld (one pixel in %d open), segment "
                                "%ld: (%d, %d) to (%d, %d), colour %s: %s\n",
                                depth, clip.left, clip.top, clip.right, clip.bottom,
                                printable(seed), round, one_in, i, s.x1, s.y1, s.x2, s.y2,
                                hex(colour).c_str(), difference.c_str());
                    return false;
                }
            }
            pens_done += coverage.done() ? 1 : 0;
            ++pens;
        }
    }
    std::printf("%2d bits: %ld segments through a coverage mask, all equal (every tile covered at the "
                "end of %ld pens in %ld), %.1f s\n",
                depth, done, pens_done, pens, seconds_since(start));
    std::fflush(stdout);
    return true;
}

// --- The program's frames ----------------------------------------------------------------------

constexpr int frame_width = 640;
constexpr int frame_height = 480;

enum class Start { cleared, white, other_colour, noise };

// What the figure is drawn over: a starting background, and either a clip rectangle of the
// whole bitmap or a sub-bitmap (compared over its whole parent).
struct Target {
    const char* name;
    Start start;
    ClipRect clip;
    bool sub_bitmap;
};

constexpr ClipRect whole{0, 0, frame_width - 1, frame_height - 1};
// At an odd offset, so that at 24 and 32 bits its rows start unaligned.
constexpr int sub_x = 37;
constexpr int sub_y = 23;
constexpr int sub_width = 571;
constexpr int sub_height = 443;

const Target targets[] = {
    {"cleared", Start::cleared, whole, false},
    {"white", Start::white, whole, false},
    {"another colour", Start::other_colour, whole, false},
    {"noise, one pixel in ten white", Start::noise, whole, false},
    {"noise, clip rectangle in a corner", Start::noise, {0, 0, 99, 79}, false},
    {"noise, clip rectangle of the centre pixel", Start::noise, {320, 240, 320, 240}, false},
    {"noise, clip rectangle of a corner pixel", Start::noise, {639, 479, 639, 479}, false},
    {"noise, sub-bitmap at (37, 23)", Start::noise, {0, 0, sub_width - 1, sub_height - 1}, true},
};

// The noise is laid once per depth, this much wider and taller than a frame, and every frame
// and target takes its own window of it: a frame lays far too many pixels for fresh noise each
// time, and the figure turns between frames anyway.
constexpr int noise_margin = 64;

// The draws of the program's figure at every depth over every target, on 640 x 480 bitmaps
// like its back buffer.
class FrameJudge {
public:
    explicit FrameJudge(std::uint64_t seed) : seed_(seed) {
        for (int depth : colour_depths) {
            const ColourDepthScope scope(depth);
            Bitmaps& b = bitmaps_.emplace_back();
            // About one pixel in ten holds the chord colour already.
            b.noise.reset(create_bitmap_ex(depth, frame_width + noise_margin,
                                           frame_height + noise_margin));
            std::mt19937_64 numbers(noise_seed(depth));
            fill_noise(b.noise.get(), numbers, makecol(255, 255, 255), 1, 10);
            b.drawn.reset(create_bitmap_ex(depth, frame_width, frame_height));
            b.expected.reset(create_bitmap_ex(depth, frame_width, frame_height));
            b.drawn_sub.reset(
                create_sub_bitmap(b.drawn.get(), sub_x, sub_y, sub_width, sub_height));
            b.expected_sub.reset(
                create_sub_bitmap(b.expected.get(), sub_x, sub_y, sub_width, sub_height));
        }
    }

    // `phase`: where the frame is in its pulse, for the reports.
    bool same_everywhere(const PulsingPolygon& polygon, long frame, const char* phase) {
        for (std::size_t d = 0; d < std::size(colour_depths); ++d) {
            const ColourDepthScope depth(colour_depths[d]);
            for (std::size_t t = 0; t < std::size(targets); ++t) {
                // Neither the chords that land nor the steps depend on the depth.
                const bool check_steps = d == 0;
                if (!same_over(polygon, frame, phase, bitmaps_[d], targets[t], t, check_steps)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    struct Bitmaps {
        UniqueBitmap noise;
        UniqueBitmap drawn;
        UniqueBitmap expected;
        UniqueBitmap drawn_sub;
        UniqueBitmap expected_sub;
    };

    bool same_over(const PulsingPolygon& polygon, long frame, const char* phase, Bitmaps& b,
                   const Target& target, std::size_t t, bool check_steps) {
        const int depth = bitmap_color_depth(b.drawn.get());
        const int white = makecol(255, 255, 255);
        // Where the frame's window of the noise lies, different for every frame and target.
        const std::uint64_t mix =
            (static_cast<std::uint64_t>(frame) * std::size(targets) + t) * 0x9e3779b97f4a7c15u;
        const int noise_x = static_cast<int>((mix >> 24) % noise_margin);
        const int noise_y = static_cast<int>((mix >> 44) % noise_margin);
        switch (target.start) {
        case Start::cleared:
            fill(b.drawn.get(), 0);
            break;
        case Start::white:
            fill(b.drawn.get(), white);
            break;
        case Start::other_colour:
            fill(b.drawn.get(), makecol(200, 60, 140));
            break;
        case Start::noise:
            copy_window(b.noise.get(), noise_x, noise_y, b.drawn.get());
            break;
        }
        copy_pixels(b.drawn.get(), b.expected.get());
        BITMAP* const drawn = target.sub_bitmap ? b.drawn_sub.get() : b.drawn.get();
        BITMAP* const expected = target.sub_bitmap ? b.expected_sub.get() : b.expected.get();
        const ClipRect& clip = target.clip;
        set_clip_rect(drawn, clip.left, clip.top, clip.right, clip.bottom);
        set_clip_rect(expected, clip.left, clip.top, clip.right, clip.bottom);

        polygon.draw(drawn);
        draw_expected_figure(polygon, expected);
        const std::string difference = first_difference(b.drawn.get(), b.expected.get());
        // Over a cleared bitmap the figure shows in every frame.
        const bool nothing = target.start == Start::cleared && !target.sub_bitmap &&
                             blank(b.expected.get());
        if (!difference.empty() || nothing) {
            const std::string noise =
                target.start == Start::noise
                    ? " (noise seed " + std::to_string(printable(noise_seed(depth))) +
                          ", from (" + std::to_string(noise_x) + ", " + std::to_string(noise_y) +
                          "))"
                    : "";
            std::printf("DIFFERENT at %d bits, frame %ld (%d vertices, %s of the pulse), over "
                        "%s%s: %s\n",
                        depth, frame, polygon.vertex_count(), phase, target.name, noise.c_str(),
                        difference.empty() ? "nothing painted" : difference.c_str());
            return false;
        }
        // The chords that land are held to the steps one by one, their number growing with n
        // squared, only as far as the library judges.
        return !check_steps || polygon.vertex_count() > largest_figure_the_library_judges ||
               steps_hold(polygon, frame, phase, drawn, target);
    }

    // Every chord that can land in the target's clip rectangle has a step that the figure's
    // draw visits.
    static bool steps_hold(const PulsingPolygon& polygon, long frame, const char* phase,
                           BITMAP* target, const Target& where) {
        const ChordSelection::StepRange steps =
            steps_that_can_land(polygon.geometry(), clipping_of(target));
        return for_each_landing_chord(polygon, target, [&](int i, int j) {
            if (steps.holds(j - i)) {
                return true;
            }
            std::printf("STEPS: frame %ld (%d vertices, %s of the pulse), %s: chord (%d, %d), "
                        "(%d, %d) to (%d, %d), lands, but its step %d lies outside %d..%d\n",
                        frame, polygon.vertex_count(), phase, where.name, i, j,
                        polygon.vertex_x(i), polygon.vertex_y(i), polygon.vertex_x(j),
                        polygon.vertex_y(j), j - i, steps.first, steps.last);
            return false;
        });
    }

    std::uint64_t noise_seed(int depth) const {
        return seed_ + static_cast<std::uint64_t>(depth);
    }

    std::uint64_t seed_;
    std::vector<Bitmaps> bitmaps_;
};

// Past every growth step up to 200 vertices, one vertex at a time; then these: odd and even
// counts side by side late in a run, up to nearly a day into it.
constexpr int every_step_up_to = 200;
constexpr int milestones[] = {297, 523, 1000, 2000, 3152, 6107, 6108, 24000, 24001, 96000, 96001};

bool judged(int vertex_count) {
    return vertex_count <= every_step_up_to ||
           std::find(std::begin(milestones), std::end(milestones), vertex_count) !=
               std::end(milestones);
}

// The program's run (the figure as src/app/main.cpp makes it in its 640 x 480 mode), advanced
// once: in every frame in which the figure first has a vertex count judged, the bottom of its
// pulse, and in the frame in which that pulse turns, its top (the largest radius of the cycle).
bool soak_frames(const Options& options) {
    const Clock::time_point start = Clock::now();
    FrameJudge judge(options.seed);
    ProgramRun run;
    const PulsingPolygon& polygon = run.polygon;
    const int last = milestones[std::size(milestones) - 1];
    long frames = 0;
    bool top_wanted = false;
    bool equal = true;
    walk_pulse_ends(run, [&](PulseEnd end) {
        const int n = polygon.vertex_count();
        const bool bottom = end == PulseEnd::bottom && judged(n);
        const bool top = end == PulseEnd::top && top_wanted;
        if (!bottom && !top) {
            return true;
        }
        const char* const phase = bottom ? "bottom" : "top";
        const Clock::time_point frame_start = Clock::now();
        if (!judge.same_everywhere(polygon, run.frame, phase)) {
            std::printf("(run seed %llu)\n", printable(options.seed));
            equal = false;
            return false;
        }
        ++frames;
        top_wanted = bottom;
        if (n > every_step_up_to) {
            std::printf("frames: %d vertices, %s of the pulse (frame %ld, radius %.0f): equal at "
                        "%zu depths over %zu targets, %.0f s (%.0f s in all)\n",
                        n, phase, run.frame, static_cast<double>(polygon.radius()),
                        std::size(colour_depths), std::size(targets), seconds_since(frame_start),
                        seconds_since(start));
            std::fflush(stdout);
        } else if (top && n % 50 == 0) {
            std::printf("frames: every pulse up to %d vertices (frame %ld), %ld frames equal, "
                        "%.0f s\n",
                        n, run.frame, frames, seconds_since(start));
            std::fflush(stdout);
        }
        return !(top && n == last);
    });
    if (!equal) {
        return false;
    }
    std::printf("frames: %ld frames, each at %zu depths over %zu targets, all equal, %.0f s\n",
                frames, std::size(colour_depths), std::size(targets), seconds_since(start));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = parse(argc, argv, options); status >= 0) {
        return status;
    }
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        std::fprintf(stderr, "Cannot start the Allegro library\n");
        return 1;
    }
    std::printf("seed %llu, %ld segments per depth on a cleared bitmap and as many through a coverage mask "
                "tiles\n",
                printable(options.seed), options.segments);
    std::fflush(stdout);
    for (int depth : colour_depths) {
        if (!soak_segments(depth, options)) {
            return 1;
        }
    }
    for (int depth : colour_depths) {
        if (!soak_tiles(depth, options)) {
            return 1;
        }
    }
    if (options.frames && !soak_frames(options)) {
        return 1;
    }
    return 0;
}
END_OF_MAIN()
