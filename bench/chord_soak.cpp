// A long comparison of the chord pen with the library's `line`, beyond what the test command has
// time for: millions of random segments at every depth, and the program's frames up to 2000
// vertices (minutes through the library). Needs no display. Stops at the first difference and
// says how to repeat it.
//
//   polypulse_chord_soak [--segments=N] [--seed=S] [--no-frames]
//
// N random segments per depth (default 10 000 000); S seeds them (default: from the clock).
#include "chord_comparison.h"
#include "scene/chord_pen.h"
#include "scene/pulsing_polygon.h"
#include "scene/unique_bitmap.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int width = 64;
constexpr int height = 48;

struct Options {
    long segments = 10'000'000;
    std::uint64_t seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
    bool frames = true;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--segments=", 0) == 0) {
            options.segments = std::atol(argument.c_str() + std::strlen("--segments="));
        } else if (argument.rfind("--seed=", 0) == 0) {
            options.seed = std::strtoull(argument.c_str() + std::strlen("--seed="), nullptr, 10);
        } else if (argument == "--no-frames") {
            options.frames = false;
        } else {
            std::fprintf(stderr, "usage: %s [--segments=N] [--seed=S] [--no-frames]\n", argv[0]);
            return false;
        }
    }
    return true;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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
            const int color = segments.color();
            wipe(pen_target.get());
            wipe(library_target.get());
            ChordPen(pen_target.get(), color).line(s.x1, s.y1, s.x2, s.y2);
            line(library_target.get(), s.x1, s.y1, s.x2, s.y2, color);
            const std::string difference = first_difference(pen_target.get(), library_target.get());
            if (!difference.empty()) {
                std::printf("DIFFERENT at %d bits, clip (%d, %d)-(%d, %d), seed %llu, segment %ld: "
                            "(%d, %d) to (%d, %d), colour %s: %s\n",
                            depth, clip.left, clip.top, clip.right, clip.bottom,
                            static_cast<unsigned long long>(seed), i, s.x1, s.y1, s.x2, s.y2,
                            hex(color).c_str(), difference.c_str());
                return false;
            }
        }
    }
    std::printf("%2d bits: %ld segments, all equal, %.1f s\n", depth, done, seconds_since(start));
    std::fflush(stdout);
    return true;
}

// Draws of the program's figure at every depth, on 640 x 480 bitmaps like its back buffer.
class FrameJudge {
public:
    FrameJudge() {
        for (int depth : color_depths) {
            drawn_.emplace_back(create_bitmap_ex(depth, 640, 480));
            expected_.emplace_back(create_bitmap_ex(depth, 640, 480));
        }
    }

    bool same_at_every_depth(const PulsingPolygon& polygon, long frame) {
        for (std::size_t d = 0; d < std::size(color_depths); ++d) {
            const ColorDepthScope depth(color_depths[d]);
            clear_bitmap(drawn_[d].get());
            clear_bitmap(expected_[d].get());
            polygon.draw(drawn_[d].get());
            draw_with_library_where_it_can_paint(polygon, expected_[d].get());
            const std::string difference = first_difference(drawn_[d].get(), expected_[d].get());
            if (!difference.empty() || blank(expected_[d].get())) {
                std::printf("DIFFERENT at %d bits, frame %ld (%d vertices): %s\n", color_depths[d],
                            frame, polygon.vertex_count(),
                            difference.empty() ? "nothing painted" : difference.c_str());
                return false;
            }
        }
        return true;
    }

private:
    std::vector<UniqueBitmap> drawn_;
    std::vector<UniqueBitmap> expected_;
};

// Every growth-step frame up to 200 vertices, and the first frames with 297, 523, 1000 and 2000.
bool soak_frames() {
    const Clock::time_point start = Clock::now();
    FrameJudge judge;
    PulsingPolygon polygon(320, 240, 100, 192, 10);
    const int milestones[] = {297, 523, 1000, 2000};
    long frames = 0;
    for (long frame = 1; polygon.vertex_count() < 2000; ++frame) {
        const int before = polygon.vertex_count();
        polygon.update();
        const int n = polygon.vertex_count();
        const bool growth = n != before;
        const bool milestone = growth && std::find(std::begin(milestones), std::end(milestones), n) !=
                                             std::end(milestones);
        if ((growth && n <= 200) || milestone) {
            if (!judge.same_at_every_depth(polygon, frame)) {
                return false;
            }
            ++frames;
            if (milestone) {
                std::printf("frames: up to %d vertices (frame %ld), %.0f s\n", n, frame,
                            seconds_since(start));
                std::fflush(stdout);
            }
        }
    }
    std::printf("frames: %ld frames, each at %zu depths, all equal, %.0f s\n", frames,
                std::size(color_depths), seconds_since(start));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        std::fprintf(stderr, "Cannot start the Allegro library\n");
        return 1;
    }
    std::printf("seed %llu, %ld segments per depth\n", static_cast<unsigned long long>(options.seed),
                options.segments);
    std::fflush(stdout);
    for (int depth : color_depths) {
        if (!soak_segments(depth, options)) {
            return 1;
        }
    }
    if (options.frames && !soak_frames()) {
        return 1;
    }
    return 0;
}
END_OF_MAIN()
