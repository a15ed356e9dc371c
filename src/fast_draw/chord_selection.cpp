#include "fast_draw/chord_selection.h"

#include "fast_draw/tuning.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// floor() and ceil() of values well within a long's range, without the library's call or the long
// sequence the build's baseline instruction set needs for them.
double floor_of(double x) {
    const auto whole = static_cast<double>(static_cast<long>(x));
    return whole > x ? whole - 1.0 : whole;
}
double ceil_of(double x) {
    const auto whole = static_cast<double>(static_cast<long>(x));
    return whole < x ? whole + 1.0 : whole;
}

// acos(x) within acos_error (Abramowitz and Stegun 4.4.46: sqrt(1 - x) times a polynomial of
// degree 7 on 0 <= x <= 1, within 2e-8; acos(-x) = pi - acos(x)), in some 25 instructions where
// the library's takes about 130.
constexpr double acos_error = 2.5e-8;
double fast_acos(double x) {
    if constexpr (!shortcut::fast_acos) {
        return std::acos(x);
    }
    const double a = std::abs(x);
    const double p =
        1.5707963050 +
        a * (-0.2145988016 +
             a * (0.0889789874 +
                  a * (-0.0501743046 +
                       a * (0.0308918810 +
                            a * (-0.0170881256 + a * (0.0066700901 + a * -0.0012624911))))));
    const double near_zero = std::sqrt(1.0 - a) * p;
    const double result = x < 0.0 ? std::numbers::pi - near_zero : near_zero;
    assert(std::abs(result - std::acos(x)) <= acos_error);
    return result;
}

}  // namespace

long ChordSelection::Runs::chords() const {
    long total = 0;
    for (int r = 0; r < count; ++r) {
        total += run[static_cast<unsigned>(r)].last - run[static_cast<unsigned>(r)].first + 1;
    }
    return total;
}

long ChordSelection::Runs::at(long place) const {
    assert(place >= 0 && place < chords());
    for (int r = 0;; ++r) {
        const Run& each = run[static_cast<unsigned>(r)];
        if (place <= each.last - each.first) {
            return each.first + place;
        }
        place -= each.last - each.first + 1;
    }
}

bool ChordSelection::Runs::holds(long c) const {
    for (int r = 0; r < count; ++r) {
        if (c >= run[static_cast<unsigned>(r)].first && c <= run[static_cast<unsigned>(r)].last) {
            return true;
        }
    }
    return false;
}

ChordSelection::ChordSelection(int vertex_count, int center_x, int center_y, double radius,
                               double angle_step, double rotation)
    : vertex_count_(vertex_count),
      center_x_(center_x),
      center_y_(center_y),
      radius_(radius),
      angle_step_(angle_step),
      rotation_(rotation) {}

double ChordSelection::distance(int step) const {
    return radius_ * std::cos(step * angle_step_ / 2.0);
}

double ChordSelection::pair_normal(int m, long c) const {
    // Chord c's ideal normal points at (c + m / 2) s + rotation, away from the centre where its
    // distance is positive.
    return static_cast<double>(m) * angle_step_ / 2.0 + rotation_ +
           (distance(m) < 0.0 ? std::numbers::pi : 0.0) + static_cast<double>(c) * angle_step_;
}

ChordSelection::Runs ChordSelection::all(int step) const {
    Runs runs;
    const long count = static_cast<long>(vertex_count_) - step;
    if (count > 0 && step >= 0) {
        runs.run[0] = {0, count - 1};
        runs.count = 1;
    }
    return runs;
}

ChordSelection::Disc ChordSelection::disc_around(const PixelRect& rect, double slack) const {
    const double qx = (rect.left + rect.right) / 2.0 - center_x_;
    const double qy = (rect.top + rect.bottom) / 2.0 - center_y_;
    return {std::hypot(qx, qy), std::atan2(qy, qx),
            std::hypot((rect.right - rect.left) / 2.0, (rect.bottom - rect.top) / 2.0) + slack};
}

ChordSelection::Disc ChordSelection::disc_around(double dx, double dy, double distance,
                                                 double slack) {
    return {distance, std::atan2(dy, dx), slack};
}

ChordSelection::Runs ChordSelection::crossing(int step, const PixelRect& rect, double slack) const {
    if (rect.empty()) {
        return {};
    }
    return crossing(step, distance(step), disc_around(rect, slack));
}

