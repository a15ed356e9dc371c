#include "scene/pulsing_polygon.h"

#include "scene/chord_pen.h"
#include "scene/chord_selection.h"
#include "scene/spread_order.h"

#include <allegro.h>

#include <algorithm>
#include <array>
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

// The ideal chord from vertex i to vertex i + m lies at R |cos(m angle_step / 2)| from the centre,
// whatever i is. Each vertex is that ideal point truncated, less than sqrt(2) away, so every point
// of the drawn segment lies less than sqrt(2) from the ideal chord, and the library's path strays
// at most half a pixel from the segment: every pixel a chord paints lies within sqrt(2) + 1/2 of
// its ideal line. One more pixel covers the rounding of the vertices' angles, cosines and sines
// and of the bounds drawn from this (all far below a pixel for any radius a run reaches).
constexpr double path_slack = std::numbers::sqrt2 + 0.5 + 1.0;
// Up to this many vertices a draw works them all out at once.
constexpr int vertices_worth_filling = 8192;
// The chords offered for what is left to paint allow one pixel more.
constexpr double selection_slack = path_slack + 1.0;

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

PulsingPolygon::Vertex PulsingPolygon::vertex_at(int i) const {
    const double radius = radius_;
    const double angle = static_cast<double>(i) * angle_step_ + rotation_;
    return {static_cast<int>(center_x_ + std::cos(angle) * radius),
            static_cast<int>(center_y_ + std::sin(angle) * radius)};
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
    for (int i = 0; i < vertex_count_; ++i) {
        const Vertex v = vertex_at(i);
        vertex_x_[i] = v.x;
        vertex_y_[i] = v.y;
    }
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

PulsingPolygon::DrawCounts PulsingPolygon::draw_counting(BITMAP* target) const {
    // makecol's result depends only on the colour depth and, at 8 bits, the palette (or its
    // rgb_map), none of which a draw changes: one call gives what every chord's own call would.
    // All chords share that colour, so the order they are painted in changes no pixel.
    ChordPen pen(target, makecol(255, 255, 255));
    // With an odd vertex count no chord passes through the centre: the chords nearest a diameter
    // leave a hole there, tens of pixels across late in a run, and barely touch its rim. The pen
    // only looks there to decide when to mark what is left to paint, which changes no pixel, so
    // the disc errs wide: a look that never saw the rim painted would never let the pen mark.
    pen.expect_unpainted_disc(center_x_, center_y_, nearest_chord_distance() + path_slack);
    // A draw visits some thousands of chords: up to about twice as many vertices, it costs less
    // to work out every vertex once than two for every chord.
    if (vertex_count_ <= vertices_worth_filling) {
        fill_vertices();
    }
    const Spans spans = spans_that_can_land(target);
    const ChordSelection chords(vertex_count_, center_x_, center_y_, radius_, angle_step_,
                                rotation_);
    const bool clipped = get_clip_state(target) != 0;
    // From the chords nearest a diameter outward, a pair of spans at a time: spans m and n - m lie
    // at the same distance from the centre and hold between them every turn of it. Of each pair,
    // the chords that can cross what is left to paint, spread over every direction (draw_pair).
    // The chords nearest the centre cross the whole target, which then fills first; the draw
    // ends once the pen has nothing left to paint.
    for (int apart = vertex_count_ % 2;; apart += 2) {
        const int m = (vertex_count_ - apart) / 2;
        if ((m < spans.first && vertex_count_ - m > spans.last) || pen.done()) {
            break;
        }
        draw_pair(pen, chords, m, spans, clipped);
    }
    return pen.counts();
}

namespace {

// The chords of spans m and n - m, numbered around the circle they are tangent to: chord c joins
// vertex c to vertex c + m for c < n - m, and vertex c - (n - m) to vertex c from there on (a chord
// of span n - m, from its lower vertex as every chord is drawn). So numbered, their normals turn
// by one step from each chord to the next all the way round. Held as the runs of c that a
// selection keeps, in increasing order.
class PairChords {
public:
    void add(const ChordSelection::Runs& runs, long first_c) {
        for (int r = 0; r < runs.count; ++r) {
            const ChordSelection::Run run = runs.run[static_cast<unsigned>(r)];
            runs_[static_cast<unsigned>(count_++)] = {run.first + first_c, run.last + first_c};
            total_ += run.last - run.first + 1;
        }
    }
    long total() const { return total_; }
    // The chord at this place of the runs, counted from the first.
    long at(long place) const {
        for (int r = 0;; ++r) {
            const ChordSelection::Run run = runs_[static_cast<unsigned>(r)];
            if (place <= run.last - run.first) {
                return run.first + place;
            }
            place -= run.last - run.first + 1;
        }
    }
    bool operator==(const PairChords& other) const {
        return count_ == other.count_ &&
               std::equal(runs_.begin(), runs_.begin() + count_, other.runs_.begin(),
                          [](const ChordSelection::Run& a, const ChordSelection::Run& b) {
                              return a.first == b.first && a.last == b.last;
                          });
    }

private:
    std::array<ChordSelection::Run, 12> runs_{};
    int count_ = 0;
    long total_ = 0;
};

}  // namespace

void PulsingPolygon::draw_pair(ChordPen& pen, const ChordSelection& chords, int m,
                               const Spans& spans, bool clipped) const {
    const int partner = vertex_count_ - m;
    // Of the pair's chords, those that can cross what is left to paint.
    const auto selected = [&] {
        const PixelRect left = pen.region_to_paint();
        const auto of_span = [&](int span) {
            return clipped ? chords.crossing(span, left, selection_slack) : chords.all(span);
        };
        PairChords pair;
        if (m >= spans.first && m <= spans.last) {
            pair.add(of_span(m), 0);
        }
        if (partner != m && partner >= spans.first && partner <= spans.last) {
            pair.add(of_span(partner), partner);
        }
        return pair;
    };

    PairChords pair = selected();
    SpreadOrder order(pair.total());
    bool marked = pen.marked();
    while (order.any_left() && !pen.done()) {
        const long c = pair.at(order.next());
        const int from = static_cast<int>(c < partner ? c : c - partner);
        const int to = static_cast<int>(c < partner ? c + m : c);
        if (vertices_stale_) {
            const Vertex a = vertex_at(from);
            const Vertex b = vertex_at(to);
            pen.line(a.x, a.y, b.x, b.y);
        } else {
            pen.line(vertex_x_[from], vertex_y_[from], vertex_x_[to], vertex_y_[to]);
        }
        if (pen.marked() != marked) {
            // It marks once a draw. What is left to paint may now lie in a few tiles, and the
            // chords that cannot cross them go; where it does not, the visit goes on where it was.
            marked = true;
            const PairChords left = selected();
            if (left.total() > vertex_count_ / 2) {
                // What is left lies all round the centre, the rim of an odd figure's hole, which
                // every chord of the pair touches and none fills: each will be walked, and most
                // vertices read twice, best one after another.
                fill_vertices();
                pair = left;
                order = SpreadOrder(pair.total(), SpreadOrder::in_sequence);
            } else if (!(left == pair)) {
                pair = left;
                order = SpreadOrder(pair.total());
            }
        }
    }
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
    // A chord can paint a pixel of the clip rectangle only if its ideal distance from the centre
    // is at most the farthest pixel's distance plus path_slack.
    const double dx = std::max(std::abs(left - center_x_), std::abs(right - center_x_));
    const double dy = std::max(std::abs(top - center_y_), std::abs(bottom - center_y_));
    const double reach = std::hypot(dx, dy) + path_slack;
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

double PulsingPolygon::nearest_chord_distance() const {
    // |cos(m angle_step / 2)| is least for the spans nearest n / 2.
    const double radius = std::abs(static_cast<double>(radius_));
    const double half_step = static_cast<double>(angle_step_) / 2.0;
    double nearest = radius;
    for (int span = vertex_count_ / 2; span <= (vertex_count_ + 1) / 2; ++span) {
        if (span >= 2 && span <= vertex_count_ - 1) {
            nearest = std::min(nearest, radius * std::abs(std::cos(span * half_step)));
        }
    }
    return nearest;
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
