#include "raster/chord_pen.h"

#include "raster/clip_rect.h"
#include "raster/coverage_mask.h"
#include "raster/line_path.h"
#include "raster/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

using namespace line_path;

// Writes the steps of the path from first to last, one step at a time: for targets whose rows
// lie unevenly (see write_runs()).
template <bool XMajor, int Bytes>
void write_steps(BITMAP* target, std::uint32_t value, const Path& path, Steps steps,
                 PenCounts& counts) {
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

// Stores `length` pixels from `first` on, each `step` bytes after the one before: four a turn of
// the loop, their addresses from one register and the step.
template <int Bytes>
void store_run(unsigned char* first, Wide length, std::ptrdiff_t step, std::uint32_t value) {
    Wide i = 0;
    for (; i + 4 <= length; i += 4) {
        unsigned char* const at = first + i * step;
        PixelStore<Bytes>::store(at, value);
        PixelStore<Bytes>::store(at + step, value);
        PixelStore<Bytes>::store(at + 2 * step, value);
        PixelStore<Bytes>::store(at + 3 * step, value);
    }
    for (; i < length; ++i) {
        PixelStore<Bytes>::store(first + i * step, value);
    }
}

// `bytes` bytes from `at` on (at least `Word`'s and at most twice as many) as `pattern` repeats
// them: two stores, the second ending where the run ends. Either starts a whole number of pixels
// from `at`, where the pattern starts over.
template <class Word>
void store_twice(unsigned char* at, std::size_t bytes, std::uint64_t pattern) {
    const auto word = static_cast<Word>(pattern);
    std::memcpy(at, &word, sizeof word);
    std::memcpy(at + bytes - sizeof word, &word, sizeof word);
}

// Fills `length` adjacent pixels from `first` (the lowest address) on: at 8, 16 and 32 bits a
// few wide stores, overlapping where the run is not a whole number of them; at 24 bits (whose
// pixels a power-of-two word does not hold whole) pixel by pixel.
template <int Bytes>
void fill_row(unsigned char* first, Wide length, std::uint32_t value) {
    if constexpr (Bytes == 3) {
        store_run<Bytes>(first, length, Bytes, value);
    } else {
        // The pixel's bytes over and over: every store below starts a whole pixel from `first`.
        constexpr std::uint64_t every_pixel = Bytes == 1   ? 0x0101'0101'0101'0101u
                                              : Bytes == 2 ? 0x0001'0001'0001'0001u
                                                           : 0x0000'0001'0000'0001u;
        const std::uint64_t pattern = value * every_pixel;
        const auto bytes = static_cast<std::size_t>(length) * Bytes;
        if (bytes >= 16) {
#if defined(__SSE2__)
            const __m128i wide = _mm_set1_epi64x(static_cast<long long>(pattern));
            unsigned char* const last = first + bytes - 16;
            for (unsigned char* at = first; at < last; at += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), wide);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(last), wide);
#else
            unsigned char* const last = first + bytes - 8;
            for (unsigned char* at = first; at < last; at += 8) {
                store_twice<std::uint64_t>(at, 8, pattern);
            }
            store_twice<std::uint64_t>(last, 8, pattern);
#endif
        } else if (bytes >= 8) {
            store_twice<std::uint64_t>(first, bytes, pattern);
        } else if (bytes >= 4) {
            store_twice<std::uint32_t>(first, bytes, pattern);
        } else if (bytes >= 2) {
            store_twice<std::uint16_t>(first, bytes, pattern);
        } else {
            store_twice<std::uint8_t>(first, bytes, pattern);
        }
    }
}

// The run-slice writer: the runs of a path in a target's memory, written one after the other
// (line_path::for_each_run). A run of base 3 between the first and the last, laid out:
//
//     at ─► [0] [1] [2] [3?]      the 4th store lands on [3] when the run is one longer, else on
//            step  step  step     [2] again; then at += skip_longer, or skip
//
// The runs of a path in a target's memory, written one after the other (line_path::for_each_run):
// `at` is a run's first pixel, `step` how far apart a run's pixels lie (the commoner move), `skip`
// from a run's first pixel to the next run's first after a run of `base` pixels, `skip_longer`
// after one of one more. Runs between the first and the last of a base up to
// largest_laid_out_base pixels are laid out in full, `Base` stores and one more, stored over the
// base's last pixel where the run is not longer: which it is then moves an address rather than
// taking a branch no predictor could learn. Longer ones, and the first and the last, are filled
// where `Row` (adjacent pixels of one row) and stored in a loop otherwise.
template <int Bytes, bool Row, int Base>
struct RunWriter {
    unsigned char* at;
    std::ptrdiff_t step;
    std::ptrdiff_t skip;
    std::ptrdiff_t skip_longer;
    Wide base;
    std::uint32_t value;

