#include "figure/pulsing_polygon.h"

#include "fast_draw/fast_draw.h"
#include "figure/polygon_vertices.h"

#include <allegro.h>


namespace {

// The nearest float to 2π lies slightly above it, which is why vertex n/2 of an even polygon
// lands a hair past π and its y truncates one pixel up.
constexpr float two_pi = 6.2831855f;
constexpr float rotation_per_frame = 0.33f;
constexpr float speed_gain_per_growth = 0.33f;
constexpr int max_radius_gain_per_growth = 14;
constexpr int min_radius_gain_per_growth = 7;

}  // namespace

PulsingPolygon::PulsingPolygon(int center_x, int center_y, int radius, int max_radius,
                               int vertex_count)
    : vertex_count_(vertex_count),
      vertex_x_(new int[vertex_count]),
      vertex_y_(new int[vertex_count]),
      radius_(static_cast<float>(radius)),
      center_x_(center_x),
      center_y_(center_y),
      angle_step_(two_pi / static_cast<float>(vertex_count)),
      max_radius_(max_radius) {
    compute_vertices();
}

void PulsingPolygon::compute_vertices() {
    vertices_stale_ = true;
    fill_vertices();
}

void PulsingPolygon::fill_vertices() const {
    if (!vertices_stale_) {
        return;
    }
    // The pointers are const here, not what they point at: the arrays are the figure's cache.
    compute_polygon_vertices(vertex_count_, center_x_, center_y_, radius_, angle_step_, rotation_,
                             vertex_x_.get(), vertex_y_.get());
    vertices_stale_ = false;
}

void PulsingPolygon::update() {
    rotation_ = rotation_ + rotation_per_frame;

    // The upper test must see the unrounded sum and the lower test the stored float: near a
    // bound the two can fall on different sides of it.
    const double sum = static_cast<double>(radius_) +
                       static_cast<double>(pulse_direction_) * static_cast<double>(pulse_speed_);
    radius_ = static_cast<float>(sum);

    if (sum > max_radius_) {
        pulse_direction_ = -1;
    } else if (radius_ < static_cast<float>(min_radius_)) {
        add_vertices(1);
        pulse_direction_ = 1;
        max_radius_ += max_radius_gain_per_growth;
        min_radius_ += min_radius_gain_per_growth;
        pulse_speed_ = pulse_speed_ + speed_gain_per_growth;
    }

    vertices_stale_ = true;
}

void PulsingPolygon::add_vertices(int n) {
    const int count = vertex_count_ + n;
    // Both arrays are allocated before anything changes, so a failed allocation leaves the
    // object exactly as it was (and each old array is released once, by the move below).
    std::unique_ptr<int[]> xs(new int[count]);
    std::unique_ptr<int[]> ys(new int[count]);
    vertex_count_ = count;
    vertex_x_ = std::move(xs);
    vertex_y_ = std::move(ys);
    angle_step_ = two_pi / static_cast<float>(count);
    vertices_stale_ = true;
}

FigureGeometry PulsingPolygon::geometry() const {
    fill_vertices();
    return {vertex_count_, center_x_, center_y_, radius_, angle_step_, rotation_, vertex_x_.get(),
            vertex_y_.get()};
}

void PulsingPolygon::draw(BITMAP* target) const {
    draw_counting(target);
}

DrawCounts PulsingPolygon::draw_counting(BITMAP* target) const {
    return draw_figure(geometry(), target);
}

void PulsingPolygon::draw_with_library(BITMAP* target) const {
    fill_vertices();
    for (int i = 0; i < vertex_count_; ++i) {
        for (int j = i + 2; j < vertex_count_; ++j) {
            line(target, vertex_x_[i], vertex_y_[i], vertex_x_[j], vertex_y_[j],
                 makecol(255, 255, 255));
        }
    }
}
