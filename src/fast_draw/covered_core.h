#pragma once

#include "raster/pixel_rect.h"

#include <cstdint>
#include <optional>

struct BITMAP;

// The covered core: a rectangle round the figure's centre whose every pixel, but for those of the
// hole box, is known to hold the chords' value, read from the target. The chords of the pairs
// nearest the centre cross it again and again long before the rest of the window is covered;
// while whole chords are written, the steps of each that fall in the core (one run along the
// path, and the hole box's one run within it) can go unwritten, since storing the value again
// changes nothing.
//
// It only grows, a ring at a time outward, and only over pixels read and found to hold the value:
// pixels that hold it never change again (every chord stores that one value).
class CoveredCore {
public:
    // A core round (center_x, center_y) within `clip`; `hole` (inclusive, possibly empty, within
    // the clip) is never claimed: the core, once it has any pixel, holds it whole.
    CoveredCore(int center_x, int center_y, const PixelRect& clip, const PixelRect& hole);

    // Reads rings of pixels beyond the core, of the memory bitmap's `bytes` bytes a pixel, and
    // takes each in while every pixel of it holds `value`. The first pixel that does not is read
    // first next time: while it stays bare, that one read is all a growth costs.
    void grow(BITMAP* target, int bytes, std::uint32_t value);

    // The core (empty until it has grown) and the hole box within it.
    PixelRect covered() const;
    const PixelRect& hole() const { return hole_; }

private:
    // The square round the centre with this half side, cut to the clip rectangle.
    PixelRect square(int half) const;

    int center_x_;
    int center_y_;
    PixelRect clip_;
    PixelRect hole_;
    // The half side of the first square the core may take in.
    int first_half_;
    // The half side of the core's square; -1 while the core is empty.
    int half_ = -1;
    // The first pixel found bare beyond the core, which stopped it: it grows no further until
    // that pixel holds the value.
    std::optional<Pixel> stopped_at_;
};
