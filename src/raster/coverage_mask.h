#pragma once

#include "raster/pixel_rect.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

struct BITMAP;

// A coverage mask: which pixels of a clip rectangle do not hold a given value yet, one bit each, in
// tiles of 8 x 8 pixels (one 64-bit word a tile), with a count of the uncovered tiles of each block
// of 8 x 8 tiles. A draw whose every stroke stores that same
// value can pass over a block or a tile that is covered (nothing there can change any more), and
// can stop altogether once no tile is uncovered. The bits are few enough to stay in the processor's
// caches: the bitmap is read once, when they are built, and never again.
//
// Everything lives in fixed arrays (about 69 KB), so that a frame allocates nothing; they hold
// rectangles of up to 8192 tiles (half a million pixels: 640 x 480, 800 x 600 or 1024 x 512).
// Make one per draw, on the stack.
class CoverageMask {
public:
    static constexpr int tile_shift = 3;   // tiles of 8 pixels a side
    static constexpr int block_shift = 6;  // blocks of 64 pixels a side
    static constexpr int tile_size = 1 << tile_shift;

    CoverageMask() = default;
    CoverageMask(const CoverageMask&) = delete;
    CoverageMask& operator=(const CoverageMask&) = delete;

    // Whether a rectangle of this many pixels a side fits.
    static bool fits(long width, long height);

    // A disc that a probe passes over, in pixels.
    struct Disc {
        int x;
        int y;
        double radius;
    };
    // The probe: how many points of a grid of 32 x 24 points spread over the memory bitmap's
    // rectangle do not hold `value` (`bytes` bytes a pixel), but for those inside the disc; it
    // stops counting past `at_most`, and then says at_most + 1. Cheap, and only a hint: what the
    // mask records is read from every pixel by build().
    static constexpr int probe_points = 32 * 24;
    static int bare_points(BITMAP* target, const PixelRect& rect, int bytes, std::uint32_t value,
                           const Disc& left_out, int at_most);

    // Sets the bit of every pixel of the memory bitmap's rectangle (which must fit) whose `bytes`
    // bytes do not hold `value`. Reads every one of them once.
    void build(BITMAP* target, const PixelRect& rect, int bytes, std::uint32_t value);

    bool built() const { return grid_.tiles_per_row != 0; }
    // Built, and every pixel of the rectangle holds the value.
    bool done() const { return built() && uncovered_tiles_ == 0; }

    // The bounds of the uncovered tiles (inclusive, within the rectangle); empty when there are
    // none.
    PixelRect uncovered_bounds() const;
    int uncovered_blocks() const { return uncovered_block_count_; }
    // Hands visit(x, y) every pixel still to paint, row of tiles by row of tiles. `visit` may cover
    // pixels of the mask (its own among them): each pixel is handed over only while it is still to
    // paint.
    template <class Visit>
    void for_each_uncovered_pixel(Visit visit) const {
        for_each_uncovered_tile([&](int left, int top, int tile) {
            // Read again after every visit, which may have covered pixels further on.
            for (std::uint64_t bits = uncovered_bits(tile); bits != 0;) {
                const int bit = std::countr_zero(bits);
                visit(left + (bit & (tile_size - 1)), top + (bit >> tile_shift));
                bits = uncovered_bits(tile) & ~((std::uint64_t{2} << bit) - 1);
            }
        });
    }
    // Whether the pixel, in the rectangle, is still to paint.
    bool uncovered(int x, int y) const {
        return (uncovered_bits(grid_.tile_at(x, y)) >> bit_in_tile(x, y) & 1) != 0;
    }

    // Where the tiles and blocks lie. Small enough to copy into a loop, whose stores into the
    // bitmap's rows (through char pointers, which may point anywhere) would otherwise make the
    // compiler read it afresh from memory for every pixel.
    struct Grid {
        int left;
        int top;
        int tiles_per_row;
        int blocks_per_row;

