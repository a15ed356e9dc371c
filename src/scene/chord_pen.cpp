#include "scene/chord_pen.h"

#include "scene/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>

namespace {

using Wide = std::int64_t;

// The library keeps a line's error term in an int, doubled: past 2^30 steps it overflows and the
// path bends away from the segment, and a span of 2^31 or more draws nothing at all. Segments with
// every coordinate within ±2^28 (at most 2^29 steps) are well inside the exact range; the rest go
// to the library as they are.
constexpr int coordinate_limit = 1 << 28;

bool within_limit(int value) {
    return value >= -coordinate_limit && value <= coordinate_limit;
}

// Rounded-up quotient of a non-negative numerator and a positive denominator.
Wide ceil_div(Wide numerator, Wide denominator) {
    return (numerator + denominator - 1) / denominator;
}

// A run of steps along the path, inclusive.
struct Steps {
    Wide first;
    Wide last;
};

// One axis of a segment: where it starts, which way it goes, and how far.
struct Axis {
    Axis(int from, int to)
        : start(from), direction(to < from ? -1 : 1), extent(to < from ? Wide{from} - to
                                                                         : Wide{to} - from) {}

    // The distances from the start, counted in the direction of travel, that lie in
    // [low, high].
    Steps distances_within(int low, int high) const {
        return direction > 0 ? Steps{low - start, high - start} : Steps{start - high, start - low};
    }

    Wide start;
    int direction;
    Wide extent;
};

// The steps k of the path at which the longer axis lies in [low, high].
Steps major_steps(const Axis& major, int low, int high) {
    const Steps within = major.distances_within(low, high);
    return {std::max<Wide>(within.first, 0), std::min(within.last, major.extent)};
}

// The steps k of a path of `length` steps at which the shorter axis lies in [low, high]. At step k
// it is offset from its start by (2 * rise * k + length) / (2 * length), rounded down; the offset
// never decreases, so the steps are one run.
Steps minor_steps(const Axis& minor, Wide length, int low, int high) {
    const Steps offsets = minor.distances_within(low, high);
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

// Whether every corner of the rectangle lies strictly on one side of the line through the
// segment.
bool line_misses(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom) {
    const Wide dx = Wide{x2} - x1;
    const Wide dy = Wide{y2} - y1;
    const auto side = [&](int x, int y) { return dx * (Wide{y} - y1) - dy * (Wide{x} - x1); };
    const Wide a = side(left, top);
    const Wide b = side(right, top);
    const Wide c = side(left, bottom);
    const Wide d = side(right, bottom);
    return (a > 0 && b > 0 && c > 0 && d > 0) || (a < 0 && b < 0 && c < 0 && d < 0);
}

// Visits the steps of the library's path in `steps`, in order, handing each pixel to `plot`.
template <bool XMajor, class Plot>
void walk(const Axis& major, const Axis& minor, Steps steps, Plot plot) {
    const Wide twice_length = 2 * major.extent;
    const Wide twice_rise = 2 * minor.extent;
    Wide along = major.start + major.direction * steps.first;
    Wide across = minor.start;
    Wide remainder = 0;
    if (twice_rise != 0) {
        const Wide numerator = twice_rise * steps.first + major.extent;
        across += minor.direction * (numerator / twice_length);
        remainder = numerator % twice_length;
    }
    for (Wide k = steps.first; k <= steps.last; ++k) {
        if constexpr (XMajor) {
            plot(static_cast<int>(along), static_cast<int>(across));
        } else {
            plot(static_cast<int>(across), static_cast<int>(along));
        }
        along += major.direction;
        remainder += twice_rise;
        if (remainder >= twice_length) {
            remainder -= twice_length;
            across += minor.direction;
        }
    }
}

template <int BytesPerPixel>
struct RowWriter {
    BITMAP* target;
    int color;

    void operator()(int x, int y) const {
        PixelStore<BytesPerPixel>::store(
            target->line[y] + static_cast<std::ptrdiff_t>(x) * BytesPerPixel,
            static_cast<std::uint32_t>(color));
    }
};

template <bool XMajor>
void write_steps(BITMAP* target, int color, int bytes_per_pixel, const Axis& major,
                 const Axis& minor, Steps steps) {
    switch (bytes_per_pixel) {
    case 1:
        walk<XMajor>(major, minor, steps, RowWriter<1>{target, color});
        break;
    case 2:
        walk<XMajor>(major, minor, steps, RowWriter<2>{target, color});
        break;
    case 3:
        walk<XMajor>(major, minor, steps, RowWriter<3>{target, color});
        break;
    default:
        walk<XMajor>(major, minor, steps, RowWriter<4>{target, color});
        break;
    }
}

// 0 for a target whose pixels this file does not write itself.
int direct_bytes_per_pixel(BITMAP* target) {
    if (!stores_like_putpixel(target)) {
        return 0;
    }
    switch (bitmap_color_depth(target)) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

ChordPen::ChordPen(BITMAP* target, int color)
    : target_(target),
      color_(color),
      bytes_per_pixel_(direct_bytes_per_pixel(target)),
      left_(target->cl),
      top_(target->ct),
      right_(target->cr - 1),
      bottom_(target->cb - 1) {}

void ChordPen::line(int x1, int y1, int x2, int y2) const {
    if (bytes_per_pixel_ == 0 || !within_limit(x1) || !within_limit(y1) || !within_limit(x2) ||
        !within_limit(y2)) {
        ::line(target_, x1, y1, x2, y2, color_);
        return;
    }
    // Every pixel of the path lies in the segment's bounding box.
    if (std::max(x1, x2) < left_ || std::min(x1, x2) > right_ || std::max(y1, y2) < top_ ||
        std::min(y1, y2) > bottom_) {
        return;
    }
    // Every pixel lies within half a pixel of the segment, across its longer axis: if the line
    // through it passes outside the clip rectangle grown by a pixel, none lands inside.
    if (line_misses(x1, y1, x2, y2, left_ - 1, top_ - 1, right_ + 1, bottom_ + 1)) {
        return;
    }

    const Axis x(x1, x2);
    const Axis y(y1, y2);
    // Where the two are equal the path is the diagonal, whichever axis leads.
    const bool x_major = x.extent >= y.extent;
    const Axis& major = x_major ? x : y;
    const Axis& minor = x_major ? y : x;
    const Steps along = x_major ? major_steps(major, left_, right_) : major_steps(major, top_, bottom_);
    const Steps across = x_major ? minor_steps(minor, major.extent, top_, bottom_)
                                 : minor_steps(minor, major.extent, left_, right_);
    const Steps steps{std::max(along.first, across.first), std::min(along.last, across.last)};
    if (steps.first > steps.last) {
        return;
    }
    if (x_major) {
        write_steps<true>(target_, color_, bytes_per_pixel_, major, minor, steps);
    } else {
        write_steps<false>(target_, color_, bytes_per_pixel_, major, minor, steps);
    }
}
