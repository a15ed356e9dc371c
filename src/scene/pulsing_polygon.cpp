#include "scene/pulsing_polygon.h"

#include "scene/polygon_vertices.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <numbers>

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

void PulsingPolygon::draw(BITMAP* target) const {
    draw_counting(target);
}

DrawCounts PulsingPolygon::draw_counting(BITMAP* target) const {
    return FigureDraw(*this, target).run();
}

PulsingPolygon::Spans PulsingPolygon::spans_that_can_land(BITMAP* target) const {
    const Spans every{2, vertex_count_ - 1};
    if (vertex_count_ < 3 || get_clip_state(target) == 0) {
        return every;
    }
    const double left = target->cl;
    const double top = target->ct;
    const double right = target->cr - 1;
    const double bottom = target->cb - 1;
    if (right < left || bottom < top) {
        return {2, 1};
    }
    // The ideal chord from vertex i to vertex i + m lies at R |cos(m angle_step / 2)| from the
    // centre, whatever i is: it can paint a pixel of the clip rectangle only if that distance is
    // at most the farthest pixel's distance plus the slack of a chord's path.
    const double dx = std::max(std::abs(left - center_x_), std::abs(right - center_x_));
    const double dy = std::max(std::abs(top - center_y_), std::abs(bottom - center_y_));
    const double reach = std::hypot(dx, dy) + ChordSelection::path_slack;
    const double radius = std::abs(static_cast<double>(radius_));
    if (reach >= radius) {
        return every;
    }
    // |cos(theta)| <= reach / radius for theta = m angle_step / 2 in [phi, pi - phi]; theta stays
    // below pi for every span up to n - 1.
    const double phi = std::acos(reach / radius);
    const double half_step = static_cast<double>(angle_step_) / 2.0;
    const double first = std::ceil(phi / half_step);
    const double last = std::floor((std::numbers::pi - phi) / half_step);
    return {static_cast<int>(std::max(first, 2.0)),
            static_cast<int>(std::min(last, static_cast<double>(vertex_count_ - 1)))};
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
