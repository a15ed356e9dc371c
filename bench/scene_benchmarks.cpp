// The cost of each part of a frame, every draw beside its plain counterpart: the plain draws
// make the library calls the design describes (one putpixel(makecol) per gradient pixel, one
// line per chord) and are the baselines; the program's draws paint the same pixels with less
// work, and bench_main reports each as a speed-up, plain time / draw time.
//
// The figure's draw passes over what the target already holds in the chord colour, so its cost
// depends on the target: every figure is drawn over its own frame's gradient, as in the program,
// restored before each timed draw, and at the bottom of a pulse (the first frame with its
// vertices, the smallest radius of the cycle) and at the top (the largest).
#include "bitmap_comparison.h"
#include "chord_comparison.h"
#include "program_scene.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A back buffer like the program's: a memory bitmap of the screen's size and of the depth in
// force.
UniqueBitmap back_buffer() {
    return UniqueBitmap(create_bitmap(SCREEN_W, SCREEN_H));
}

// A speed-up of a draw that painted something else would mean nothing: before a draw is timed,
// it and its plain counterpart paint a cleared back buffer each, and every pixel must agree.
// Empty when they do; otherwise where they first differ.
template <class Draw, class Plain>
std::string difference_from_plain(Draw draw, Plain plain) {
    const UniqueBitmap drawn = back_buffer();
    const UniqueBitmap painted = back_buffer();
    clear_bitmap(drawn.get());
    clear_bitmap(painted.get());
    draw(drawn.get());
    plain(painted.get());
    return first_difference(drawn.get(), painted.get());
}

