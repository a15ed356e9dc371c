/*
 * Fills the bits and counts of a coverage mask and keeps the counts in step as tiles are finished.
 * A build turns the rectangle's pixels into one word per tile, then derives from those words the
 * uncovered tiles of each block, their total and the number of uncovered blocks. From then on
 * keep() calls close() when a tile's word drops to zero, so no count is ever taken afresh. The
 * grid probe reads the bitmap alone and touches no mask state, so it can run before a build.
 * build() checks no capacity itself: fits() has to hold first.
 */
#include "raster/coverage_mask.h"

#include "raster/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr int tile_size = CoverageMask::tile_size;
constexpr int tiles_per_block_side = 1 << (CoverageMask::block_shift - CoverageMask::tile_shift);

// Rounds up, so a partial tile at the edge gets its own word: 640 pixels make 80 tiles, 641 make
// 81.
long tiles_across(long pixels) {
    return (pixels + tile_size - 1) / tile_size;
}

long blocks_across(long tiles) {
    return (tiles + tiles_per_block_side - 1) / tiles_per_block_side;
}

// Bit c set for every pixel c of the row from `first` on (at most eight) that does not hold the
// value.
template <int Bytes>
std::uint64_t row_uncovered(const unsigned char* row, int first, int count, std::uint32_t value) {
    // A shorter count occurs only at the right edge; the loop below then reads no pixel past the
    // rectangle and leaves the remaining bits 0, so they never count as left to paint.
    if (count == tile_size) {
        const unsigned held =
            holding_of_eight<Bytes>(row + static_cast<std::ptrdiff_t>(first) * Bytes, value);
        // Without the mask, the inverted upper bits would spill into the tile's later rows once
        // shifted.
        return ~held & 0xffu;
    }
    std::uint64_t bits = 0;
    for (int c = 0; c < count; ++c) {
        const unsigned char* const at = row + static_cast<std::ptrdiff_t>(first + c) * Bytes;
        bits |= std::uint64_t{PixelStore<Bytes>::load(at) != value} << c;
    }
    return bits;
}

template <int Bytes>
void mask_rows(BITMAP* target, int left, int top, int right, int bottom, long tiles_per_row,
               std::uint32_t value, std::uint64_t* words) {
    for (int y = top; y <= bottom; ++y) {
        std::uint64_t* const row_of_tiles = words + ((y - top) / tile_size) * tiles_per_row;
        // Each row of a tile takes eight bits: 13 rows below the top is row 5 of the second row of
        // tiles, so its bits start at 40.
        const int shift = ((y - top) % tile_size) * tile_size;
        const unsigned char* const row = target->line[y];
        for (int x = left, tile = 0; x <= right; x += tile_size, ++tile) {
            row_of_tiles[tile] |=
                row_uncovered<Bytes>(row, x, std::min(tile_size, right - x + 1), value) << shift;
        }
    }
}

template <int Bytes>
int grid_bare(BITMAP* target, const PixelRect& rect, std::uint32_t value,
              const CoverageMask::Disc& left_out, int at_most) {
    // A grid of this many points across and down.
    constexpr int across = 32;
    constexpr int down = 24;
    static_assert(across * down == CoverageMask::probe_points);
    const long width = rect.right - rect.left + 1L;
    const long height = rect.bottom - rect.top + 1L;
    int bare = 0;
    for (int j = 0; j < down; ++j) {
        // Samples the middle of each grid cell, which stays inside the rectangle: at a height of
        // 480 the offsets run from 10 to 470.
        const int y = rect.top + static_cast<int>(height * (2 * j + 1) / (2 * down));
        for (int i = 0; i < across; ++i) {
            const int x = rect.left + static_cast<int>(width * (2 * i + 1) / (2 * across));
            const double dx = x - left_out.x;
            const double dy = y - left_out.y;
            // Strictly less, so a radius of 0 leaves out no point.
            if (dx * dx + dy * dy < left_out.radius * left_out.radius) {
                continue;
            }
            if (PixelStore<Bytes>::load(target->line[y] + static_cast<std::ptrdiff_t>(x) * Bytes) !=
                    value &&
                ++bare > at_most) {
                return bare;
            }
        }
    }
    return bare;
}

}  // namespace

