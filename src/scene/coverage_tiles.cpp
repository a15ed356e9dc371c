/*
 * Records which pixels of a rectangle do not yet hold a given value, as one bit per pixel in a
 * 64-bit word per tile, with the tiles grouped into blocks. mark() reads the whole rectangle,
 * fills the words, and derives from them the number of open tiles in each block and a packed list
 * of the blocks that have some. close() then keeps those counts and that list in step as tiles are
 * finished. mark() does not check the size itself, so fits() has to hold for the rectangle first.
 */
#include "scene/coverage_tiles.h"

#include "scene/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <cstddef>

namespace {

constexpr int tile_size = 1 << CoverageTiles::tile_shift;
constexpr int tiles_per_block_side = 1 << (CoverageTiles::block_shift - CoverageTiles::tile_shift);

// Rounds up, so a partly filled last tile counts: with tiles of 8 pixels, 17 pixels take (17 + 7)
// / 8 = 3 tiles.
long tiles_across(long pixels) {
    return (pixels + tile_size - 1) / tile_size;
}

long blocks_across(long tiles) {
    return (tiles + tiles_per_block_side - 1) / tiles_per_block_side;
}

// Bit c set for every pixel c of the row from `first` on (at most eight) that does not hold the
// value.
template <int Bytes>
std::uint64_t row_to_paint(const unsigned char* row, int first, int count, std::uint32_t value) {
    std::uint64_t bits = 0;
    for (int c = 0; c < count; ++c) {
        const unsigned char* const at = row + static_cast<std::ptrdiff_t>(first + c) * Bytes;
        bits |= std::uint64_t{PixelStore<Bytes>::load(at) != value} << c;
    }
    return bits;
}

template <int Bytes>
void mark_rows(BITMAP* target, int left, int top, int right, int bottom, long tiles_per_row,
               std::uint32_t value, std::uint64_t* words) {
    for (int y = top; y <= bottom; ++y) {
        std::uint64_t* const row_of_tiles = words + ((y - top) / tile_size) * tiles_per_row;
        // Each pixel row of a tile owns its own group of tile_size bits in the word. With tiles of
        // 8, the row 10 below the top is row 2 of the second tile row, so its bits start at 16.
        const int shift = ((y - top) % tile_size) * tile_size;
        const unsigned char* const row = target->line[y];
        for (int x = left, tile = 0; x <= right; x += tile_size, ++tile) {
            // At the right edge the count is cut to the pixels that remain. Bits outside the
            // rectangle therefore stay 0 and read as painted, which lets a partial tile become
            // done.
            row_of_tiles[tile] |=
                row_to_paint<Bytes>(row, x, std::min(tile_size, right - x + 1), value) << shift;
        }
    }
}

}  // namespace

bool CoverageTiles::fits(long width, long height) {
    return width > 0 && height > 0 && tiles_across(width) * tiles_across(height) <= tile_capacity;
}

void CoverageTiles::mark(BITMAP* target, int left, int top, int right, int bottom, int bytes,
                         std::uint32_t value) {
    const long tiles_per_row = tiles_across(right - left + 1);
    const long tile_rows = tiles_across(bottom - top + 1);
    const long blocks_per_row = blocks_across(tiles_per_row);
    grid_ = {left, top, static_cast<int>(tiles_per_row), static_cast<int>(blocks_per_row)};
    right_ = right;
    bottom_ = bottom;
    // mark_rows only ORs bits in, so words left from an earlier marking have to be cleared first.
    std::fill_n(to_paint_.begin(), tiles_per_row * tile_rows, 0);

    switch (bytes) {
    case 1:
        mark_rows<1>(target, left, top, right, bottom, tiles_per_row, value, to_paint_.data());
        break;
    case 2:
        mark_rows<2>(target, left, top, right, bottom, tiles_per_row, value, to_paint_.data());
        break;
    case 3:
        mark_rows<3>(target, left, top, right, bottom, tiles_per_row, value, to_paint_.data());
        break;
    default:
        mark_rows<4>(target, left, top, right, bottom, tiles_per_row, value, to_paint_.data());
        break;
    }

    const long blocks = blocks_per_row * blocks_across(tile_rows);
    std::fill_n(open_in_block_.begin(), blocks, 0);
    open_tiles_ = 0;
    for (long ty = 0; ty < tile_rows; ++ty) {
        for (long tx = 0; tx < tiles_per_row; ++tx) {
            if (to_paint_[static_cast<std::size_t>(ty * tiles_per_row + tx)] != 0) {
                ++open_in_block_[static_cast<std::size_t>((ty / tiles_per_block_side) * blocks_per_row +
                                                          tx / tiles_per_block_side)];
                ++open_tiles_;
            }
        }
    }
    // open_blocks_ and place_in_list_ are inverses of each other; a block's place means something
    // only while the block has open tiles.
    open_block_count_ = 0;
    for (int block = 0; block < blocks; ++block) {
        if (open_in_block_[static_cast<std::size_t>(block)] != 0) {
            place_in_list_[static_cast<std::size_t>(block)] = open_block_count_;
            open_blocks_[static_cast<std::size_t>(open_block_count_++)] = block;
        }
    }
}

// Expects a tile that is still counted as open, once per tile: the counts drop without a check,
// and a repeat would throw them off.
void CoverageTiles::close(int tile) {
    const int ty = tile / grid_.tiles_per_row;
    const int tx = tile - ty * grid_.tiles_per_row;
    const auto block = static_cast<std::size_t>((ty / tiles_per_block_side) * grid_.blocks_per_row +
                                                tx / tiles_per_block_side);
    --open_tiles_;
    if (--open_in_block_[block] == 0) {
        // Swapped out of the list by its last entry.
        const int place = place_in_list_[block];
        // With the list 4, 7, 9, closing block 7 at place 1 moves 9 there and leaves 4, 9. The
        // list is thus not kept sorted, and a loop over it finds another block at that place
        // afterwards. If the block is itself the last entry, the writes just put it back beyond
        // the new end.
        const int last = open_blocks_[static_cast<std::size_t>(--open_block_count_)];
        open_blocks_[static_cast<std::size_t>(place)] = last;
        place_in_list_[static_cast<std::size_t>(last)] = place;
    }
}
