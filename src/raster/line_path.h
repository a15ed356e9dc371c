#pragma once

#include "raster/pixel_rect.h"

#include <cstdint>

// The path of the library's `line(target, x1, y1, x2, y2, colour)`, pixel for pixel, worked out
// in closed form and with no bitmap in sight: the one place that claims to know it.
//
// The library walks the longer axis from the first endpoint, L = max(|dx|, |dy|) steps (L + 1
// pixels), and at step k moves the shorter axis (of extent a) by floor((2ak + L) / 2L): the pixel
// nearest the ideal segment, exact halves going away from the first endpoint, so swapping the
// endpoints can change the pixels. Where |dx| = |dy| the path is the diagonal, whichever axis
// leads. Each pixel is then clipped on its own: what shows is that path cut to the clip rectangle.
// Probed from Allegro 4.4.3, and checked against the running library at start-up.
namespace line_path {

using Wide = std::int64_t;

// The library keeps a line's error term in an int, doubled: past 2^30 steps it overflows and the
// path bends away from the segment, and a span of 2^31 or more draws nothing at all. Segments with
// every coordinate within ±2^28 (at most 2^29 steps) are well inside the exact range; the path is
// known only for those.
constexpr int coordinate_limit = 1 << 28;

bool within_limit(int x1, int y1, int x2, int y2);

// A run of steps along the path, inclusive; none when first > last.
struct Steps {
    Wide first;
    Wide last;

    bool empty() const { return first > last; }
    Wide count() const { return empty() ? 0 : last - first + 1; }
};

// One axis of a segment: where it starts, which way it goes, and how far.
struct Axis {
    Axis(int from, int to)
        : start(from), direction(to < from ? -1 : 1), extent(to < from ? Wide{from} - to
                                                                         : Wide{to} - from) {}

    Wide start;
    int direction;
    Wide extent;
};

// A segment's path and the steps of it that land in a rectangle.
struct Path {
    Axis major;
    Axis minor;
    bool x_major;
    Steps steps;
};

// The path, with the first and the last of its steps that land in the rectangle (none where the
// segment's bounding box misses it; then the axes are left out too).
Path clipped_path(int x1, int y1, int x2, int y2, const PixelRect& rect);

// The steps of a path (landing anywhere or not) that land in a rectangle: exact, and cheaper than
// clipped_path() for a second rectangle.
Steps steps_within(const Path& path, const PixelRect& rect);

// Whether the path paints pixel (x, y), clipping aside: exact, one division. The segment must be
// within_limit().
bool passes_through(int x1, int y1, int x2, int y2, int x, int y);

// Whether any pixel of the path lands in the rectangle: exact.
inline bool lands(int x1, int y1, int x2, int y2, const PixelRect& rect) {
    return !clipped_path(x1, y1, x2, y2, rect).steps.empty();
}

// Where the path is at one step: the longer axis, the shorter one, and the error term that decides
// when the shorter one moves next.
struct Position {
    Wide along;
    Wide across;
    Wide remainder;
};

Position position_at(const Path& path, Wide k);

// How a path moves from one step to the next, taken out of the walking loops.
struct Stride {
    explicit Stride(const Path& path)
        : along(path.major.direction),
          across(path.minor.direction),
          twice_length(2 * path.major.extent),
          twice_rise(2 * path.minor.extent) {}

    // One step further; whether the shorter axis moved. Selected rather than branched on: the
    // carries of a slope follow no pattern a predictor could learn.
    bool advance(Position& at) const {
        at.along += along;
        return carry(at, twice_rise);
    }

    // Adds `rise` to the error term, moving the shorter axis on when it overflows.
    bool carry(Position& at, Wide rise) const {
        at.remainder += rise;
        const bool over = at.remainder >= twice_length;
        at.remainder -= over ? twice_length : 0;
        at.across += over ? across : 0;
        return over;
    }

