#pragma once

#include "gradient/palette_colour_table.h"

struct BITMAP;

// Full-screen gradient, red rising with the column and blue with the row. Both scales grow every
// frame and the levels are handed to makecol unclamped, so the gradient soon breaks into moving
// bands: the look comes from how the library packs levels above 255.
class GradientBackground {
public:
    // Reads SCREEN_W and SCREEN_H, so the graphics mode must already be set.
    GradientBackground();

    void update();
    // Paints exactly what draw_with_library() paints. On a memory bitmap in the solid drawing mode
    // it writes the rows itself: at a truecolour depth from one makecol per column and one per
    // row, at 8 bits from a table of the palette's colours; anywhere else it does the library's
    // work.
    void draw(BITMAP* target) const;
    // Every pixel of the screen-sized area of the target, column by column, one library
    // `makecol` and `putpixel` each: the reference that draw() must match pixel for pixel.
    void draw_with_library(BITMAP* target) const;

    float red_scale() const { return red_scale_; }
    float blue_scale() const { return blue_scale_; }

    // A colour level from a double-precision product: truncated toward zero, and defined for
    // every product the scales can reach.
    static int level(double product);

private:
    float red_scale_;
    float blue_scale_;
    // Only a cache of makecol's answers at 8 bits, filled at the first draw that needs it: no
    // part of the gradient's state.
    mutable PaletteColourTable palette_colours_;
};
