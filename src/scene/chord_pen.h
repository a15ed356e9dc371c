#pragma once

#include "scene/coverage_tiles.h"

#include <cstdint>

struct BITMAP;

// Paints straight lines exactly as the library's `line(target, x1, y1, x2, y2, color)` does, pixel
// for pixel, but at the cost of what lands in the target's clip rectangle rather than of the whole
// segment; and, once a draw has painted as much as the rectangle holds, only where the rectangle
// does not hold the colour yet.
//
// The library walks the longer axis from the first endpoint, L = max(|dx|, |dy|) steps, and at
// step k moves the shorter axis (of extent a) by floor((2ak + L) / 2L): the pixel nearest the ideal
// segment, exact halves going away from the first endpoint. Each pixel is then clipped on its own,
// so what shows is that path cut to the clip rectangle. A segment is first tested against the clip
// rectangle grown by a pixel (the path never strays more than half a pixel from the ideal
// segment, so no segment that paints is lost); one that crosses it has the first and last step
// inside worked out in closed form, and only those steps are written.
//
// Every line of a pen has the same colour and, in the solid mode, a pixel only ever takes that
// colour: the order of the lines does not matter, and a pixel that holds the colour already
// cannot change. Once the pen has written as many pixels as the clip rectangle holds, it counts,
// tile by tile, the pixels still to paint (CoverageTiles); from then on a line passes over the
// tiles that are done, writes only the pixels that differ, and done() tells when no line can
// change anything any more.
//
// Pixels go straight into the rows of a memory bitmap at 8, 15, 16, 24 and 32 bits in the solid
// drawing mode with clipping on. Anything else (another kind of bitmap or drawing mode, clipping
// off, or coordinates so large that the library's own arithmetic overflows) is handed to `line`.
//
// The target's clip rectangle and the drawing mode are read once, when the pen is made, and the
// pen assumes that nothing else writes to the target while it lives: make one per draw.
class ChordPen {
public:
    ChordPen(BITMAP* target, int color);
    ChordPen(const ChordPen&) = delete;
    ChordPen& operator=(const ChordPen&) = delete;

    void line(int x1, int y1, int x2, int y2);

    // Whether any pixel of the library's path from (x1, y1) to (x2, y2) lands in the clip
    // rectangle (always true where the pen would hand the segment to the library).
    bool lands(int x1, int y1, int x2, int y2) const;

    // Every pixel of the clip rectangle holds the colour: no further line can change the target.
    bool done() const { return tiles_.marked() && tiles_.done(); }

private:
    BITMAP* target_;
    int color_;
    int bytes_per_pixel_;  // 0 when every segment goes to the library's `line`
    // The clip rectangle, inclusive on every side.
    int left_;
    int top_;
    int right_;
    int bottom_;
    // Pixels written since the pen was made, until the tiles are counted.
    bool mostly_painted(std::uint32_t value) const;
    long written_ = 0;
    long tiles_pay_after_;
    long next_look_ = tiles_pay_after_;
    CoverageTiles tiles_;
};
