#include "scene/palette_colour_table.h"

#include <climits>
#include <cstring>
#include <random>

namespace {

constexpr int pink_key = 63;     // level >> 2 of the transparent pink's red and blue
constexpr int pink_level = 252;  // the smallest level with that key
constexpr int red_pink_key = pink_key | 0x80;
constexpr int blue_pink_key = 128;

// A level with the key's 7 bits whose shifted value is not exactly the pink's: the same bits
// 128 further on.
int level_of(int key) {
    return (key + 128) << 2;
}

// Either side of the edges between keys (every fourth level), around the pink, where the 7 bits
// wrap (every 512 levels), below zero and at the ends of the int range.
constexpr int edge_levels[] = {
    0, 1, 3, 4, 7, 8, 248, 251, 252, 253, 255, 256, 259, 260, 508, 511, 512, 513, 515, 516,
    764, 767, 768, 1020, 1023, 1024, 1276, 1279,
    -1, -3, -4, -5, -249, -252, -253, -256, -257, -260, -509, -512, -513, -764, -768, -769,
    1 << 20, (1 << 20) + 252, (1 << 30) + 255, -(1 << 30) + 253,
    INT_MAX, INT_MAX - 3, INT_MAX - 4, INT_MIN, INT_MIN + 3, INT_MIN + 4, INT_MIN + 252};

constexpr int random_pairs = 2000;

}  // namespace

PaletteColourTable::PaletteColourTable() : PaletteColourTable(makecol) {}

PaletteColourTable::PaletteColourTable(ColourFunction makecol_function)
    : makecol_(makecol_function) {}

bool PaletteColourTable::ready() {
    if (get_color_depth() != 8 || rgb_map != nullptr) {
        return false;
    }
    if (!filled_ || std::memcmp(palette_, _current_palette, sizeof palette_) != 0) {
        std::memcpy(palette_, _current_palette, sizeof palette_);
        fill();
        filled_ = true;
        matches_ = matches_makecol();
    }
    return matches_;
}

void PaletteColourTable::fill() {
    for (int blue = 0; blue < blue_keys; ++blue) {
        const int blue_level = blue == blue_pink_key ? pink_level : level_of(blue);
        unsigned char* const colours = entries_.data() + static_cast<std::size_t>(blue) * red_keys;
        for (int red = 0; red < 128; ++red) {
            colours[red] = static_cast<unsigned char>(makecol_(level_of(red), 0, blue_level));
        }
        // Red keys from 128 on but the pink's never occur; they get their 7 bits' colours.
        for (int red = 128; red < red_keys; ++red) {
            colours[red] = colours[red - 128];
        }
        colours[red_pink_key] = static_cast<unsigned char>(makecol_(pink_level, 0, blue_level));
    }
}

bool PaletteColourTable::matches_makecol() const {
    const auto same = [&](int red, int blue) { return colour(red, blue) == makecol_(red, 0, blue); };
    for (int red : edge_levels) {
        for (int blue : edge_levels) {
            if (!same(red, blue)) {
                return false;
            }
        }
    }
    std::minstd_rand numbers(19);
    std::uniform_int_distribution<int> small(-2048, 2048);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    for (int i = 0; i < random_pairs; ++i) {
        const bool wide = i % 2 == 0;
        const int red = wide ? any(numbers) : small(numbers);
        const int blue = wide ? any(numbers) : small(numbers);
        if (!same(red, blue)) {
            return false;
        }
    }
    return true;
}
