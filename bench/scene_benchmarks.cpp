// The cost of each part of a frame, every draw beside its plain counterpart: the plain draws
// make the library calls the design describes (one putpixel(makecol) per gradient pixel, one
// line per chord) and are the baselines; the program's draws paint the same pixels with less
// work, and bench_main reports each as a speed-up, plain time / draw time.
#include "bitmap_comparison.h"
#include "program_scene.h"
#include "scene/unique_bitmap.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A back buffer like the program's: a memory bitmap of the screen's size and of the depth in
// force.
UniqueBitmap back_buffer() {
    return UniqueBitmap(create_bitmap(SCREEN_W, SCREEN_H));
}

// A speed-up of a draw that painted something else would mean nothing: before a draw is timed,
// it and its plain counterpart paint a cleared back buffer each, and every pixel must agree.
template <class Draw, class Plain>
bool paints_like_plain(Draw draw, Plain plain) {
    const UniqueBitmap drawn = back_buffer();
    const UniqueBitmap painted = back_buffer();
    clear_bitmap(drawn.get());
    clear_bitmap(painted.get());
    draw(drawn.get());
    plain(painted.get());
    for (int y = 0; y < drawn->h; ++y) {
        for (int x = 0; x < drawn->w; ++x) {
            if (getpixel(drawn.get(), x, y) != getpixel(painted.get(), x, y)) {
                return false;
            }
        }
    }
    return true;
}

constexpr const char* differs = "the draw does not paint what the plain draw paints";

// --- Gradient --------------------------------------------------------------------------------

// The background of the first frame. Its levels change every frame but the work does not.
const GradientBackground& first_frame_background() {
    static const GradientBackground background = [] {
        GradientBackground b;
        b.update();
        return b;
    }();
    return background;
}

// At the depth the benchmark names (32: the program's under the 24-bit X server; 16: a 16-bit
// desktop's), in a back buffer of that depth.
template <bool plain>
void gradient(benchmark::State& state) {
    const ColorDepthScope depth(static_cast<int>(state.range(0)));
    const GradientBackground& background = first_frame_background();
    const auto draw = [&](BITMAP* b) { background.draw(b); };
    const auto draw_plain = [&](BITMAP* b) { background.draw_with_library(b); };
    if (!plain && !paints_like_plain(draw, draw_plain)) {
        state.SkipWithError(differs);
        return;
    }
    const UniqueBitmap target = back_buffer();
    for (auto _ : state) {
        if constexpr (plain) {
            draw_plain(target.get());
        } else {
            draw(target.get());
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = SCREEN_W * SCREEN_H;
}

void BM_GradientPlain(benchmark::State& state) { gradient<true>(state); }
void BM_GradientDraw(benchmark::State& state) { gradient<false>(state); }

// --- Figure ----------------------------------------------------------------------------------

// The scene of the program's run in the frame in which its figure first has n vertices, kept
// for all the benchmarks that ask for it (reaching 2000 vertices takes some 84 000 updates).
const ProgramScene& scene_at(int vertex_count) {
    static std::vector<std::unique_ptr<ProgramScene>> scenes;
    for (const auto& scene : scenes) {
        if (scene->polygon.vertex_count() == vertex_count) {
            return *scene;
        }
    }
    scenes.push_back(scene_at_vertex_count(vertex_count));
    return *scenes.back();
}

// Whether both draws of that scene paint what their plain draws paint. Worked out once per
// vertex count, for the figure's and the frame's benchmarks alike: the plain figure of 2000
// vertices takes half a minute.
bool scene_paints_like_plain(int vertex_count) {
    static std::map<int, bool> checked;
    const auto known = checked.find(vertex_count);
    if (known != checked.end()) {
        return known->second;
    }
    const ProgramScene& scene = scene_at(vertex_count);
    const bool same =
        paints_like_plain([&](BITMAP* b) { scene.background.draw(b); },
                          [&](BITMAP* b) { scene.background.draw_with_library(b); }) &&
        paints_like_plain([&](BITMAP* b) { scene.polygon.draw(b); },
                          [&](BITMAP* b) { scene.polygon.draw_with_library(b); });
    checked[vertex_count] = same;
    return same;
}

void report_figure(benchmark::State& state, const ProgramScene& scene) {
    state.counters["frame"] = static_cast<double>(scene.frame);
    state.counters["radius"] = scene.polygon.radius();
    state.counters["chords"] = static_cast<double>(chord_count(scene.polygon.vertex_count()));
}

template <bool plain>
void figure(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!plain && !scene_paints_like_plain(n)) {
        state.SkipWithError(differs);
        return;
    }
    const ProgramScene& scene = scene_at(n);
    const UniqueBitmap target = back_buffer();
    clear_bitmap(target.get());
    for (auto _ : state) {
        if constexpr (plain) {
            scene.polygon.draw_with_library(target.get());
        } else {
            scene.polygon.draw(target.get());
        }
        benchmark::ClobberMemory();
    }
    report_figure(state, scene);
}

void BM_PolygonPlain(benchmark::State& state) { figure<true>(state); }
void BM_PolygonDraw(benchmark::State& state) { figure<false>(state); }

// An ordinary frame's update: one cosine and one sine per vertex. The upper bound is out of
// reach, so the figure keeps its n vertices however many iterations the library asks for; the
// rare growth steps are the allocation test's business.
void BM_PolygonUpdate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PulsingPolygon polygon(320, 240, 100, std::numeric_limits<int>::max(), n);
    for (auto _ : state) {
        polygon.update();
        benchmark::ClobberMemory();
    }
    if (polygon.vertex_count() != n) {
        state.SkipWithError("the figure grew during the measurement");
    }
}

