#include "raster/line_path.h"

#include <algorithm>
#include <cassert>

namespace line_path {

namespace {

bool within_limit(int value) {
    return value >= -coordinate_limit && value <= coordinate_limit;
}

// Rounded-up quotient of a non-negative numerator and a positive denominator.
Wide ceil_div(Wide numerator, Wide denominator) {
    return (numerator + denominator - 1) / denominator;
}

// The distances from the axis's start, counted in its direction of travel, that lie in
// [low, high].
Steps distances_within(const Axis& axis, int low, int high) {
    return axis.direction > 0 ? Steps{low - axis.start, high - axis.start}
                              : Steps{axis.start - high, axis.start - low};
}

// The steps k of the path at which the longer axis lies in [low, high].
Steps major_steps(const Axis& major, int low, int high) {
    const Steps within = distances_within(major, low, high);
    return {std::max<Wide>(within.first, 0), std::min(within.last, major.extent)};
}

// The steps k of a path of `length` steps at which the shorter axis lies in [low, high]. At step k
// it is offset from its start by (2 * rise * k + length) / (2 * length), rounded down; the offset
// never decreases, so the steps are one run.
Steps minor_steps(const Axis& minor, Wide length, int low, int high) {
    const Steps offsets = distances_within(minor, low, high);
    const Wide rise = minor.extent;
    if (rise == 0) {
        return offsets.first <= 0 && offsets.last >= 0 ? Steps{0, length} : Steps{0, -1};
    }
    // offset(k) >= t  <=>  2 * rise * k >= 2 * length * t - length
    const Wide first =
        offsets.first <= 0 ? 0 : ceil_div(2 * length * offsets.first - length, 2 * rise);
    // offset(k) <= t  <=>  2 * rise * k < 2 * length * t + length
    const Wide last = offsets.last >= rise ? length
                      : offsets.last < 0   ? -1
                                           : ceil_div(2 * length * offsets.last + length, 2 * rise) - 1;
    return {first, last};
}

}  // namespace

bool within_limit(int x1, int y1, int x2, int y2) {
    return within_limit(x1) && within_limit(y1) && within_limit(x2) && within_limit(y2);
}

Path clipped_path(int x1, int y1, int x2, int y2, const PixelRect& rect) {
    // Only the bounding box: the steps worked out below are exact, and most segments a draw hands
    // here land, so a test of the line's sides would rarely save its cost.
    if (std::max(x1, x2) < rect.left || std::min(x1, x2) > rect.right ||
        std::max(y1, y2) < rect.top || std::min(y1, y2) > rect.bottom) {
        return {Axis(0, 0), Axis(0, 0), true, Steps{0, -1}};
    }
    const Axis x(x1, x2);
    const Axis y(y1, y2);
    const bool x_major = x.extent >= y.extent;
    Path path{x_major ? x : y, x_major ? y : x, x_major, Steps{0, -1}};
    path.steps = steps_within(path, rect);
    return path;
}

bool passes_through(int x1, int y1, int x2, int y2, int x, int y) {
    assert(within_limit(x1, y1, x2, y2));
    const Axis ax(x1, x2);
    const Axis ay(y1, y2);
    const bool x_major = ax.extent >= ay.extent;
    const Axis& major = x_major ? ax : ay;
    const Axis& minor = x_major ? ay : ax;
    // The one step at which the longer axis is at the pixel, and where the shorter one is then.
    const Wide k = (Wide{x_major ? x : y} - major.start) * major.direction;
    if (k < 0 || k > major.extent) {
        return false;
    }
    const Wide offset = major.extent == 0 ? 0
                                          : (2 * minor.extent * k + major.extent) /
                                                (2 * major.extent);
    return minor.start + minor.direction * offset == (x_major ? y : x);
}

Steps steps_within(const Path& path, const PixelRect& rect) {
    const Axis& major = path.major;
    const Axis& minor = path.minor;
    // Each axis moves one way only: the steps in the rectangle are those in both axes' ranges.
    const Steps along = path.x_major ? major_steps(major, rect.left, rect.right)
                                     : major_steps(major, rect.top, rect.bottom);
    if (along.empty()) {
        return along;
    }
    const Steps across = path.x_major ? minor_steps(minor, major.extent, rect.top, rect.bottom)
                                      : minor_steps(minor, major.extent, rect.left, rect.right);
    return {std::max(along.first, across.first), std::min(along.last, across.last)};
}

Position position_at(const Path& path, Wide k) {
    const Axis& major = path.major;
    const Axis& minor = path.minor;
    Position at{major.start + major.direction * k, minor.start, 0};
    if (minor.extent != 0) {
        const Wide numerator = 2 * minor.extent * k + major.extent;
        at.across += minor.direction * (numerator / (2 * major.extent));
        at.remainder = numerator % (2 * major.extent);
    }
    return at;
}

Jump jump_of(const Path& path, Wide steps) {
    if (path.minor.extent == 0) {
        return {0, 0};
    }
    const Wide rise = 2 * path.minor.extent * steps;
    return {rise / (2 * path.major.extent), rise % (2 * path.major.extent)};
}

Runs runs_of(const Path& path, Steps steps) {
    const Wide length = path.major.extent;
    const Wide rise = path.minor.extent;  // diagonal moves in the whole path
    const Wide flat = length - rise;      // straight moves in the whole path
    const Position at = position_at(path, steps.first);
    const Position end = position_at(path, steps.last);
    // How far the shorter axis moves between the first step and the last, and the longer.
    const Wide across = (end.across - at.across) * path.minor.direction;
    const Wide moves = steps.last - steps.first;
    Runs runs{at, rise > flat, steps.count(), 1, steps.count(), steps.count(), 0, 0, 0, 0};
    if (rise == 0 || flat == 0) {
        // One run: a straight path (or a single pixel), or the exact diagonal.
        return runs;
    }
    // The remainder r of a step (in [0, 2L)) decides the next move: diagonal when r + 2a >= 2L.
    const Wide r = at.remainder;
    const Wide twice_length = 2 * length;
    if (!runs.diagonal) {
        // Straight moves while r + 2a k < 2L: the run ends at the first k >= 1 where that fails.
        const Wide twice_rise = 2 * rise;
        runs.count = across + 1;
        runs.first_length = ceil_div(twice_length - r, twice_rise);
        // The last run starts where the shorter axis reaches its offset t from the path's start
        // (offset(k) >= t from k = ceil((2Lt - L) / 2a) on, as in minor_steps()).
        const Wide t = (end.across - path.minor.start) * path.minor.direction;
        runs.last_length = steps.last - ceil_div(twice_length * t - length, twice_rise) + 1;
        // From then on a run starts at r in [0, 2a), and is q long, or q + 1 when r < s, for
        // 2L = 2a q + s; the next starts at r - s, or that plus 2a. The error term is r - s.
        const Wide s = twice_length % twice_rise;
        runs.base = twice_length / twice_rise;
        runs.error = r + twice_rise * runs.first_length - twice_length - s;
        runs.longer_by = twice_rise - s;
        runs.shorter_by = s;
    } else {
        // Diagonal moves while r >= 2b (b = L - a), each taking 2b off: floor(r / 2b) of them.
        const Wide twice_flat = 2 * flat;
        runs.count = moves - across + 1;
        runs.first_length = r / twice_flat + 1;
        // The last run starts after the path's u-th straight move, u = k - offset(k) at the last
        // step k. Straight moves up to step k number ceil((2bk - L) / 2L), which reaches u from
        // k = floor((2Lu - L) / 2b) + 1 on.
        const Wide u = (steps.last - (end.across - path.minor.start) * path.minor.direction);
        runs.last_length = steps.last - ((twice_length * u - length) / twice_flat + 1) + 1;
        // The straight move after a run brings r to 2a + p, p = r mod 2b in [0, 2b); the run from
        // there is Q + 1 long, or Q + 2 when p >= 2b - S, for 2a = 2b Q + S; the next p is p + S,
        // less 2b when it was longer. The error term is 2b - S - 1 - p.
        const Wide big_s = 2 * rise % twice_flat;
        runs.base = 2 * rise / twice_flat + 1;
        runs.error = twice_flat - big_s - 1 - r % twice_flat;
        runs.longer_by = twice_flat - big_s;
        runs.shorter_by = big_s;
    }
    if (runs.count == 1) {
        // Steps within one run: it is all there is, whatever the run's ends beyond them.
        runs.first_length = runs.pixels;
        runs.last_length = runs.pixels;
    }
    return runs;
}

}  // namespace line_path