ChordSelection::Runs ChordSelection::crossing(int step, double distance, const Disc& disc) const {
    Runs runs;
    const long count = static_cast<long>(vertex_count_) - step;
    if (count <= 0 || step < 0) {
        return runs;
    }
    const double rho = disc.radius;
    const double d = disc.distance;
    // cos(normal - phi) must lie in [low, high].
    const double low = d > 0.0 ? (distance - rho) / d : (std::abs(distance) <= rho ? -2.0 : 2.0);
    const double high = d > 0.0 ? (distance + rho) / d : (std::abs(distance) <= rho ? 2.0 : -2.0);
    if (high < -1.0 || low > 1.0) {
        return runs;
    }
    if (low <= -1.0 && high >= 1.0) {
        return all(step);
    }
    const double phi = disc.angle;
    const double inner = std::acos(std::min(high, 1.0));  // 0 when the arcs meet at phi
    const double outer = std::acos(std::max(low, -1.0));  // pi when they meet opposite it
    struct Arc {
        double from;
        double to;
    };
    Arc arcs[2];
    int arc_count = 0;
    if (inner <= 0.0) {
        arcs[arc_count++] = {phi - outer, phi + outer};
    } else if (outer >= std::numbers::pi) {
        arcs[arc_count++] = {phi + inner, phi + 2.0 * std::numbers::pi - inner};
    } else {
        arcs[arc_count++] = {phi + inner, phi + outer};
        arcs[arc_count++] = {phi - outer, phi - inner};
    }

    // Normal angle to i: (angle - rotation) / s - step / 2; a full turn is `period` chords.
    const double period = 2.0 * std::numbers::pi / angle_step_;
    const auto index_of = [&](double angle) {
        return (angle - rotation_) / angle_step_ - step / 2.0;
    };
    Run found[4];
    int found_count = 0;
    for (int a = 0; a < arc_count; ++a) {
        double from = index_of(arcs[a].from) - tuning::margin_in_chords;
        double to = index_of(arcs[a].to) + tuning::margin_in_chords;
        if (to - from >= period) {
            return all(step);
        }
        // Reduced so that 0 <= from < period: the arc is one run there, and one more a turn back
        // where it reaches past a turn (to >= period). A turn on, from lies past the last chord
        // (count <= period).
        const double turns = std::floor(from / period);
        from -= turns * period;
        to -= turns * period;
        for (const double shift : {-period, 0.0}) {
            const double first = std::max(std::ceil(from + shift), 0.0);
            const double last = std::min(std::floor(to + shift), static_cast<double>(count - 1));
            if (first <= last) {
                found[found_count++] = {static_cast<long>(first), static_cast<long>(last)};
            }
        }
    }
    // At most four: put in order by insertion.
    for (int f = 1; f < found_count; ++f) {
        for (int g = f; g > 0 && found[g].first < found[g - 1].first; --g) {
            std::swap(found[g], found[g - 1]);
        }
    }
    for (int f = 0; f < found_count; ++f) {
        Run& last = runs.run[static_cast<unsigned>(runs.count > 0 ? runs.count - 1 : 0)];
        if (runs.count > 0 && found[f].first <= last.last + 1) {
            last.last = std::max(last.last, found[f].last);
        } else {
            runs.run[static_cast<unsigned>(runs.count++)] = found[f];
        }
    }
    return runs;
}

double ChordSelection::period() const {
    return 2.0 * std::numbers::pi / angle_step_;
}

