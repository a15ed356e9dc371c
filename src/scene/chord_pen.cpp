#include "scene/chord_pen.h"

#include "scene/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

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

// A segment's path and the steps of it that land in the clip rectangle (none when first > last).
struct Path {
    Axis major;
    Axis minor;
    bool x_major;
    Steps steps;
};

Path path_within(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom) {
    const Axis x(x1, x2);
    const Axis y(y1, y2);
    // Where the two are equal the path is the diagonal, whichever axis leads.
    const bool x_major = x.extent >= y.extent;
    const Axis& major = x_major ? x : y;
    const Axis& minor = x_major ? y : x;
    const Steps along = x_major ? major_steps(major, left, right) : major_steps(major, top, bottom);
    const Steps across = x_major ? minor_steps(minor, major.extent, top, bottom)
                                 : minor_steps(minor, major.extent, left, right);
    return {major, minor, x_major,
            Steps{std::max(along.first, across.first), std::min(along.last, across.last)}};
}

// Whether a pixel of the segment's path may land in the rectangle (inclusive bounds). Every pixel
// of the path lies in the segment's bounding box, and within half a pixel of the segment across
// its longer axis: if the line through it passes outside the rectangle grown by a pixel, none
// lands inside.
bool may_reach(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom) {
    return std::max(x1, x2) >= left && std::min(x1, x2) <= right && std::max(y1, y2) >= top &&
           std::min(y1, y2) <= bottom &&
           !line_misses(x1, y1, x2, y2, left - 1, top - 1, right + 1, bottom + 1);
}

// The path, with no steps when a quick test shows that none can land.
Path landing_path(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom) {
    if (!may_reach(x1, y1, x2, y2, left, top, right, bottom)) {
        return {Axis(0, 0), Axis(0, 0), true, Steps{0, -1}};
    }
    return path_within(x1, y1, x2, y2, left, top, right, bottom);
}

// Where the path is at one step: the longer axis, the shorter one, and the error term that
// decides when the shorter one moves next.
struct Position {
    Wide along;
    Wide across;
    Wide remainder;
};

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

Position position_at(const Axis& major, const Axis& minor, Wide k) {
    Position at{major.start + major.direction * k, minor.start, 0};
    if (minor.extent != 0) {
        const Wide numerator = 2 * minor.extent * k + major.extent;
        at.across += minor.direction * (numerator / (2 * major.extent));
        at.remainder = numerator % (2 * major.extent);
    }
    return at;
}

// Writes every step of the path that lands.
template <bool XMajor, int Bytes>
void write_all(BITMAP* target, std::uint32_t value, const Path& path, ChordPen::Counts& counts) {
    counts.pixels_written += static_cast<long>(path.steps.last - path.steps.first + 1);
    unsigned char* const* const rows = target->line;
    const Stride stride(path);
    Position at = position_at(path.major, path.minor, path.steps.first);
    for (Wide k = path.steps.first; k <= path.steps.last; ++k) {
        const Wide x = XMajor ? at.along : at.across;
        const Wide y = XMajor ? at.across : at.along;
        PixelStore<Bytes>::store(rows[y] + x * Bytes, value);
        stride.advance(at);
    }
}

// How far the path moves across in a given number of steps along, worked out once per segment
// rather than once per stretch.
struct Jump {
    Wide across;
    Wide remainder;
};

Jump jump_of(const Path& path, Wide steps) {
    if (path.minor.extent == 0) {
        return {0, 0};
    }
    const Wide rise = 2 * path.minor.extent * steps;
    return {rise / (2 * path.major.extent), rise % (2 * path.major.extent)};
}

// Cuts the steps first..last of the path (at `at` on step first) into stretches that end where
// the longer axis reaches a multiple of 1 << shift from `origin`, and hands `visit` each one: its
// first position, its length, and where the shorter axis is on the step after it. Stops when
// `visit` returns false.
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
            next = position_at(path.major, path.minor, k + to_end);
        }
        if (!visit(at, std::min(to_end, last - k + 1), next.across)) {
            return false;
        }
        at = next;
        k += to_end;
    }
    return true;
}

