// The cost of each part of a frame, and beside each draw its floor: the same library calls with
// the same arguments, worked out beforehand and replayed in a plain loop. A draw cannot do less
// work than its floor; what it costs above it is the scene's own overhead.
#include "program_scene.h"
#include "unique_bitmap.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// A back buffer like the program's: a memory bitmap of the screen's size and depth.
UniqueBitmap back_buffer() {
    return UniqueBitmap(create_bitmap(SCREEN_W, SCREEN_H));
}

// A floor that painted something else would measure nothing: each floor is checked against its
// draw, both on a cleared back buffer, before it is timed.
template <class Draw, class Floor>
bool floor_paints_like_draw(Draw draw, Floor floor) {
    const UniqueBitmap drawn = back_buffer();
    const UniqueBitmap floored = back_buffer();
    clear_bitmap(drawn.get());
    clear_bitmap(floored.get());
    draw(drawn.get());
    floor(floored.get());
    for (int y = 0; y < drawn->h; ++y) {
        for (int x = 0; x < drawn->w; ++x) {
            if (getpixel(drawn.get(), x, y) != getpixel(floored.get(), x, y)) {
                return false;
            }
        }
    }
    return true;
}

// --- Gradient --------------------------------------------------------------------------------

// The background of the first frame. The levels it hands to makecol change every frame but the
// work does not: one makecol and one putpixel per pixel.
const GradientBackground& first_frame_background() {
    static const GradientBackground background = [] {
        GradientBackground b;
        b.update();
        return b;
    }();
    return background;
}

struct GradientLevels {
    std::vector<int> red;   // by column
    std::vector<int> blue;  // by row
};

GradientLevels levels_of(const GradientBackground& background) {
    GradientLevels levels;
    const double red_scale = background.red_scale();
    const double blue_scale = background.blue_scale();
    for (int x = 0; x < SCREEN_W; ++x) {
        levels.red.push_back(GradientBackground::level(x * red_scale));
    }
    for (int y = 0; y < SCREEN_H; ++y) {
        levels.blue.push_back(GradientBackground::level(y * blue_scale));
    }
    return levels;
}

void gradient_floor(BITMAP* target, const GradientLevels& levels) {
    const int width = static_cast<int>(levels.red.size());
    const int height = static_cast<int>(levels.blue.size());
    const int* const blue = levels.blue.data();
    acquire_bitmap(target);
    for (int x = 0; x < width; ++x) {
        const int red = levels.red[static_cast<size_t>(x)];
        for (int y = 0; y < height; ++y) {
            putpixel(target, x, y, makecol(red, 0, blue[y]));
        }
    }
    release_bitmap(target);
}

void BM_GradientDraw(benchmark::State& state) {
    const GradientBackground& background = first_frame_background();
    const UniqueBitmap target = back_buffer();
    for (auto _ : state) {
        background.draw(target.get());
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = SCREEN_W * SCREEN_H;
}

void BM_GradientFloor(benchmark::State& state) {
    const GradientBackground& background = first_frame_background();
    const GradientLevels levels = levels_of(background);
    if (!floor_paints_like_draw([&](BITMAP* b) { background.draw(b); },
                                [&](BITMAP* b) { gradient_floor(b, levels); })) {
        state.SkipWithError("the floor does not paint what the draw paints");
        return;
    }
    const UniqueBitmap target = back_buffer();

    for (auto _ : state) {
        gradient_floor(target.get(), levels);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = SCREEN_W * SCREEN_H;
}

// --- Polygon ---------------------------------------------------------------------------------

// The figure of the program's run in the frame in which it first has n vertices, kept for all
// the benchmarks that ask for it (reaching 1000 vertices takes tens of thousands of updates).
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

struct Chord {
    int x1, y1, x2, y2;
};

std::vector<Chord> chords_of(const PulsingPolygon& polygon) {
    std::vector<Chord> chords;
    const int n = polygon.vertex_count();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 2; j < n; ++j) {
            chords.push_back({polygon.vertex_x(i), polygon.vertex_y(i), polygon.vertex_x(j),
                              polygon.vertex_y(j)});
        }
    }
    return chords;
}

void polygon_floor(BITMAP* target, const std::vector<Chord>& chords) {
    for (const Chord& c : chords) {
        line(target, c.x1, c.y1, c.x2, c.y2, makecol(255, 255, 255));
    }
}

void report_figure(benchmark::State& state, const ProgramScene& scene) {
    state.counters["frame"] = static_cast<double>(scene.frame);
    state.counters["radius"] = scene.polygon.radius();
    state.counters["chords"] = static_cast<double>(chord_count(scene.polygon.vertex_count()));
}

void BM_PolygonDraw(benchmark::State& state) {
    const ProgramScene& scene = scene_at(static_cast<int>(state.range(0)));
    const UniqueBitmap target = back_buffer();
    clear_bitmap(target.get());
    for (auto _ : state) {
        scene.polygon.draw(target.get());
        benchmark::ClobberMemory();
    }
    report_figure(state, scene);
}

void BM_PolygonFloor(benchmark::State& state) {
    const ProgramScene& scene = scene_at(static_cast<int>(state.range(0)));
    const std::vector<Chord> chords = chords_of(scene.polygon);
    if (!floor_paints_like_draw([&](BITMAP* b) { scene.polygon.draw(b); },
                                [&](BITMAP* b) { polygon_floor(b, chords); })) {
        state.SkipWithError("the floor does not paint what the draw paints");
        return;
    }
    const UniqueBitmap target = back_buffer();
    clear_bitmap(target.get());

    for (auto _ : state) {
        polygon_floor(target.get(), chords);
        benchmark::ClobberMemory();
    }
    report_figure(state, scene);
}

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
void BM_Frame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unique_ptr<ProgramScene> scene = scene_at_vertex_count(n);
    const long first = scene->frame;
    const UniqueBitmap target = back_buffer();
    clear_bitmap(target.get());
    long chords = 0;
    for (auto _ : state) {
        scene->advance();
        scene->draw(target.get());
        clear_bitmap(target.get());
        benchmark::ClobberMemory();
        chords += chord_count(scene->polygon.vertex_count());
    }
    state.counters["first_frame"] = static_cast<double>(first + 1);
    state.counters["chords"] = benchmark::Counter(static_cast<double>(chords),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["last_n"] = scene->polygon.vertex_count();
}

constexpr int vertex_counts[] = {10, 100, 523, 1000};

void figure_sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("n");
    for (int n : vertex_counts) {
        b->Arg(n);
    }
}

const bool frames_registered = [] {
    const struct {
        int vertex_count;
        int frames;
    } windows[] = {{10, 40}, {100, 40}, {523, 4}, {1000, 2}};
    for (const auto& w : windows) {
        benchmark::RegisterBenchmark("BM_Frame", BM_Frame)
            ->ArgName("n")
            ->Arg(w.vertex_count)
            ->Iterations(w.frames)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_GradientDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GradientFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolygonDraw)->Apply(figure_sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PolygonFloor)->Apply(figure_sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PolygonUpdate)->Apply(figure_sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();
