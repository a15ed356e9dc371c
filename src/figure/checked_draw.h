#pragma once

#include "figure/pulsing_polygon.h"
#include "raster/chord_pen_check.h"

struct BITMAP;

// One of the figure's two draws.
using PolygonDraw = void (PulsingPolygon::*)(BITMAP*) const;

// The figure's draw for a whole run at this colour depth: draw() when ChordPen matches the running
// library's `line`, otherwise draw_with_library().
PolygonDraw checked_polygon_draw(int colour_depth);
PolygonDraw checked_polygon_draw(int colour_depth, LineFunction library_line);