// Writes the pixels of the path that land in tiles with pixels still to paint, and records them
// painted; returns false once every tile is done. The path is cut into stretches of a block and,
// where a block it touches is open, of a tile: within a stretch the shorter axis moves by no more
// than the stretch's length, so a stretch touches at most two blocks, or tiles, one row apart (one
// column, for a path that runs down), and when both are done it is passed over whole. In an open
// tile every pixel of the stretch is written, whatever it holds: storing the value where it is
// already changes nothing, and costs less than a branch that would skip it, which no predictor
// could learn.
template <bool XMajor, int Bytes>
bool write_open_tiles(BITMAP* target, std::uint32_t value, const Path& path, CoverageTiles& tiles,
                      int minor_high, ChordPen::Counts& counts) {
    constexpr int tile_shift = CoverageTiles::tile_shift;
    constexpr Wide within_tile = (Wide{1} << tile_shift) - 1;
    // Locals only, in the loops: see CoverageTiles::Grid.
    const CoverageTiles::Grid grid = tiles.grid();
    unsigned char* const* const rows = target->line;
    const Wide major_origin = XMajor ? grid.left : grid.top;
    const Wide minor_origin = XMajor ? grid.top : grid.left;
    const Stride stride(path);
    const Jump tile_jump = jump_of(path, Wide{1} << tile_shift);
    const Jump block_jump = jump_of(path, Wide{1} << CoverageTiles::block_shift);
    const auto x_of = [](Wide along, Wide across) { return static_cast<int>(XMajor ? along : across); };
    const auto y_of = [](Wide along, Wide across) { return static_cast<int>(XMajor ? across : along); };
    // A stretch's last pixel lies between its first and the step after it, which may lie outside.
    const auto last_across_of = [&](Wide next_across) {
        return std::clamp<Wide>(next_across, minor_origin, minor_high);
    };

    const auto walk_tile_stretch = [&](Position at, Wide length, Wide next_across) {
        int tile = grid.tile_at(x_of(at.along, at.across), y_of(at.along, at.across));
        const Wide last_across = last_across_of(next_across);
        const int last_tile = grid.tile_at(x_of(at.along, last_across), y_of(at.along, last_across));
        std::uint64_t to_paint = tiles.to_paint(tile);
        if ((to_paint | tiles.to_paint(last_tile)) == 0) {
            return true;
        }
        ++counts.tile_stretches;
        counts.pixels_written += static_cast<long>(length);
        // The pixel's place within its tile, along and across.
        Wide major_in_tile = (at.along - major_origin) & within_tile;
        Wide minor_in_tile = (at.across - minor_origin) & within_tile;
        for (Wide step = 0; step < length; ++step) {
            PixelStore<Bytes>::store(rows[y_of(at.along, at.across)] + x_of(at.along, at.across) * Bytes,
                                     value);
            const Wide bit = XMajor ? minor_in_tile << tile_shift | major_in_tile
                                    : major_in_tile << tile_shift | minor_in_tile;
            to_paint &= ~(std::uint64_t{1} << bit);
            major_in_tile += stride.along;
            minor_in_tile += stride.advance(at) ? stride.across : 0;
            if ((minor_in_tile & ~within_tile) != 0) {
                // Across into the stretch's other tile.
                tiles.keep(tile, to_paint);
                tile = last_tile;
                to_paint = tiles.to_paint(tile);
                minor_in_tile &= within_tile;
            }
        }
        tiles.keep(tile, to_paint);
        return !tiles.done();
    };

    const auto walk_block_stretch = [&](Position at, Wide length, Wide next_across) {
        const Wide last_across = last_across_of(next_across);
        if (!tiles.block_open(grid.block_at(x_of(at.along, at.across), y_of(at.along, at.across))) &&
            !tiles.block_open(grid.block_at(x_of(at.along, last_across), y_of(at.along, last_across)))) {
            return true;
        }
        const Wide first = (at.along - path.major.start) * stride.along;
        return for_each_stretch(path, at, first, first + length - 1, major_origin, tile_shift,
                                tile_jump, walk_tile_stretch);
    };

    return for_each_stretch(path, position_at(path.major, path.minor, path.steps.first),
                            path.steps.first, path.steps.last, major_origin,
                            CoverageTiles::block_shift, block_jump, walk_block_stretch);
}

