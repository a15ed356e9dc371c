#pragma once

#include <memory>

#include "scene/chord_pen.h"

struct BITMAP;
class ChordSelection;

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
    // Chords (i, i + m) for every span m from first to last, inclusive.
    struct Spans {
        int first;
        int last;
    };

    // What one draw did, for tests and benchmarks that bound a frame's work: what its pen did.
    using DrawCounts = ChordPen::Counts;

    PulsingPolygon(int center_x, int center_y, int radius, int max_radius, int vertex_count);

    PulsingPolygon(const PulsingPolygon&) = delete;
    PulsingPolygon& operator=(const PulsingPolygon&) = delete;

    // Advances the figure by one frame. Its vertices are worked out when they are read: a draw
    // reads only those of the chords it visits.
    void update();
    // Paints the (n - 1)(n - 2) / 2 white chords, clipped to the target's clip rectangle, through
    // a ChordPen: of each span that can reach the rectangle only the chords that can cross what
    // is left to paint, in an order that spreads their directions, until nothing is left.
    void draw(BITMAP* target) const;
    // The same draw, telling what it did.
    DrawCounts draw_counting(BITMAP* target) const;
    // The spans of the chords that can paint a pixel of the target's clip rectangle (all of them
    // when clipping is off); an empty range when none can.
    Spans spans_that_can_land(BITMAP* target) const;
    // The same chords, one library `line` and one `makecol` each: the reference that draw()
    // must match pixel for pixel.
    void draw_with_library(BITMAP* target) const;
    // Grows the vertex arrays by n entries without computing them: they are worked out when next
    // read (compute_vertices() works them all out now).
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
    float radius() const { return radius_; }
    int center_x() const { return center_x_; }
    int center_y() const { return center_y_; }
    float angle_step() const { return angle_step_; }
    float rotation() const { return rotation_; }
    int max_radius() const { return max_radius_; }
    int min_radius() const { return min_radius_; }
    float pulse_speed() const { return pulse_speed_; }
    int pulse_direction() const { return pulse_direction_; }

private:
    struct Vertex {
        int x;
        int y;
    };
    // Vertex i of the current figure, computed afresh.
    Vertex vertex_at(int i) const;
    // Brings the arrays up to date, if an update has moved the figure since they were filled.
    void fill_vertices() const;
    // Offers the pen the chords of spans m and n - m that can still paint.
    void draw_pair(ChordPen& pen, const ChordSelection& chords, int m, const Spans& spans,
                   bool clipped) const;
    // The ideal distance from the centre of the chords that pass nearest it.
    double nearest_chord_distance() const;

    int vertex_count_;
    std::unique_ptr<int[]> vertex_x_;
    std::unique_ptr<int[]> vertex_y_;
    // The arrays are a cache, filled the first time they are read after an update.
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
