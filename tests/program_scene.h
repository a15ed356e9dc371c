#pragma once

#include "app/stopwatch.h"
#include "scene/gradient_background.h"
#include "scene/pulsing_polygon.h"

#include <allegro.h>

#include <memory>

// The scene exactly as the program builds it once its graphics mode is set, so that measurements
// and expected frames see the figures of a real run. The arguments mirror src/app/main.cpp.
struct ProgramScene {
    GradientBackground background;
    Stopwatch stopwatch;
    PulsingPolygon polygon{SCREEN_W / 2, SCREEN_H / 2, 100,
                           static_cast<int>(SCREEN_H * 0.4), 10};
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
// figure's initial 10). The figure gains one vertex at a time, so every count from 10 on is met.
inline std::unique_ptr<ProgramScene> scene_at_vertex_count(int vertex_count) {
    auto scene = std::make_unique<ProgramScene>();
    do {
        scene->advance();
    } while (scene->polygon.vertex_count() < vertex_count);
    return scene;
}

// (n - 1)(n - 2) / 2: the chords of a figure of n vertices.
inline long chord_count(int vertex_count) {
    const long n = vertex_count;
    return n < 3 ? 0 : (n - 1) * (n - 2) / 2;
}
