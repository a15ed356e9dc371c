#pragma once

// What the comparisons of a draw with the library's share: whole-bitmap equality with the first
// differing pixel, and the colour depth set for one scope.
#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

// Every depth the library draws memory bitmaps in.
inline constexpr int color_depths[] = {8, 15, 16, 24, 32};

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
class ColorDepthScope {
public:
    explicit ColorDepthScope(int depth) : previous_(get_color_depth()) {
        set_color_depth(depth);
        if (depth == 8) {
            set_palette(default_palette);
        }
    }
    ~ColorDepthScope() { set_color_depth(previous_); }
    ColorDepthScope(const ColorDepthScope&) = delete;
    ColorDepthScope& operator=(const ColorDepthScope&) = delete;

private:
    int previous_;
};
