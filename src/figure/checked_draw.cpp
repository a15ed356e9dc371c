/*
 * Both overloads come down to one pen comparison per call, and no result is kept here.
 */
#include "figure/checked_draw.h"

#include <allegro.h>

// Takes Allegro's own line as the reference.
PolygonDraw checked_polygon_draw(int colour_depth) {
    return checked_polygon_draw(colour_depth, line);
}

PolygonDraw checked_polygon_draw(int colour_depth, LineFunction library_line) {
    return chord_pen_matches(colour_depth, library_line) ? &PulsingPolygon::draw
                                                        : &PulsingPolygon::draw_with_library;
}
