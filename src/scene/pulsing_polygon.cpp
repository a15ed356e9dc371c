#include "scene/pulsing_polygon.h"

#include "scene/chord_pen.h"

#include <allegro.h>

#include <cmath>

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
    const double radius = radius_;
    for (int i = 0; i < vertex_count_; ++i) {
        const double angle = static_cast<double>(i) * angle_step_ + rotation_;
        vertex_x_[i] = static_cast<int>(center_x_ + std::cos(angle) * radius);
        vertex_y_[i] = static_cast<int>(center_y_ + std::sin(angle) * radius);
    }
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

    compute_vertices();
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
}

void PulsingPolygon::draw(BITMAP* target) const {
    // makecol's result depends only on the colour depth and, at 8 bits, the palette (or its
    // rgb_map), none of which a draw changes: one call gives what every chord's own call would.
    const ChordPen pen(target, makecol(255, 255, 255));
    for (int i = 0; i < vertex_count_; ++i) {
        for (int j = i + 2; j < vertex_count_; ++j) {
            pen.line(vertex_x_[i], vertex_y_[i], vertex_x_[j], vertex_y_[j]);
        }
    }
}

void PulsingPolygon::draw_with_library(BITMAP* target) const {
    for (int i = 0; i < vertex_count_; ++i) {
        for (int j = i + 2; j < vertex_count_; ++j) {
            line(target, vertex_x_[i], vertex_y_[i], vertex_x_[j], vertex_y_[j],
                 makecol(255, 255, 255));
        }
    }
}