std::string differs(const std::string& what, const std::string& difference) {
    return what + " does not paint what the library paints: " + difference;
}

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
// desktop's; 8: an 8-bit desktop's, with the default palette the mode sets there), in a back
// buffer of that depth. At 8 bits the draw's table is filled before the timing, by the check.
template <bool plain>
void gradient(benchmark::State& state) {
    const ColourDepthScope depth(static_cast<int>(state.range(0)));
    const GradientBackground& background = first_frame_background();
    const auto draw = [&](BITMAP* b) { background.draw(b); };
    const auto draw_plain = [&](BITMAP* b) { background.draw_with_library(b); };
    if (!plain) {
        const std::string difference = difference_from_plain(draw, draw_plain);
        if (!difference.empty()) {
            state.SkipWithError(differs("the gradient", difference).c_str());
            return;
        }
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

// Where in its pulse a figure is taken: the second argument of the figure's benchmarks.
enum Phase { bottom = 0, top = 1 };

// Kept for all the benchmarks that ask for it: reaching 2000 vertices takes some 84 000
// updates, 3152 some 135 000, 96 001 some 4.3 million (about a second: an update computes no
// vertex).
const ProgramScene& scene_at(int vertex_count, Phase phase) {
    static std::map<std::pair<int, Phase>, std::unique_ptr<ProgramScene>> scenes;
    std::unique_ptr<ProgramScene>& scene = scenes[{vertex_count, phase}];
    if (scene == nullptr) {
        scene = scene_at_vertex_count(vertex_count, phase == top);
    }
    return *scene;
}

// A back buffer holding the frame's own gradient, as the program's does when its figure draws.
UniqueBitmap with_gradient(const ProgramScene& scene) {
    UniqueBitmap bitmap = back_buffer();
    scene.background.draw(bitmap.get());
    return bitmap;
}

// Empty when the figure's draw paints, over its frame's gradient, every pixel as the library
// does; otherwise where they first differ. The whole bitmap is compared. The library's draw
// leaves out the chords that cannot paint a pixel (they would take minutes at 3152 vertices and
// paint nothing); the plain benchmarks time all of them. Worked out once per figure, for the
// figure's and the frame's benchmarks alike.
const std::string& figure_difference(int vertex_count, Phase phase) {
    static std::map<std::pair<int, Phase>, std::string> checked;
    const auto known = checked.find({vertex_count, phase});
    if (known != checked.end()) {
        return known->second;
    }
    const ProgramScene& scene = scene_at(vertex_count, phase);
    const UniqueBitmap drawn = with_gradient(scene);
    const UniqueBitmap expected = with_gradient(scene);
    scene.polygon.draw(drawn.get());
    draw_expected_figure(scene.polygon, expected.get());
    return checked[{vertex_count, phase}] = first_difference(drawn.get(), expected.get());
}

const char* phase_name(Phase phase) {
    return phase == top ? "top" : "bottom";
}

void report_figure(benchmark::State& state, const ProgramScene& scene) {
    state.counters["frame"] = static_cast<double>(scene.frame);
    state.counters["radius"] = scene.polygon.radius();
    state.counters["chords"] = static_cast<double>(chord_count(scene.polygon.vertex_count()));
    // Of a back buffer's clip rectangle: the steps the fast draw visits at most.
    const ChordSelection::StepRange steps =
        steps_that_can_land(scene.polygon.geometry(), clipping_of(back_buffer().get()));
    state.counters["steps"] = std::max(0, steps.last - steps.first + 1);
}

template <bool plain>
void figure(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto phase = static_cast<Phase>(state.range(1));
    if (!plain) {
        const std::string& difference = figure_difference(n, phase);
        if (!difference.empty()) {
            state.SkipWithError(
                differs(std::string("the figure at the ") + phase_name(phase), difference).c_str());
            return;
        }
    }
    const ProgramScene& scene = scene_at(n, phase);
    const UniqueBitmap gradient = with_gradient(scene);
    const UniqueBitmap target = back_buffer();
    for (auto _ : state) {
        // Whatever the last draw painted is undone outside the timing.
        state.PauseTiming();
        blit(gradient.get(), target.get(), 0, 0, 0, 0, target->w, target->h);
        state.ResumeTiming();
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
// frame the arguments name (the bottom of the pulse, where the figure first has n vertices) and
// then times the same consecutive frames after it, fewer of them where a frame takes seconds.
// Each frame's figure draws over that frame's gradient, as in the program.
template <bool plain>
void frames(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto phase = static_cast<Phase>(state.range(1));
    if (!plain) {
        const ProgramScene& scene = scene_at(n, phase);
        const std::string gradient = difference_from_plain(
            [&](BITMAP* b) { scene.background.draw(b); },
            [&](BITMAP* b) { scene.background.draw_with_library(b); });
        const std::string& figure = figure_difference(n, phase);
        if (!gradient.empty() || !figure.empty()) {
            state.SkipWithError((gradient.empty() ? differs("the figure", figure)
                                                  : differs("the gradient", gradient))
                                    .c_str());
            return;
        }
    }
    std::unique_ptr<ProgramScene> scene = scene_at_vertex_count(n, phase == top);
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
// the plain draws; 2000 lies far beyond what they ever reached, and 3152 (frame 135 189) is
// where a run with the program's draws stood after an hour before the figure passed over what is
// painted already.
constexpr int vertex_counts[] = {10,   100,  297,   523,   1000,  1001,  2000, 3152,
                                 6107, 6108, 24000, 24001, 96000, 96001};
// A plain figure of 2000 vertices takes some 25 s at the bottom of its pulse and twice that at
// the top, so its benchmarks run three repetitions instead of the command line's five. Every
// plain figure from 1000 vertices on runs one iteration a repetition: the library stops at the
// first iteration past its minimum time.
constexpr int huge_vertex_count = 2000;
constexpr int huge_repetitions = 3;
// Beyond this, a plain figure takes minutes: only the program's draw is timed.
constexpr int largest_plain_vertex_count = 2000;

// Consecutive whole frames timed per repetition: a plain frame of 1000 vertices takes 3.4 s.
// A pulse lasts 44 frames at each of these vertex counts from 100 on, rising for 22: 40 frames
// from its bottom at 100 and at 3152 vertices take in the same stretch of the pulse, so that
// their costs compare. At 3152 only the program's draws are timed. 524 takes the same four frames
// as 523, the hump's costliest, beside it.
// Late in a run, odd and even counts side by side, from the bottom and from the top of a pulse.
constexpr struct {
    int vertex_count;
    int frames;
    bool plain;  // whether the plain draws are timed too
} frame_windows[] = {{10, 40, true},     {100, 40, true},    {300, 40, false},
                     {301, 40, false},   {523, 4, true},     {524, 4, false},
                     {1000, 2, true},    {1001, 40, false},  {2000, 40, false},
                     {2001, 40, false},  {3152, 40, false},  {3153, 40, false},
                     {5200, 40, false},  {5201, 40, false},  {6107, 40, false},
                     {6108, 40, false},  {24000, 40, false}, {24001, 40, false},
                     {96000, 40, false}, {96001, 40, false}};

using Function = void (*)(benchmark::State&);

// Registers BM_<what>Plain, where asked, and BM_<what>Draw alike, so that every row pairs up.
template <class Configure>
void register_pair(const std::string& what, Function plain, Function draw, bool with_plain,
                   Configure configure) {
    if (with_plain) {
        configure(benchmark::RegisterBenchmark(("BM_" + what + "Plain").c_str(), plain));
    }
    configure(benchmark::RegisterBenchmark(("BM_" + what + "Draw").c_str(), draw));
}

const bool registered = [] {
    register_pair("Gradient", BM_GradientPlain, BM_GradientDraw, true, [](auto* b) {
        b->ArgName("depth")->Arg(32)->Arg(16)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
    for (int n : vertex_counts) {
        register_pair(
            "Polygon", BM_PolygonPlain, BM_PolygonDraw, n <= largest_plain_vertex_count,
            [n](auto* b) {
                b->ArgNames({"n", "phase"})
                    ->Args({n, bottom})
                    ->Args({n, top})
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime();
                if (n == huge_vertex_count) {
                    b->Repetitions(huge_repetitions);
                }
            });
    }
    for (const auto& w : frame_windows) {
        // A plain frame of 1000 vertices at the top of its pulse takes some 9 s: the plain
        // frames run from the bottom only, but at 10 and 100 vertices. From the top, at most
        // 16 frames: late in a run the radius falls below its lower bound some 20 frames after
        // the top, and a window must not reach the next vertex count.
        const auto configure = [w](benchmark::internal::Benchmark* b, Phase phase) {
            b->ArgNames({"n", "phase"})
                ->Args({w.vertex_count, phase})
                ->Iterations(phase == bottom ? w.frames : std::min(w.frames, 16))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        for (const Phase phase : {bottom, top}) {
            if (w.plain && (phase == bottom || w.vertex_count <= 100)) {
                configure(benchmark::RegisterBenchmark("BM_FramePlain", BM_FramePlain), phase);
            }
            configure(benchmark::RegisterBenchmark("BM_FrameDraw", BM_FrameDraw), phase);
        }
    }
    auto* const update = benchmark::RegisterBenchmark("BM_PolygonUpdate", BM_PolygonUpdate);
    update->ArgName("n")->Unit(benchmark::kMicrosecond)->UseRealTime();
    for (int n : vertex_counts) {
        update->Arg(n);
    }
    return true;
}();

}  // namespace
