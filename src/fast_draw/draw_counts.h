#pragma once

#include "raster/pen_counts.h"

// What one draw of the figure did, for the tests and benchmarks that bound a frame's work rather
// than time it: what its pen wrote, and what the draw itself offered, probed and settled, each
// field counting one thing. The last three say which paths the draw took.
struct DrawCounts {
    PenCounts pen;
    long chords_offered = 0;        // chords the draw looked at, written or passed over
    long probes = 0;                // looks at how much of the target is bare
    long coverage_builds = 0;       // coverage masks built: the gather ran
    long pixels_settled = 0;        // bare pixels painted one at a time, by a chord near them
    long pixels_passed_over = 0;    // bare pixels no chord still to come can paint
    long chords_tested = 0;         // chords tested against one bare pixel
    long bare_points_at_build = 0;  // of the probe's points, bare when the mask was built
    long rim_band_pixels = 0;       // bare pixels in the band round an odd hole, left to the rim
    long rim_walks = 0;             // circles of chords looked at chord by chord round a hole
    long rim_lists_filled = 0;      // of those, walks whose filter could not hold every pixel
};