template <int Bytes>
void write(BITMAP* target, std::uint32_t value, const Path& path, CoverageTiles& tiles, int right,
           int bottom, ChordPen::Counts& counts) {
    if (!tiles.marked()) {
        if (path.x_major) {
            write_all<true, Bytes>(target, value, path, counts);
        } else {
            write_all<false, Bytes>(target, value, path, counts);
        }
    } else if (path.x_major) {
        write_open_tiles<true, Bytes>(target, value, path, tiles, bottom, counts);
    } else {
        write_open_tiles<false, Bytes>(target, value, path, tiles, right, counts);
    }
}

template <int Bytes>
std::uint32_t load(BITMAP* target, int x, int y) {
    return PixelStore<Bytes>::load(target->line[y] + static_cast<std::ptrdiff_t>(x) * Bytes);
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

// The value a pixel of `bytes` bytes holds once the library has stored `color` in it.
std::uint32_t stored_value(int color, int bytes) {
    const auto value = static_cast<std::uint32_t>(color);
    return bytes >= 4 ? value : value & ((std::uint32_t{1} << (8 * bytes)) - 1);
}

// The first look at whether the tiles are worth marking comes once the pen has written as many
// pixels as the rectangle holds, the next ones each quarter of that later. A rectangle too large
// for the tiles is never looked at.
long first_look(long width, long height) {
    return CoverageTiles::fits(width, height) ? width * height : std::numeric_limits<long>::max();
}

// The points of the rectangle looked at: a grid of this many across and down.
constexpr int looks_across = 32;
constexpr int looks_down = 24;

}  // namespace

ChordPen::ChordPen(BITMAP* target, int color)
    : target_(target),
      color_(color),
      bytes_per_pixel_(direct_bytes_per_pixel(target)),
      value_(stored_value(color, bytes_per_pixel_)),
      left_(target->cl),
      top_(target->ct),
      right_(target->cr - 1),
      bottom_(target->cb - 1),
      next_look_(first_look(right_ - left_ + 1L, bottom_ - top_ + 1L)),
      look_every_(next_look_ / 4),
      open_bounds_{left_, top_, right_, bottom_} {}

bool ChordPen::hands_to_library(int x1, int y1, int x2, int y2) const {
    return bytes_per_pixel_ == 0 || !within_limit(x1) || !within_limit(y1) || !within_limit(x2) ||
           !within_limit(y2);
}

bool ChordPen::lands(int x1, int y1, int x2, int y2) const {
    if (hands_to_library(x1, y1, x2, y2)) {
        return true;
    }
    const Steps steps = landing_path(x1, y1, x2, y2, left_, top_, right_, bottom_).steps;
    return steps.first <= steps.last;
}

