#pragma once

#include "raster/pixel_rect.h"

#include <optional>

struct BITMAP;

// A target's clip rectangle, inclusive on every side (the library keeps its right and bottom one
// past): the one place that turns the library's bounds into a PixelRect.
PixelRect clip_rect_of(BITMAP* target);

// The same where the library clips to it; none where clipping is off, and `line` writes wherever
// a segment runs.
std::optional<PixelRect> clipping_of(BITMAP* target);
