#pragma once

#include <memory>

#include "fast_draw/draw_counts.h"
#include "fast_draw/figure_geometry.h"

struct BITMAP;

// A regular polygon drawn as white chords (every vertex joined to every vertex at least two
// places further on) that turns every frame and pulses between a lower and an upper radius.
// Each time the radius falls below the lower bound the figure gains a vertex, both bounds rise
// and the pulse quickens, so it grows denser and larger for as long as it runs.
//
// The arithmetic is deliberately mixed-precision: fields are floats, sums and products are
// formed in double and truncated toward zero. Every pixel of the animation depends on that, so
// the build must not contract `a + b * c` into a fused multiply-add.
class PulsingPolygon {
public:
    PulsingPolygon(int center_x, int center_y, int radius, int max_radius, int vertex_count);

    PulsingPolygon(const PulsingPolygon&) = delete;
    PulsingPolygon& operator=(const PulsingPolygon&) = delete;

    // Advances the figure by one frame. Its vertices are worked out when next read.
    void update();
    // Paints the (n - 1)(n - 2) / 2 white chords, clipped to the target's clip rectangle, exactly
    // as draw_with_library() does, but only those that can still change a pixel (draw_figure()).
    void draw(BITMAP* target) const;
    // The same draw, telling what it did.
    DrawCounts draw_counting(BITMAP* target) const;
    // The same chords, one library `line` and one `makecol` each: the reference that draw()
    // must match pixel for pixel.
    void draw_with_library(BITMAP* target) const;
    // Grows the vertex arrays by n entries without computing them: they are worked out when next
    // read.
    void add_vertices(int n);
    void compute_vertices();

    int vertex_count() const { return vertex_count_; }
    int vertex_x(int i) const {
        fill_vertices();
        return vertex_x_[i];
    }
    int vertex_y(int i) const {
        fill_vertices();
        return vertex_y_[i];
    }
    // Every vertex at once.
    struct Vertices {
        const int* x;
        const int* y;
    };
    Vertices vertices() const {
        fill_vertices();
        return {vertex_x_.get(), vertex_y_.get()};
    }
    float radius() const { return radius_; }
    int center_x() const { return center_x_; }
    int center_y() const { return center_y_; }
    float angle_step() const { return angle_step_; }
    float rotation() const { return rotation_; }
    int max_radius() const { return max_radius_; }
    int min_radius() const { return min_radius_; }
    float pulse_speed() const { return pulse_speed_; }
    int pulse_direction() const { return pulse_direction_; }
    // The figure as the fast draw reads it, its vertices worked out.
    FigureGeometry geometry() const;

private:
    // The one vertex policy: the arrays are a cache, filled whole the first time any vertex is
    // read after an update has moved the figure.
    void fill_vertices() const;

    int vertex_count_;
    std::unique_ptr<int[]> vertex_x_;
    std::unique_ptr<int[]> vertex_y_;
    // Set by an update, cleared by fill_vertices().
    mutable bool vertices_stale_ = false;
    float radius_;
    int center_x_;
    int center_y_;
    float angle_step_;
    float rotation_ = 0.0f;
    int max_radius_;
    int min_radius_ = 25;
    float pulse_speed_ = 8.0f;
    int pulse_direction_ = 1;
};
