#pragma once

#include "app/program_figure.h"
#include "app/stopwatch.h"
#include "gradient/gradient_background.h"
#include "figure/pulsing_polygon.h"

#include <allegro.h>

#include <memory>
#include <string>
#include <utility>

// Advances a run (anything with advance() and a polygon) to the bottom or the top of the pulse in
// which its figure first has n vertices: the bottom is the first frame with n vertices, the radius
// below its lower bound; the top the frame in which that pulse turns, the largest radius of the
// cycle.
template <class Run>
void advance_to_pulse(Run& run, int n, bool top) {
    while (run.polygon.vertex_count() < n) {
        run.advance();
    }
    if (top) {
        do {
            run.advance();
        } while (run.polygon.pulse_direction() != -1);
    }
}

// Where a frame lies in its pulse: the bottom, the first frame with a vertex count (the radius
// below its lower bound), or the top, the frame in which the pulse turns (its largest radius).
enum class PulseEnd { bottom, top };

// Advances a run (anything with advance(), a polygon and a frame count) frame by frame, handing
// visit(end) every bottom and every top of a pulse from its first frame on (frame 1 counts as a
// bottom), until visit returns false. Early on the figure can gain a vertex on several frames
// running: each is a bottom.
template <class Run, class Visit>
void walk_pulse_ends(Run& run, Visit visit) {
    for (;;) {
        const bool first = run.frame == 0;
        const int count_before = run.polygon.vertex_count();
        const int direction_before = run.polygon.pulse_direction();
        run.advance();
        const bool bottom = first || run.polygon.vertex_count() != count_before;
        const bool top = run.polygon.pulse_direction() == -1 && direction_before != -1;
        if ((bottom || top) && !visit(bottom ? PulseEnd::bottom : PulseEnd::top)) {
            return;
        }
    }
}

// The scene exactly as the program builds it once its graphics mode is set, so that measurements
// and expected frames see the figures of a real run.
struct ProgramScene {
    GradientBackground background;
    Stopwatch stopwatch;
    PulsingPolygon polygon = program_figure(SCREEN_W, SCREEN_H);
    long frame = 0;  // frames advanced so far

    ProgramScene() { stopwatch.start(); }

    // The state-changing half of a frame, in the program's order.
    void advance() {
        stopwatch.sample();
        background.update();
        polygon.update();
        ++frame;
    }

    void advance_to(long target_frame) {
        while (frame < target_frame) {
            advance();
        }
    }

    // The drawing half of a frame, without the blit and the rest.
    void draw(BITMAP* back_buffer) const {
        background.draw(back_buffer);
        polygon.draw(back_buffer);
    }

    // The same frame through the plain library calls, one per pixel and one per chord.
    void draw_with_library(BITMAP* back_buffer) const {
        background.draw_with_library(back_buffer);
        polygon.draw_with_library(back_buffer);
    }
};

// A run advanced to its first frame whose figure has `vertex_count` vertices (frame 1 for the
// figure's initial 10), or the top of that pulse. The figure gains one vertex at a time, so every
// count from 10 on is met.
inline std::unique_ptr<ProgramScene> scene_at_vertex_count(int vertex_count, bool top = false) {
    auto scene = std::make_unique<ProgramScene>();
    scene->advance();
    advance_to_pulse(*scene, vertex_count, top);
    return scene;
}

// The program's figure alone, as the program makes it at 640 x 480, advanced frame by frame with
// the frame count kept: for tests and tools that need no screen.
struct ProgramRun {
    static constexpr int width = 640;
    static constexpr int height = 480;

    PulsingPolygon polygon = program_figure(width, height);
    long frame = 0;  // frames advanced so far

    void advance() {
        polygon.update();
        ++frame;
    }
    // See advance_to_pulse().
    void advance_to(int n, bool top) { advance_to_pulse(*this, n, top); }
    std::string where() const {
        return "frame " + std::to_string(frame) + " (" + std::to_string(polygon.vertex_count()) +
               " vertices, radius " + std::to_string(polygon.radius()) + ")";
    }
};

// A figure a test case is named by: one of the program's run, or one built for the test.
struct NamedFigure {
    std::string name;
    std::shared_ptr<PulsingPolygon> polygon;
};

// The program's figure at the bottom or the top of its pulse with n vertices.
inline NamedFigure program_figure_at(int n, bool top) {
    const auto run = std::make_shared<ProgramRun>();
    run->advance_to(n, top);
    return {std::to_string(n) + " vertices at the " + (top ? "top" : "bottom"),
            std::shared_ptr<PulsingPolygon>(run, &run->polygon)};
}

// A figure of n vertices round (center_x, center_y), turned by `frames` updates; its upper bound
// out of reach, so that its radius keeps growing from `radius` and it keeps its n vertices.
inline NamedFigure figure_turned(const std::string& name, int center_x, int center_y, int radius,
                                 int n, int frames) {
    auto polygon = std::make_shared<PulsingPolygon>(center_x, center_y, radius, 1 << 30, n);
    for (int f = 0; f < frames; ++f) {
        polygon->update();
    }
    return {name, std::move(polygon)};
}

// (n - 1)(n - 2) / 2: the chords of a figure of n vertices.
inline long chord_count(int vertex_count) {
    const long n = vertex_count;
    return n < 3 ? 0 : (n - 1) * (n - 2) / 2;
}
