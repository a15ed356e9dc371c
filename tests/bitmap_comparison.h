#pragma once

// What the comparisons of a draw with the library's share: whole-bitmap equality with the first
// differing pixel, and the colour depth set for one scope.
#include "raster/pixel_store.h"

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

// Every depth the library draws memory bitmaps in.
inline constexpr int colour_depths[] = {8, 15, 16, 24, 32};

// The name of a test case of a depth ("32_bits"), for a suite instantiated over colour_depths.
struct DepthName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& depth) const {
        return std::to_string(depth.param) + "_bits";
    }
};

inline int bytes_per_pixel(BITMAP* bitmap) {
    return (bitmap_color_depth(bitmap) + 7) / 8;
}

inline std::string hex(int value) {
    std::ostringstream text;
    text << "0x" << std::hex << static_cast<std::uint32_t>(value);
    return text.str();
}

// Empty when the two memory bitmaps (same size and depth) hold the same bytes; otherwise where
// they first differ and the two pixel values there.
inline std::string first_difference(BITMAP* drawn, BITMAP* expected) {
    const auto row_bytes = static_cast<std::size_t>(drawn->w * bytes_per_pixel(drawn));
    for (int y = 0; y < drawn->h; ++y) {
        if (std::memcmp(drawn->line[y], expected->line[y], row_bytes) == 0) {
            continue;
        }
        for (int x = 0; x < drawn->w; ++x) {
            const int a = getpixel(drawn, x, y);
            const int b = getpixel(expected, x, y);
            if (a != b) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << ") is " << hex(a) << ", the library's is "
                     << hex(b);
                return text.str();
            }
        }
    }
    return {};
}

// Sets the library's colour depth (and at 8 bits a palette, which makecol needs) for one scope.
class ColourDepthScope {
public:
    explicit ColourDepthScope(int depth) : previous_(get_color_depth()) {
        set_color_depth(depth);
        if (depth == 8) {
            set_palette(default_palette);
        }
    }
    ~ColourDepthScope() { set_color_depth(previous_); }
    ColourDepthScope(const ColourDepthScope&) = delete;
    ColourDepthScope& operator=(const ColourDepthScope&) = delete;

private:
    int previous_;
};

// Random pixels, `held` in every `of` of which hold `colour` (as putpixel stores it); of the rest,
// half hold any value and half the colour with one bit of the pixel's bytes flipped (among them
// the bit that 15 bits leave unused and the byte that no colour sets at 32): a pen that compared
// fewer bits than a pixel holds would take those for done. Whatever the clip rectangle. Written
// straight into the rows, without a division per pixel: a frame lays hundreds of thousands.
template <int Bytes>
inline void fill_noise_rows(BITMAP* bitmap, std::mt19937_64& numbers, std::uint32_t colour,
                     std::uint64_t held, std::uint64_t of) {
    constexpr std::uint64_t bits = 8 * Bytes;
    for (int y = 0; y < bitmap->h; ++y) {
        unsigned char* const row = bitmap->line[y];
        for (int x = 0; x < bitmap->w; ++x) {
            const std::uint64_t number = numbers();
            const auto low = static_cast<std::uint32_t>(number);
            const auto high = static_cast<std::uint32_t>(number >> 32);
            std::uint32_t value = colour;
            // low * of / 2^32: evenly spread over 0 .. of - 1.
            if ((low * of) >> 32 >= held) {
                const auto bit = static_cast<std::uint32_t>(((high >> 1) * bits) >> 31);
                value = (high & 1) != 0 ? high : colour ^ (std::uint32_t{1} << bit);
            }
            PixelStore<Bytes>::store(row + static_cast<std::ptrdiff_t>(x) * Bytes, value);
        }
    }
}

inline void fill_noise(BITMAP* bitmap, std::mt19937_64& numbers, int colour, int held, int of) {
    const auto c = static_cast<std::uint32_t>(colour);
    const auto h = static_cast<std::uint64_t>(held);
    const auto o = static_cast<std::uint64_t>(of);
    with_pixel_bytes(bytes_per_pixel(bitmap), [&]<int Bytes>() {
        fill_noise_rows<Bytes>(bitmap, numbers, c, h, o);
    });
}
