#include "gradient/palette_colour_table.h"

#include <climits>
#include <cstring>
#include <random>

namespace {

constexpr int pink_key = 128;
constexpr int pink_level = 252;  // the smallest level whose level >> 2 is the pink's 63

// A level of the key. For the 7 bits, one whose shifted value is not exactly the pink's: the
// same bits 128 further on.
int level_of(int key) {
    return key == pink_key ? pink_level : (key + 128) << 2;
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
    for (int blue = 0; blue < keys; ++blue) {
        unsigned char* const colours = entries_.data() + static_cast<std::size_t>(blue) * keys;
        for (int red = 0; red < keys; ++red) {
            colours[red] = static_cast<unsigned char>(makecol_(level_of(red), 0, level_of(blue)));
        }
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