void ChordPen::line(int x1, int y1, int x2, int y2) {
    ++counts_.chords_offered;
    if (hands_to_library(x1, y1, x2, y2)) {
        ::line(target_, x1, y1, x2, y2, color_);
        return;
    }
    if (tiles_.marked() && (tiles_.done() || !near_open_block(x1, y1, x2, y2))) {
        return;
    }
    const PixelRect& within =
        tiles_.marked() ? open_bounds_ : PixelRect{left_, top_, right_, bottom_};
    const Path path =
        landing_path(x1, y1, x2, y2, within.left, within.top, within.right, within.bottom);
    if (path.steps.first > path.steps.last) {
        return;
    }
    ++counts_.lines_walked;
    if (!tiles_.marked()) {
        written_ += static_cast<long>(path.steps.last - path.steps.first + 1);
        if (written_ >= next_look_) {
            next_look_ += look_every_;
            if (looks_painted()) {
                mark_coverage();
            }
        }
    }
    switch (bytes_per_pixel_) {
    case 1:
        write<1>(target_, value_, path, tiles_, right_, bottom_, counts_);
        break;
    case 2:
        write<2>(target_, value_, path, tiles_, right_, bottom_, counts_);
        break;
    case 3:
        write<3>(target_, value_, path, tiles_, right_, bottom_, counts_);
        break;
    default:
        write<4>(target_, value_, path, tiles_, right_, bottom_, counts_);
        break;
    }
}

void ChordPen::expect_unpainted_disc(int x, int y, double radius) {
    unpainted_x_ = x;
    unpainted_y_ = y;
    unpainted_radius_ = radius;
}

void ChordPen::mark_coverage() {
    if (bytes_per_pixel_ != 0 && CoverageTiles::fits(right_ - left_ + 1L, bottom_ - top_ + 1L)) {
        tiles_.mark(target_, left_, top_, right_, bottom_, bytes_per_pixel_, value_);
    }
}

bool ChordPen::looks_painted() const {
    const long width = right_ - left_ + 1L;
    const long height = bottom_ - top_ + 1L;
    for (int j = 0; j < looks_down; ++j) {
        const int y = top_ + static_cast<int>(height * (2 * j + 1) / (2 * looks_down));
        for (int i = 0; i < looks_across; ++i) {
            const int x = left_ + static_cast<int>(width * (2 * i + 1) / (2 * looks_across));
            if (std::hypot(x - unpainted_x_, y - unpainted_y_) < unpainted_radius_) {
                continue;
            }
            const std::uint32_t held = bytes_per_pixel_ == 1   ? load<1>(target_, x, y)
                                       : bytes_per_pixel_ == 2 ? load<2>(target_, x, y)
                                       : bytes_per_pixel_ == 3 ? load<3>(target_, x, y)
                                                               : load<4>(target_, x, y);
            if (held != value_) {
                return false;
            }
        }
    }
    return true;
}

PixelRect ChordPen::region_to_paint() {
    if (!tiles_.marked()) {
        return {left_, top_, right_, bottom_};
    }
    constexpr int tile_size = 1 << CoverageTiles::tile_shift;
    const CoverageTiles::Grid& grid = tiles_.grid();
    PixelRect open{right_ + 1, bottom_ + 1, left_ - 1, top_ - 1};
    const int* const blocks = tiles_.open_blocks();
    for (int b = 0, count = tiles_.open_block_count(); b < count; ++b) {
        const PixelRect r = tiles_.block_rect(blocks[b]);
        for (int y = r.top; y <= r.bottom; y += tile_size) {
            for (int x = r.left; x <= r.right; x += tile_size) {
                if (tiles_.to_paint(grid.tile_at(x, y)) != 0) {
                    open = {std::min(open.left, x), std::min(open.top, y),
                            std::max(open.right, std::min(x + tile_size - 1, right_)),
                            std::max(open.bottom, std::min(y + tile_size - 1, bottom_))};
                }
            }
        }
    }
    open_bounds_ = open;
    return open;
}

bool ChordPen::near_open_block(int x1, int y1, int x2, int y2) const {
    const int* const blocks = tiles_.open_blocks();
    for (int b = 0, count = tiles_.open_block_count(); b < count; ++b) {
        const PixelRect r = tiles_.block_rect(blocks[b]);
        if (may_reach(x1, y1, x2, y2, r.left, r.top, r.right, r.bottom)) {
            return true;
        }
    }
    return false;
}
