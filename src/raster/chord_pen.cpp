#include "raster/chord_pen.h"

#include "raster/coverage_mask.h"
#include "raster/line_path.h"
#include "raster/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace {

using namespace line_path;

// Writes the steps of the path from first to last.
template <bool XMajor, int Bytes>
void write_steps(BITMAP* target, std::uint32_t value, const Path& path, Steps steps,
                 ChordPen::Counts& counts) {
    if (steps.empty()) {
        return;
    }
    counts.pixels_written += static_cast<long>(steps.count());
    unsigned char* const* const rows = target->line;
    const Stride stride(path);
    Position at = position_at(path, steps.first);
    // Locals only: the stores go through char pointers, which may point anywhere, and would
    // otherwise make the compiler read the bound afresh every step.
    const Wide last = steps.last;
    for (Wide k = steps.first; k <= last; ++k) {
        const Wide x = XMajor ? at.along : at.across;
        const Wide y = XMajor ? at.across : at.along;
        PixelStore<Bytes>::store(rows[y] + x * Bytes, value);
        stride.advance(at);
    }
}

// Writes the pixels of the path that land in tiles with pixels still to paint, and records them
// painted, until no tile is open. The path is cut into stretches of a block and,
// where a block it touches is open, of a tile: within a stretch the shorter axis moves by no more
// than the stretch's length, so a stretch touches at most two blocks, or tiles, one row apart (one
// column, for a path that runs down), and when both are done it is passed over whole. In an open
// tile every pixel of the stretch is written, whatever it holds: storing the value where it is
// already changes nothing, and costs less than a branch that would skip it, which no predictor
// could learn.
template <bool XMajor, int Bytes>
void write_open_tiles(BITMAP* target, std::uint32_t value, const Path& path, CoverageMask& tiles,
                      int minor_high, ChordPen::Counts& counts) {
    constexpr int tile_shift = CoverageMask::tile_shift;
    constexpr Wide within_tile = (Wide{1} << tile_shift) - 1;
    // Locals only, in the loops: see CoverageMask::Grid.
    const CoverageMask::Grid grid = tiles.grid();
    unsigned char* const* const rows = target->line;
    const Wide major_origin = XMajor ? grid.left : grid.top;
    const Wide minor_origin = XMajor ? grid.top : grid.left;
    const Stride stride(path);
    const Jump tile_jump = jump_of(path, Wide{1} << tile_shift);
    const Jump block_jump = jump_of(path, Wide{1} << CoverageMask::block_shift);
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

    for_each_stretch(path, position_at(path, path.steps.first), path.steps.first, path.steps.last,
                     major_origin, CoverageMask::block_shift, block_jump, walk_block_stretch);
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

// The value a pixel of `bytes` bytes holds once the library has stored `colour` in it.
std::uint32_t stored_value(int colour, int bytes) {
    const auto value = static_cast<std::uint32_t>(colour);
    return bytes >= 4 ? value : value & ((std::uint32_t{1} << (8 * bytes)) - 1);
}

}  // namespace

ChordPen::ChordPen(BITMAP* target, int colour)
    : target_(target),
      colour_(colour),
      bytes_per_pixel_(direct_bytes_per_pixel(target)),
      value_(stored_value(colour, bytes_per_pixel_)),
      clip_{target->cl, target->ct, target->cr - 1, target->cb - 1} {}

bool ChordPen::hands_to_library(int x1, int y1, int x2, int y2) const {
    return bytes_per_pixel_ == 0 || !within_limit(x1, y1, x2, y2);
}

bool ChordPen::lands(int x1, int y1, int x2, int y2) const {
    return hands_to_library(x1, y1, x2, y2) || line_path::lands(x1, y1, x2, y2, clip_);
}

template <class Write>
void ChordPen::walk(int x1, int y1, int x2, int y2, const PixelRect& within, const Write& write) {
    if (hands_to_library(x1, y1, x2, y2)) {
        ::line(target_, x1, y1, x2, y2, colour_);
        return;
    }
    const Path path = landing_path(x1, y1, x2, y2, within);
    if (path.steps.empty()) {
        return;
    }
    ++counts_.lines_walked;
    with_pixel_bytes(bytes_per_pixel_, [&]<int Bytes>() {
        if (path.x_major) {
            write.template operator()<true, Bytes>(path);
        } else {
            write.template operator()<false, Bytes>(path);
        }
    });
}

void ChordPen::line(int x1, int y1, int x2, int y2) {
    walk(x1, y1, x2, y2, clip_, [&]<bool XMajor, int Bytes>(const Path& path) {
        write_steps<XMajor, Bytes>(target_, value_, path, path.steps, counts_);
    });
}

void ChordPen::line(int x1, int y1, int x2, int y2, const PixelRect& covered,
                    const PixelRect& hole) {
    assert(covered.within(clip_) && (covered.empty() || hole.within(covered)));
    walk(x1, y1, x2, y2, clip_, [&]<bool XMajor, int Bytes>(const Path& path) {
        // A rectangle is convex: the steps in it are one run, and those in the hole one run
        // within that. Each comes from the same segment's path, so the steps count alike.
        const Steps skipped =
            covered.empty() ? Steps{0, -1} : landing_path(x1, y1, x2, y2, covered).steps;
        if (skipped.empty()) {
            write_steps<XMajor, Bytes>(target_, value_, path, path.steps, counts_);
            return;
        }
        write_steps<XMajor, Bytes>(target_, value_, path, {path.steps.first, skipped.first - 1},
                                   counts_);
        write_steps<XMajor, Bytes>(target_, value_, path, landing_path(x1, y1, x2, y2, hole).steps,
                                   counts_);
        write_steps<XMajor, Bytes>(target_, value_, path, {skipped.last + 1, path.steps.last},
                                   counts_);
    });
}

void ChordPen::line(int x1, int y1, int x2, int y2, CoverageMask& coverage,
                    const PixelRect& uncovered) {
    walk(x1, y1, x2, y2, uncovered, [&]<bool XMajor, int Bytes>(const Path& path) {
        write_open_tiles<XMajor, Bytes>(target_, value_, path, coverage,
                                        XMajor ? clip_.bottom : clip_.right, counts_);
    });
}