    Wide along;
    Wide across;
    Wide twice_length;
    Wide twice_rise;
};

// How far the path moves across in a given number of steps along, worked out once per segment
// rather than once per stretch.
struct Jump {
    Wide across;
    Wide remainder;
};

Jump jump_of(const Path& path, Wide steps);

// Cuts the steps first..last of the path (at `at` on step first) into stretches that end where the
// longer axis reaches a multiple of 1 << shift from `origin`, and hands `visit` each one: its first
// position, its length, and where the shorter axis is on the step after it. Stops, and returns
// false, when `visit` returns false.
template <class Visit>
bool for_each_stretch(const Path& path, Position at, Wide first, Wide last, Wide origin, int shift,
                      const Jump& jump, Visit visit) {
    const Wide size = Wide{1} << shift;
    const Stride stride(path);
    for (Wide k = first; k <= last;) {
        const Wide into = (at.along - origin) & (size - 1);
        const Wide to_end = path.major.direction > 0 ? size - into : into + 1;
        Position next;
        if (to_end == size) {
            next = {at.along + stride.along * size, at.across + stride.across * jump.across,
                    at.remainder};
            stride.carry(next, jump.remainder);
        } else {
            next = position_at(path, k + to_end);
        }
        const Wide length = to_end < last - k + 1 ? to_end : last - k + 1;
        if (!visit(at, length, next.across)) {
            return false;
        }
        at = next;
        k += to_end;
    }
    return true;
}

// The steps first..last of a path as runs: stretches over which it keeps making the same move.
// Along a path of L steps whose shorter axis moves a times, a move is diagonal (both axes) or
// straight (the longer axis alone); whichever kind is rarer never comes twice running, so the path
// is runs of the commoner move, each ended by one of the other. With a <= L - a the runs are
// straight (pixels on one row, or one column): q or q + 1 pixels for q = L / a (integer part),
// else diagonal, Q + 1 or Q + 2 pixels for Q = a / (L - a): at least two either way. The first
// and the last run can be cut short by where the steps start and end; which length each run
// between takes follows from the error term, a step of the same arithmetic per run as
// Stride::advance() is per step. This is the run-slice form of the midpoint line. A path of
// L = 11 steps across and a = 3 down (q = 3) from the left, runs of 3 or 4 pixels a row, the first
// and the last cut short by the path's ends:
//
//     # #
//         # # # #
//                 # # # #
//                         # #
//
// and one of L = 10 across and a = 7 down (Q = 2): diagonal runs of 3 or 4 pixels (x 0-1, 2-5,
// 6-8, 9-10), each ended by a move across alone:
//
//     #
//       # #
//           #
//             #
//               # #
//                   #
//                     # #
//                         #
struct Runs {
    Position start;     // where the first step is
    bool diagonal;      // runs of diagonal moves, each ended by a straight one
    Wide pixels;        // in all the runs
    Wide count;         // how many runs the pixels make
    Wide first_length;  // of the run the first step is in, from that step on
    Wide last_length;   // of the run the last step is in, up to that step
    // Every run between is `base` pixels long, or one more when the error term is below zero;
    // that then rises by `longer_by`, else falls by `shorter_by`.
    Wide base;
    Wide error;
    Wide longer_by;
    Wide shorter_by;
};

// The runs of steps first..last (not empty) of the path.
Runs runs_of(const Path& path, Steps steps);

// Hands `visit.first` and `visit.last` the lengths of the first and the last run, and
// `visit.between` whether each run between them is one longer than the base (when there is one
// run, `visit.last` alone has it); returns `visit` as the last run left it. `visit` is taken by
// value: a copy of its own that the stores it makes through char pointers cannot alias, so that
// its state stays in registers.
template <class Visit>
Visit for_each_run(const Runs& runs, Visit visit) {
    if (runs.count == 1) {
        visit.last(runs.pixels);
        return visit;
    }
    visit.first(runs.first_length);
    Wide error = runs.error;
    const Wide longer_by = runs.longer_by;
    const Wide shorter_by = runs.shorter_by;
    for (Wide left = runs.count - 2; left > 0; --left) {
        // Selected rather than branched on, as in Stride::carry().
        const bool longer = error < 0;
        error += longer ? longer_by : -shorter_by;
        visit.between(longer);
    }
    visit.last(runs.last_length);
    return visit;
}

}  // namespace line_path
