#pragma once

struct BITMAP;

// Paints straight lines exactly as the library's `line(target, x1, y1, x2, y2, color)` does, pixel
// for pixel, but at the cost of what lands in the target's clip rectangle rather than of the whole
// segment.
//
// The library walks the longer axis from the first endpoint, L = max(|dx|, |dy|) steps, and at
// step k moves the shorter axis (of extent a) by floor((2ak + L) / 2L): the pixel nearest the ideal
// segment, exact halves going away from the first endpoint. Each pixel is then clipped on its own,
// so what shows is that path cut to the clip rectangle. A segment is first tested against the clip
// rectangle grown by a pixel (the path never strays more than half a pixel from the ideal
// segment, so no segment that paints is lost); one that crosses it has the first and last step inside worked out
// in closed form, and only those steps are written.
//
// Pixels go straight into the rows of a memory bitmap at 8, 15, 16, 24 and 32 bits in the solid
// drawing mode with clipping on. Anything else (another kind of bitmap or drawing mode, clipping
// off, or coordinates so large that the library's own arithmetic overflows) is handed to `line`.
//
// The target's clip rectangle and the drawing mode are read once, when the pen is made: make one
// per draw.
class ChordPen {
public:
    ChordPen(BITMAP* target, int color);

    void line(int x1, int y1, int x2, int y2) const;

private:
    BITMAP* target_;
    int color_;
    int bytes_per_pixel_;  // 0 when every segment goes to the library's `line`
    // The clip rectangle, inclusive on every side.
    int left_;
    int top_;
    int right_;
    int bottom_;
};
