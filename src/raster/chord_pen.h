#pragma once

#include "raster/pen_counts.h"
#include "raster/pixel_rect.h"

#include <cstddef>
#include <cstdint>
#include <optional>

struct BITMAP;
class CoverageMask;
namespace line_path {
struct Path;
struct Steps;
}  // namespace line_path

// Paints straight lines exactly as the library's `line(target, x1, y1, x2, y2, colour)` does, pixel
// for pixel (the path: line_path.h), at the cost of what lands in the target's clip rectangle
// rather than of the whole segment. It decides nothing about which lines to draw: it only draws.
//
// Pixels go straight into the rows of a memory bitmap at 8, 15, 16, 24 and 32 bits in the solid
// drawing mode with clipping on: run by run (line_path::Runs) where the rows lie evenly, as in any
// memory bitmap, else step by step. Anything else (another kind of bitmap or drawing mode, clipping
// off, or coordinates beyond the exact range of the library's own arithmetic) is handed to `line`.
//
// The target's clip rectangle and the drawing mode are read once, when the pen is made: make one
// per draw. It holds a few dozen bytes.
class ChordPen {
public:
    ChordPen(BITMAP* target, int colour);
    ChordPen(const ChordPen&) = delete;
    ChordPen& operator=(const ChordPen&) = delete;

    // Every pixel of the path that lands in the clip rectangle.
    void line(int x1, int y1, int x2, int y2);
    // Only the pixels of the path that land in the uncovered tiles of the coverage mask (built over
    // this pen's clip rectangle with its value), within `uncovered` (a rectangle that holds every
    // uncovered tile), clearing their bits. Since every pixel of the pen gets the same value, a
    // pixel in a covered tile already holds what the first overload would store there.
    void line(int x1, int y1, int x2, int y2, CoverageMask& coverage, const PixelRect& uncovered);

    // Stores the colour in one pixel of the clip rectangle, and covers it in the coverage mask
    // (built as for the overload above): what one chord that is known to paint it stores there.
    // Only for a pen that writes its pixels itself (bytes_per_pixel() != 0).
    void dot(const Pixel& p, CoverageMask& coverage);
    // Whether a pixel of the clip rectangle holds the colour; the same pens only.
    bool holds(const Pixel& p) const;

    // Whether any pixel of the path lands in the clip rectangle (always true for a segment that the
    // pen hands to the library).
    bool lands(int x1, int y1, int x2, int y2) const;
    // Whether the pen hands this segment to the library's `line` rather than writing it itself.
    bool hands_to_library(int x1, int y1, int x2, int y2) const;

    // What a coverage mask of this pen's pixels is built from: the clip rectangle (inclusive), the
    // bytes of a pixel (0 when the pen writes no pixel itself) and the value a painted pixel holds.
    const PixelRect& clip() const { return clip_; }
    int bytes_per_pixel() const { return bytes_per_pixel_; }
    std::uint32_t value() const { return value_; }

    // What the pen has done so far: lines that wrote pixels, pixels written (again where they
    // already held the colour), runs written whole (a path's pixels on one row, one column or one
    // diagonal; see line_path::Runs) and stretches of a tile walked in uncovered tiles.
    const PenCounts& counts() const { return counts_; }

private:
    // Hands a segment to the library, or writes the steps of its path that land in `within`
    // through write<XMajor, Bytes>(path).
    template <class Write>
    void walk(int x1, int y1, int x2, int y2, const PixelRect& within, const Write& write);
    // Writes the steps of a path that lands: run by run where the rows lie evenly, else step by
    // step.
    template <bool XMajor, int Bytes>
    void write(const line_path::Path& path, line_path::Steps steps);

    BITMAP* target_;
    int colour_;
    int bytes_per_pixel_;  // 0 when every segment goes to the library's `line`
    std::uint32_t value_;  // what a pixel holds once the colour is stored in it
    PixelRect clip_;
    // How far apart the rows lie over the clip rectangle, where each is that far from the one
    // above: then a move of a path is a fixed step of the address. None where they lie otherwise.
    std::optional<std::ptrdiff_t> pitch_;
    PenCounts counts_;
};