    void first(Wide length) {
        store(length);
        at += (length - base) * step + skip;
    }

    void between(bool longer) {
        if constexpr (Base > 0) {
            for (int k = 0; k < Base; ++k) {
                PixelStore<Bytes>::store(at + k * step, value);
            }
            PixelStore<Bytes>::store(at + (longer ? Base : Base - 1) * step, value);
        } else {
            store(base + (longer ? 1 : 0));
        }
        at += longer ? skip_longer : skip;
    }

    void last(Wide length) const { store(length); }

    void store(Wide length) const {
        if constexpr (Row) {
            // From the run's first pixel to its lowest address.
            fill_row<Bytes>(at + (step < 0 ? (length - 1) * step : 0), length, value);
        } else {
            store_run<Bytes>(at, length, step, value);
        }
    }
};

constexpr int largest_laid_out_base = 8;

// Writes the runs from `first` on; returns where the last run starts.
template <int Bytes, bool Row>
unsigned char* write_runs_from(const Runs& runs, unsigned char* first, std::ptrdiff_t step,
                               std::ptrdiff_t turn, std::uint32_t value) {
    const std::ptrdiff_t skip = static_cast<std::ptrdiff_t>(runs.base) * step + turn;
    const auto write = [&]<int Base>() {
        return for_each_run(runs, RunWriter<Bytes, Row, Base>{first, step, skip, skip + step,
                                                             runs.base, value})
            .at;
    };
    switch (runs.base) {
    case 2:
        return write.template operator()<2>();
    case 3:
        return write.template operator()<3>();
    case 4:
        return write.template operator()<4>();
    case 5:
        return write.template operator()<5>();
    case 6:
        return write.template operator()<6>();
    case 7:
        return write.template operator()<7>();
    case largest_laid_out_base:
        return write.template operator()<largest_laid_out_base>();
    default:
        return write.template operator()<0>();
    }
}

// Writes the steps of the path from first to last run by run (line_path::Runs): a run of a path
// that runs across is adjacent pixels of one row; any other run is pixels a fixed number of bytes
// apart, down one column or along a diagonal. Rests on the target's rows over the clip rectangle
// lying `pitch` bytes apart in one block (ChordPen::pitch_), so that each move of the path is a
// fixed step of the address.
template <bool XMajor, int Bytes>
void write_runs(BITMAP* target, std::ptrdiff_t pitch, std::uint32_t value, const Path& path,
                Steps steps, PenCounts& counts) {
    if (steps.empty()) {
        return;
    }
    const Runs runs = runs_of(path, steps);
    counts.pixels_written += static_cast<long>(runs.pixels);
    counts.runs_written += static_cast<long>(runs.count);
    const Position& at = runs.start;
    const Wide x = XMajor ? at.along : at.across;
    const Wide y = XMajor ? at.across : at.along;
    // The runs between the first and the last are laid out as `base` pixels and one more.
    assert(runs.count == 1 || (runs.base >= 2 && runs.first_length >= 1 &&
                               runs.first_length <= runs.base + 1 && runs.last_length >= 1 &&
                               runs.last_length <= runs.base + 1));
#ifndef NDEBUG
    const Position end = position_at(path, steps.last);
    const Wide last_x = XMajor ? end.along : end.across;
    const Wide last_y = XMajor ? end.across : end.along;
    assert(target->line[last_y] == target->line[y] + (last_y - y) * pitch);
#endif
    const std::ptrdiff_t along = path.major.direction * (XMajor ? Bytes : pitch);
    const std::ptrdiff_t across = path.minor.direction * (XMajor ? pitch : Bytes);
    // Within a run the commoner move, after it the other: from a run's first pixel, the run's
    // length in steps and then `turn`.
    const std::ptrdiff_t step = runs.diagonal ? along + across : along;
    const std::ptrdiff_t turn = runs.diagonal ? -across : across;
    unsigned char* const first = target->line[y] + x * Bytes;
    unsigned char* const last_run =
        XMajor && !runs.diagonal ? write_runs_from<Bytes, true>(runs, first, step, turn, value)
                                 : write_runs_from<Bytes, false>(runs, first, step, turn, value);
    // The runs' lengths added up: the last run ends on the last step's pixel.
    assert(last_run + (runs.last_length - 1) * step == target->line[last_y] + last_x * Bytes);
    (void)last_run;
}

