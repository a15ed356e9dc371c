#pragma once

#include <allegro.h>

// Bitmaps created and colours packed at one colour depth for as long as it lives; at 8 bits
// makecol looks colours up in the default palette. The depth in force before (the program's)
// comes back afterwards.
class ColourDepth {
public:
    explicit ColourDepth(int depth) : previous_(get_color_depth()) {
        set_color_depth(depth);
        if (depth == 8) {
            select_palette(default_palette);
            selected_palette_ = true;
        }
    }
    ~ColourDepth() {
        if (selected_palette_) {
            unselect_palette();
        }
        set_color_depth(previous_);
    }
    ColourDepth(const ColourDepth&) = delete;
    ColourDepth& operator=(const ColourDepth&) = delete;

private:
    int previous_;
    bool selected_palette_ = false;
};
