#pragma once

#include <allegro.h>

#include <array>
#include <cstddef>

// makecol(red, 0, blue) at 8 bits for any pair of levels, from one library call per pair that the
// library can tell apart. Without an rgb_map, makecol8 is bestfit_color(palette, red >> 2, 0,
// blue >> 2), a search of the current palette that weighs each channel's difference from a palette
// entry through a table indexed by that difference & 0x7F. So only the low 7 bits of level >> 2
// count, but for one exception: the search may pick entry 0 only for exactly (63, 0, 63), the
// library's transparent pink. Each level of either channel therefore reduces to a key: those 7
// bits, or a key of its own (128) when level >> 2 is exactly 63.
//
// The entries depend on the palette and on nothing else of the library's state but that it is at
// 8 bits without an rgb_map (which makecol8 would use instead, indexing it with unchecked levels,
// so that levels past 255 read outside it: nothing to tabulate). ready() refills them whenever the
// palette differs from the one they were made for.
class PaletteColourTable {
public:
    // A function with the signature of the library's makecol.
    using ColourFunction = int (*)(int red, int green, int blue);

    static constexpr int keys = 129;

    // The key of a red or blue level.
    static int key(int level) {
        const int shifted = level >> 2;
        return shifted == 63 ? 128 : shifted & 0x7F;
    }

    // Made with the library's makecol, or with another function of its signature (the tests'
    // stand-ins for other builds of the library).
    PaletteColourTable();
    explicit PaletteColourTable(ColourFunction makecol_function);

    // Whether colour() and row() give makecol(red, 0, blue) in the library's current state: at
    // 8 bits, no rgb_map, and the entries made for the current palette (filled here when they
    // are not). Each fill is checked against makecol on levels chosen to break the keys (either
    // side of every edge between keys, the pink, large and negative levels); when a single one
    // differs, the library tells apart levels that the keys put together, and this stays false
    // until the palette changes.
    bool ready();

    // The colours of one blue key, indexed by red key.
    const unsigned char* row(int blue_key) const {
        return entries_.data() + static_cast<std::size_t>(blue_key) * keys;
    }
    int colour(int red, int blue) const { return row(key(blue))[key(red)]; }

private:
    void fill();
    bool matches_makecol() const;

    ColourFunction makecol_;
    bool filled_ = false;
    bool matches_ = false;
    PALETTE palette_{};  // the one the entries were made for
    std::array<unsigned char, static_cast<std::size_t>(keys) * keys> entries_{};
};