ChordSelection::NearPoint ChordSelection::near_point(int step, double distance,
                                                     const Disc& point) const {
    NearPoint near;
    const long count = static_cast<long>(vertex_count_) - step;
    const double d = point.distance;
    const double slack = point.radius;
    if (count <= 0 || step < 0 || std::abs(distance) > d + slack) {
        return near;
    }
    const double period = this->period();
    // Chord i's normal points at (i + step / 2) s + rotation: the chord index of a normal.
    const double turned = (point.angle - rotation_) / angle_step_;
    const double base = turned - floor_of(turned / period) * period - step / 2.0;
    const double widest = (std::abs(distance) + slack) / d;
    if (d > slack && widest < 1.0) {
        // cos(normal - phi) within slack / d of distance / d: the normal within
        // (slack / d) / sqrt(1 - widest^2) of phi +- acos(distance / d), the steepest slope of acos
        // there. Widened by the error of fast_acos() and the rounding of what is worked out here,
        // both far below a chord's turn at any vertex count a run reaches in years.
        const double apart = fast_acos(distance / d) / angle_step_;
        const double half = slack / d / std::sqrt(1.0 - widest * widest) / angle_step_ +
                            acos_error / angle_step_ + tuning::margin_near_a_pixel;
        if (2.0 * half >= period) {
            near.run[0] = {0, count - 1};
            near.first_tested[0] = count / 2;
            near.count = 1;
            return near;
        }
        const double last_chord = static_cast<double>(count - 1);
        for (const double centre : {base - apart, base + apart}) {
            // Reduced so that the arc starts within a turn from chord 0: one run there, and one a
            // turn back where it reaches past a turn.
            double first = centre - half;
            double shift = 0.0;
            while (first + shift < 0.0) {
                shift += period;
            }
            while (first + shift >= period) {
                shift -= period;
            }
            for (const double turn : {shift, shift - period}) {
                const double from = std::max(ceil_of(first + turn), 0.0);
                const double to = std::min(floor_of(centre + half + turn), last_chord);
                if (from <= to) {
                    const auto r = static_cast<unsigned>(near.count++);
                    near.run[r] = {static_cast<long>(from), static_cast<long>(to)};
                    near.first_tested[r] = static_cast<long>(
                        std::clamp(floor_of(centre + turn + 0.5), from, to));
                }
            }
        }
        return near;
    }
    // Near the step's circle the two arcs meet: the exact arcs, each tested from the chord whose
    // line passes through the point where there is one.
    const Runs runs = crossing(step, distance, point);
    const bool through = std::abs(distance) <= d && d > 0.0;
    const double apart = through ? fast_acos(distance / d) / angle_step_ : 0.0;
    for (int r = 0; r < runs.count; ++r) {
        const Run run = runs.run[static_cast<unsigned>(r)];
        long first = run.first + (run.last - run.first) / 2;
        for (const double centre : {base - apart, base + apart}) {
            const double reduced = centre - floor_of(centre / period) * period;
            for (const double at : {reduced, reduced - period}) {
                const double nearest = floor_of(at + 0.5);
                if (through && nearest >= static_cast<double>(run.first) &&
                    nearest <= static_cast<double>(run.last)) {
                    first = static_cast<long>(nearest);
                }
            }
        }
        near.run[static_cast<unsigned>(near.count)] = run;
        near.first_tested[static_cast<unsigned>(near.count++)] = first;
    }
    return near;
}

template <class OfStep>
ChordSelection::Runs ChordSelection::pair_of(int m, const StepRange& steps,
                                             const OfStep& of_step) const {
    Runs pair;
    const auto add = [&](const Runs& runs, long first_c) {
        for (int r = 0; r < runs.count; ++r) {
            const Run run = runs.run[static_cast<unsigned>(r)];
            Run& last = pair.run[static_cast<unsigned>(pair.count > 0 ? pair.count - 1 : 0)];
            if (pair.count > 0 && run.first + first_c == last.last + 1) {
                last.last = run.last + first_c;  // across from the one step to the other
            } else {
                pair.run[static_cast<unsigned>(pair.count++)] = {run.first + first_c,
                                                                 run.last + first_c};
            }
        }
    };
    const int partner = vertex_count_ - m;
    if (steps.holds(m)) {
        add(of_step(m), 0);
    }
    if (partner != m && steps.holds(partner)) {
        add(of_step(partner), partner);
    }
    return pair;
}

ChordSelection::Runs ChordSelection::pair_crossing(int m, const StepRange& steps,
                                                   const PixelRect& rect, double slack) const {
    return pair_of(m, steps, [&](int step) { return crossing(step, rect, slack); });
}

ChordSelection::Runs ChordSelection::pair_all(int m, const StepRange& steps) const {
    return pair_of(m, steps, [&](int step) { return all(step); });
}

ChordSelection::StepRange steps_that_can_land(const FigureGeometry& figure,
                                              const std::optional<PixelRect>& clip) {
    const int n = figure.vertex_count;
    const ChordSelection::StepRange every{2, n - 1};
    if (n < 3 || !clip) {
        return every;
    }
    if (clip->empty()) {
        return {2, 1};
    }
    const double left = clip->left;
    const double top = clip->top;
    const double right = clip->right;
    const double bottom = clip->bottom;
    // The ideal chord from vertex i to vertex i + m lies at R |cos(m angle_step / 2)| from the
    // centre, whatever i is: it can paint a pixel of the clip rectangle only if that distance is
    // at most the farthest pixel's distance plus the slack of a chord's path.
    const double dx = std::max(std::abs(left - figure.center_x), std::abs(right - figure.center_x));
    const double dy = std::max(std::abs(top - figure.center_y), std::abs(bottom - figure.center_y));
    const double reach = std::hypot(dx, dy) + ChordSelection::path_slack;
    const double radius = std::abs(figure.radius);
    if (reach >= radius) {
        return every;
    }
    // |cos(theta)| <= reach / radius for theta = m angle_step / 2 in [phi, pi - phi]; theta stays
    // below pi for every step up to n - 1.
    const double phi = std::acos(reach / radius);
    const double half_step = figure.angle_step / 2.0;
    const double first = std::ceil(phi / half_step);
    const double last = std::floor((std::numbers::pi - phi) / half_step);
    return {static_cast<int>(std::max(first, 2.0)),
            static_cast<int>(std::min(last, static_cast<double>(n - 1)))};
}