int CoverageMask::bare_points(BITMAP* target, const PixelRect& rect, int bytes,
                              std::uint32_t value, const Disc& left_out, int at_most) {
    return with_pixel_bytes(bytes, [&]<int Bytes>() {
        return grid_bare<Bytes>(target, rect, value, left_out, at_most);
    });
}

bool CoverageMask::fits(long width, long height) {
    // Capacity counts whole tiles, not pixels: 1024 x 512 needs exactly 8192 and fits, 1025 x 512
    // needs 8256 and does not.
    return width > 0 && height > 0 && tiles_across(width) * tiles_across(height) <= tile_capacity;
}

void CoverageMask::build(BITMAP* target, const PixelRect& rect, int bytes, std::uint32_t value) {
    const int left = rect.left;
    const int top = rect.top;
    const int right = rect.right;
    const int bottom = rect.bottom;
    const long tiles_per_row = tiles_across(right - left + 1);
    const long tile_rows = tiles_across(bottom - top + 1);
    const long blocks_per_row = blocks_across(tiles_per_row);
    grid_ = {left, top, static_cast<int>(tiles_per_row), static_cast<int>(blocks_per_row)};
    right_ = right;
    bottom_ = bottom;
    // mask_rows() only ORs bits in, so the words in use must start at zero; those beyond them are
    // left unwritten.
    std::fill_n(uncovered_.begin(), tiles_per_row * tile_rows, 0);

    with_pixel_bytes(bytes, [&]<int Bytes>() {
        mask_rows<Bytes>(target, left, top, right, bottom, tiles_per_row, value, uncovered_.data());
    });

    const long blocks = blocks_per_row * blocks_across(tile_rows);
    std::fill_n(uncovered_in_block_.begin(), blocks, 0);
    uncovered_tiles_ = 0;
    for (long ty = 0; ty < tile_rows; ++ty) {
        for (long tx = 0; tx < tiles_per_row; ++tx) {
            if (uncovered_[static_cast<std::size_t>(ty * tiles_per_row + tx)] != 0) {
                // With 10 blocks a row, the tile at tx 17, ty 9 counts towards block 1 * 10 + 2 =
                // 12.
                const long block =
                    (ty / tiles_per_block_side) * blocks_per_row + tx / tiles_per_block_side;
                ++uncovered_in_block_[static_cast<std::size_t>(block)];
                ++uncovered_tiles_;
            }
        }
    }
    block_rows_ = static_cast<int>(blocks_across(tile_rows));
    uncovered_block_count_ = static_cast<int>(
        std::count_if(uncovered_in_block_.begin(), uncovered_in_block_.begin() + blocks,
                      [](std::int32_t tiles) { return tiles != 0; }));
}

// Must run once per tile, as its word goes from non-zero to zero; a second call would take the
// tile off the counts twice.
void CoverageMask::close(int tile) {
    const int ty = tile / grid_.tiles_per_row;
    const int tx = tile - ty * grid_.tiles_per_row;
    const auto block = static_cast<std::size_t>((ty / tiles_per_block_side) * grid_.blocks_per_row +
                                                tx / tiles_per_block_side);
    --uncovered_tiles_;
    if (--uncovered_in_block_[block] == 0) {
        --uncovered_block_count_;
    }
}

PixelRect CoverageMask::block_rect(int block) const {
    const int by = block / grid_.blocks_per_row;
    const int bx = block - by * grid_.blocks_per_row;
    const int left = grid_.left + (bx << block_shift);
    const int top = grid_.top + (by << block_shift);
    // The last block of a row or column may be cut short: in a rectangle 100 pixels wide from 0,
    // the second block spans 64 to 99.
    return {left, top, std::min(left + (1 << block_shift) - 1, right_),
            std::min(top + (1 << block_shift) - 1, bottom_)};
}

PixelRect CoverageMask::uncovered_bounds() const {
    // Starts inside out, so the first tile found replaces every bound, and with no tile left the
    // result stays empty, its left beyond its right.
    PixelRect bounds{right_ + 1, bottom_ + 1, grid_.left - 1, grid_.top - 1};
    for_each_uncovered_tile([&](int x, int y, int) {
        bounds = {std::min(bounds.left, x), std::min(bounds.top, y),
                std::max(bounds.right, std::min(x + tile_size - 1, right_)),
                std::max(bounds.bottom, std::min(y + tile_size - 1, bottom_))};
    });
    return bounds;
}
