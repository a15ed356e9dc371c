#pragma once

#include "scene/coverage_tiles.h"
#include "scene/pixel_rect.h"

#include <cstdint>

struct BITMAP;

// Paints straight lines exactly as the library's `line(target, x1, y1, x2, y2, color)` does, pixel
// for pixel, but at the cost of what lands in the target's clip rectangle rather than of the whole
// segment, and, once the rectangle is all but painted, of what is left to paint.
//
// The library walks the longer axis from the first endpoint, L = max(|dx|, |dy|) steps, and at
// step k moves the shorter axis (of extent a) by floor((2ak + L) / 2L): the pixel nearest the ideal
// segment, exact halves going away from the first endpoint. Each pixel is then clipped on its own,
// so what shows is that path cut to the clip rectangle. A segment is first tested against the clip
// rectangle grown by a pixel (the path never strays more than half a pixel from the ideal
// segment, so no segment that paints is lost); one that crosses it has the first and last step
// inside worked out in closed form, and only those steps are written.
//
// Every line of a pen has the same colour, and a solid line only stores it: a pixel that holds it
// can never change again, and the order of the lines changes no pixel. From time to time, once it
// has written as many pixels as the rectangle holds, the pen looks at a grid of 32 x 24 of the
// rectangle's points (but for those in a disc that its caller knows no line will paint); when
// every one holds the colour, it marks which pixels do not
// (CoverageTiles), and from then on a line passes over the blocks and tiles that are done, and
// over every tile once all are (done()). Until then, and on a figure that never covers the
// rectangle, it writes its lines without looking at the target at all.
//
// Pixels go straight into the rows of a memory bitmap at 8, 15, 16, 24 and 32 bits in the solid
// drawing mode with clipping on. Anything else (another kind of bitmap or drawing mode, clipping
// off, or coordinates so large that the library's own arithmetic overflows) is handed to `line`.
//
// The target's clip rectangle and the drawing mode are read once, when the pen is made, and
// nothing else may write to the target while it lives: make one per draw.
class ChordPen {
public:
    ChordPen(BITMAP* target, int color);
    ChordPen(const ChordPen&) = delete;
    ChordPen& operator=(const ChordPen&) = delete;

    void line(int x1, int y1, int x2, int y2);

    // Whether any pixel of the library's path from (x1, y1) to (x2, y2) lands in the clip
    // rectangle (always true for a segment that the pen hands to the library).
    bool lands(int x1, int y1, int x2, int y2) const;

    // A disc (centre and radius, in pixels) in which no line of this pen will paint: the pen's
    // looks at whether the rectangle is all painted pass over the points inside it, which would
    // otherwise never let it mark.
    void expect_unpainted_disc(int x, int y, double radius);

    // Marks now which pixels of the clip rectangle do not hold the colour yet, as the pen does by
    // itself once the rectangle looks all painted: from then on lines pass over what is done.
    // Reads the whole rectangle. Does nothing where the pen hands its lines to the library or the
    // rectangle is too large for the tiles.
    void mark_coverage();

    // Every pixel of the clip rectangle holds the colour: no further line can change the target.
    bool done() const { return tiles_.marked() && tiles_.done(); }
    // Whether the pen has marked what is left to paint (by itself, or through mark_coverage()).
    bool marked() const { return tiles_.marked(); }

    // Where pixels are still to paint, inclusive on every side: the clip rectangle until the pen
    // has marked it, then the bounds of its open tiles; an empty rectangle once it is done. Once
    // marked, the pen walks lines only within the bounds it last gave here.
    PixelRect region_to_paint();

    // What the pen has done so far: lines it was given, lines that wrote pixels, pixels written
    // (again where they already held the colour), and stretches of a tile walked once the pen had
    // marked.
    struct Counts {
        long chords_offered = 0;
        long lines_walked = 0;
        long pixels_written = 0;
        long tile_stretches = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    // Segments this pen leaves to the library's `line`.
    bool hands_to_library(int x1, int y1, int x2, int y2) const;
    bool looks_painted() const;
    bool near_open_block(int x1, int y1, int x2, int y2) const;

    BITMAP* target_;
    int color_;
    int bytes_per_pixel_;  // 0 when every segment goes to the library's `line`
    std::uint32_t value_;  // what a pixel holds once the colour is stored in it
    // The clip rectangle, inclusive on every side.
    int left_;
    int top_;
    int right_;
    int bottom_;
    // The disc left out of the looks.
    int unpainted_x_ = 0;
    int unpainted_y_ = 0;
    double unpainted_radius_ = -1.0;
    // Pixels written, and when to look next at whether the rectangle is all but painted.
    long written_ = 0;
    long next_look_;
    long look_every_;
    CoverageTiles tiles_;
    // Once marked: the bounds of the open tiles, as last worked out (they only ever shrink).
    PixelRect open_bounds_;
    Counts counts_;
};
