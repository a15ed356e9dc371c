#pragma once

struct BITMAP;

// A function with the signature of the library's `line`.
using LineFunction = void (*)(BITMAP*, int, int, int, int, int);

// Whether ChordPen paints exactly what `library_line` paints, on memory bitmaps of the given colour
// depth: a fixed set of a few thousand segments in every direction, ending on, inside and beside
// every edge of the clip rectangle (the whole bitmap, and a smaller one), plus segments running
// ten thousand pixels across. ChordPen follows the path of the library it was written
// against; a build of the library that draws lines differently is caught here.
bool chord_pen_matches(int colour_depth, LineFunction library_line);

