#pragma once

#include "scene/pulsing_polygon.h"

struct BITMAP;

// A function with the signature of the library's `line`.
using LineFunction = void (*)(BITMAP*, int, int, int, int, int);

// One of the figure's two draws.
using PolygonDraw = void (PulsingPolygon::*)(BITMAP*) const;

// Whether ChordPen paints exactly what `library_line` paints, on memory bitmaps of the given colour
// depth: a fixed set of a few thousand segments in every direction, ending on, inside and beside
// every edge of the clip rectangle (the whole bitmap, and a smaller one), plus segments running
// ten thousand pixels across. ChordPen follows the path of the library it was written
// against; a build of the library that draws lines differently is caught here.
bool chord_pen_matches(int colour_depth, LineFunction library_line);

// The figure's draw for a whole run at this colour depth: draw() when ChordPen matches the running
// library's `line`, otherwise draw_with_library().
PolygonDraw checked_polygon_draw(int colour_depth);
PolygonDraw checked_polygon_draw(int colour_depth, LineFunction library_line);