        // The tile, or the block, holding pixel (x, y) of the rectangle.
        int tile_at(int x, int y) const {
            return ((y - top) >> tile_shift) * tiles_per_row + ((x - left) >> tile_shift);
        }
        int block_at(int x, int y) const {
            return ((y - top) >> block_shift) * blocks_per_row + ((x - left) >> block_shift);
        }
    };
    const Grid& grid() const { return grid_; }

    // The bits of a tile, one word, bit 8 r + c for the pixel in row r and column c; a block is
    // 8 x 8 tiles, with a count of its uncovered tiles:
    //
    //           c: 0  1  2  3  4  5  6  7
    //     row 0:   0  1  2  3  4  5  6  7       block:  tile 0  tile 1  ...  tile 7
    //     row 1:   8  9 10 11 12 13 14 15               tile 8  ...
    //     ...                                             ...
    //     row 7:  56 57 58 59 60 61 62 63               tile 56 ...          tile 63
    //
    // The one formula of a tile's layout: the bit of the pixel in column c and row r of a tile.
    template <class Int>
    static constexpr Int bit_at(Int c, Int r) {
        return r << tile_shift | c;
    }

    // The pixels of the tile still to paint, laid out as bit_at() says.
    std::uint64_t uncovered_bits(int tile) const { return uncovered_[static_cast<unsigned>(tile)]; }
    // Whether any tile of the block still has pixels to paint.
    bool block_uncovered(int block) const {
        return uncovered_in_block_[static_cast<unsigned>(block)] != 0;
    }
    // Records a pixel of the rectangle as needing nothing more: it was painted, or no stroke still
    // to come can paint it (passed over). keep() of one pixel.
    void cover(int x, int y) {
        const int tile = grid_.tile_at(x, y);
        keep(tile, uncovered_bits(tile) & ~(std::uint64_t{1} << bit_in_tile(x, y)));
    }
    // Records what is left to paint in the tile, which never gains a pixel to paint: the mask's
    // one writer, which the pen's walk through the tiles and cover() both go through.
    void keep(int tile, std::uint64_t uncovered_bits) {
        std::uint64_t& word = uncovered_[static_cast<unsigned>(tile)];
        if (word != 0 && uncovered_bits == 0) {
            close(tile);
        }
        word = uncovered_bits;
    }

private:
    // Hands visit(left, top, tile) every tile with pixels still to paint when it comes to it: its
    // top left pixel and its index, block by block in rows.
    template <class Visit>
    void for_each_uncovered_tile(Visit visit) const {
        const int blocks = grid_.blocks_per_row * block_rows_;
        for (int block = 0; block < blocks; ++block) {
            if (!block_uncovered(block)) {
                continue;
            }
            const PixelRect r = block_rect(block);
            for (int top = r.top; top <= r.bottom; top += tile_size) {
                for (int left = r.left; left <= r.right; left += tile_size) {
                    const int tile = grid_.tile_at(left, top);
                    if (uncovered_bits(tile) != 0) {
                        visit(left, top, tile);
                    }
                }
            }
        }
    }
    void close(int tile);
    // The bit of pixel (x, y) of the rectangle in its tile's word.
    int bit_in_tile(int x, int y) const {
        return bit_at((x - grid_.left) & (tile_size - 1), (y - grid_.top) & (tile_size - 1));
    }
    // The rectangle of a block (inclusive bounds, within the rectangle built).
    PixelRect block_rect(int block) const;

    static constexpr long tile_capacity = 8192;
    // Enough for any shape of 8192 tiles: ceil(a / 8) ceil(b / 8) <= 1024 when a b <= 8192.
    static constexpr long block_capacity = 1024;

    std::array<std::uint64_t, tile_capacity> uncovered_;
    std::array<std::int32_t, block_capacity> uncovered_in_block_;
    int uncovered_block_count_ = 0;
    int block_rows_ = 0;
    long uncovered_tiles_ = 0;
    Grid grid_{0, 0, 0, 0};
    int right_ = 0;
    int bottom_ = 0;
};