// Whole frames of the program's run without the blit and the rest: stopwatch sample, both
// updates, both draws and the clear of the back buffer. Every repetition replays the run to the
// first frame with n vertices and then times the same consecutive frames, fewer of them where a
// frame takes seconds.
template <bool plain>
void frames(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    if (!plain && !scene_paints_like_plain(n)) {
        state.SkipWithError(differs);
        return;
    }
    std::unique_ptr<ProgramScene> scene = scene_at_vertex_count(n);
    const long first = scene->frame;
    const UniqueBitmap target = back_buffer();
    clear_bitmap(target.get());
    long chords = 0;
    for (auto _ : state) {
        scene->advance();
        if constexpr (plain) {
            scene->draw_with_library(target.get());
        } else {
            scene->draw(target.get());
        }
        clear_bitmap(target.get());
        benchmark::ClobberMemory();
        chords += chord_count(scene->polygon.vertex_count());
    }
    state.counters["first_frame"] = static_cast<double>(first + 1);
    state.counters["chords"] = benchmark::Counter(static_cast<double>(chords),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["last_n"] = scene->polygon.vertex_count();
}

void BM_FramePlain(benchmark::State& state) { frames<true>(state); }
void BM_FrameDraw(benchmark::State& state) { frames<false>(state); }

// 297 and 523 vertices are what the program showed after about ten minutes and an hour with
// the plain draws; 2000 lies far beyond what they ever reached.
constexpr int vertex_counts[] = {10, 100, 297, 523, 1000, 2000};
// A plain figure of 2000 vertices takes some 25 s, so both of its benchmarks run three
// repetitions instead of the command line's five. Every plain figure from 1000 vertices on runs
// one iteration a repetition: the library stops at the first iteration past its minimum time.
constexpr int huge_vertex_count = 2000;
constexpr int huge_repetitions = 3;

// Consecutive whole frames timed per repetition: a plain frame of 1000 vertices takes 3.4 s.
constexpr struct {
    int vertex_count;
    int frames;
} frame_windows[] = {{10, 40}, {100, 40}, {523, 4}, {1000, 2}};

using Function = void (*)(benchmark::State&);

// Registers BM_<what>Plain and BM_<what>Draw alike, so that every row pairs up.
template <class Configure>
void register_pair(const std::string& what, Function plain, Function draw, Configure configure) {
    configure(benchmark::RegisterBenchmark(("BM_" + what + "Plain").c_str(), plain));
    configure(benchmark::RegisterBenchmark(("BM_" + what + "Draw").c_str(), draw));
}

const bool registered = [] {
    register_pair("Gradient", BM_GradientPlain, BM_GradientDraw, [](auto* b) {
        b->ArgName("depth")->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
    for (int n : vertex_counts) {
        register_pair("Polygon", BM_PolygonPlain, BM_PolygonDraw, [n](auto* b) {
            b->ArgName("n")->Arg(n)->Unit(benchmark::kMicrosecond)->UseRealTime();
            if (n == huge_vertex_count) {
                b->Repetitions(huge_repetitions);
            }
        });
    }
    for (const auto& w : frame_windows) {
        register_pair("Frame", BM_FramePlain, BM_FrameDraw, [w](auto* b) {
            b->ArgName("n")
                ->Arg(w.vertex_count)
                ->Iterations(w.frames)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        });
    }
    auto* const update = benchmark::RegisterBenchmark("BM_PolygonUpdate", BM_PolygonUpdate);
    update->ArgName("n")->Unit(benchmark::kMicrosecond)->UseRealTime();
    for (int n : vertex_counts) {
        update->Arg(n);
    }
    return true;
}();

}  // namespace