// Writes the pixels of the path that land in tiles with pixels still to paint, and records them
// painted, until no tile is uncovered. The path is cut into stretches of a block and, where a block
// it touches is uncovered, of a tile: within a stretch the shorter axis moves by no more than the
// stretch's length, so a stretch touches at most two blocks, or tiles, one row apart (one column,
// for a path that runs down), and when both are done it is passed over whole. In an uncovered tile
// every pixel of the stretch is written, whatever it holds: storing the value where it is already
// changes nothing, and costs less than a branch that would skip it, which no predictor could learn.
template <bool XMajor, int Bytes>
void write_uncovered_tiles(BITMAP* target, std::uint32_t value, const Path& path,
                           CoverageMask& tiles, int minor_high, PenCounts& counts) {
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
        std::uint64_t uncovered_bits = tiles.uncovered_bits(tile);
        if ((uncovered_bits | tiles.uncovered_bits(last_tile)) == 0) {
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
            const Wide bit = XMajor ? CoverageMask::bit_at(major_in_tile, minor_in_tile)
                                    : CoverageMask::bit_at(minor_in_tile, major_in_tile);
            uncovered_bits &= ~(std::uint64_t{1} << bit);
            major_in_tile += stride.along;
            minor_in_tile += stride.advance(at) ? stride.across : 0;
            if ((minor_in_tile & ~within_tile) != 0) {
                // Across into the stretch's other tile.
                tiles.keep(tile, uncovered_bits);
                tile = last_tile;
                uncovered_bits = tiles.uncovered_bits(tile);
                minor_in_tile &= within_tile;
            }
        }
        tiles.keep(tile, uncovered_bits);
        return !tiles.done();
    };

    const auto walk_block_stretch = [&](Position at, Wide length, Wide next_across) {
        const Wide last_across = last_across_of(next_across);
        const int first_block = grid.block_at(x_of(at.along, at.across), y_of(at.along, at.across));
        const int last_block =
            grid.block_at(x_of(at.along, last_across), y_of(at.along, last_across));
        if (!tiles.block_uncovered(first_block) && !tiles.block_uncovered(last_block)) {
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

// How far apart the target's rows lie over the clip rectangle, where every one is that far from the
// one above (one block, as the library lays out a memory bitmap and a sub-bitmap of one); none
// where they lie otherwise.
std::optional<std::ptrdiff_t> even_pitch(BITMAP* target, const PixelRect& clip) {
    if (clip.bottom <= clip.top) {
        return std::ptrdiff_t{0};
    }
    // As integers: rows from different blocks could not be subtracted as pointers.
    const auto address = [&](int y) { return reinterpret_cast<std::uintptr_t>(target->line[y]); };
    const auto pitch = static_cast<std::ptrdiff_t>(address(clip.top + 1) - address(clip.top));
    for (int y = clip.top + 1; y <= clip.bottom; ++y) {
        if (static_cast<std::ptrdiff_t>(address(y) - address(y - 1)) != pitch) {
            return std::nullopt;
        }
    }
    return pitch;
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
      clip_(clip_rect_of(target)),
      pitch_(even_pitch(target, clip_)) {}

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
    const Path path = clipped_path(x1, y1, x2, y2, within);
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

template <bool XMajor, int Bytes>
void ChordPen::write(const Path& path, Steps steps) {
    if (pitch_) {
        write_runs<XMajor, Bytes>(target_, *pitch_, value_, path, steps, counts_);
    } else {
        write_steps<XMajor, Bytes>(target_, value_, path, steps, counts_);
    }
}

void ChordPen::line(int x1, int y1, int x2, int y2) {
    walk(x1, y1, x2, y2, clip_, [&]<bool XMajor, int Bytes>(const Path& path) {
        write<XMajor, Bytes>(path, path.steps);
    });
}

void ChordPen::line(int x1, int y1, int x2, int y2, CoverageMask& coverage,
                    const PixelRect& uncovered) {
    walk(x1, y1, x2, y2, uncovered, [&]<bool XMajor, int Bytes>(const Path& path) {
        write_uncovered_tiles<XMajor, Bytes>(target_, value_, path, coverage,
                                             XMajor ? clip_.bottom : clip_.right, counts_);
    });
}

void ChordPen::dot(const Pixel& p, CoverageMask& coverage) {
    assert(bytes_per_pixel_ != 0 && clip_.holds(p.x, p.y));
    with_pixel_bytes(bytes_per_pixel_, [&]<int Bytes>() {
        PixelStore<Bytes>::store(target_->line[p.y] + static_cast<std::ptrdiff_t>(p.x) * Bytes,
                                 value_);
    });
    ++counts_.pixels_written;
    coverage.cover(p.x, p.y);
}

bool ChordPen::holds(const Pixel& p) const {
    assert(bytes_per_pixel_ != 0 && clip_.holds(p.x, p.y));
    return with_pixel_bytes(bytes_per_pixel_, [&]<int Bytes>() {
        return PixelStore<Bytes>::load(target_->line[p.y] +
                                       static_cast<std::ptrdiff_t>(p.x) * Bytes) == value_;
    });
}
