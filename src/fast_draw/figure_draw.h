#pragma once

#include "raster/chord_pen.h"
#include "fast_draw/chord_selection.h"
#include "raster/coverage_mask.h"
#include "fast_draw/covered_core.h"
#include "fast_draw/figure_geometry.h"
#include "raster/pixel_rect.h"

struct BITMAP;

// What one draw of the figure did, for the tests and benchmarks that bound a frame's work.
struct DrawCounts {
    long chords_offered = 0;   // chords the traversal looked at
    long lines_walked = 0;     // chords whose path the pen walked
    long pixels_written = 0;   // pixels stored, again where they already held the colour
    long tile_stretches = 0;   // stretches of an open tile walked
    long probes = 0;           // looks at whether the target is covered
    long coverage_builds = 0;  // coverage masks built: at most one a draw
};

// The spans of the chords that can paint a pixel of the target's clip rectangle (all of them
// when clipping is off); an empty range when none can.
ChordSelection::SpanRange spans_that_can_land(const FigureGeometry& figure, BITMAP* target);

// One draw of the figure's white chords into a target: which chords to offer, in what order, which
// to skip, and when to stop. See figure_draw.cpp for why it paints exactly what one library `line`
// per chord paints. Make one per draw: it holds the draw's pen and coverage mask (some 77 KB, on
// the stack, so that a frame allocates nothing).
class FigureDraw {
public:
    FigureDraw(const FigureGeometry& figure, BITMAP* target);
    FigureDraw(const FigureDraw&) = delete;
    FigureDraw& operator=(const FigureDraw&) = delete;

    DrawCounts run();

private:
    struct Pixel {
        int x;
        int y;
    };

    void draw_pair(int m);
    void draw_rim(int m, const ChordSelection::Runs& chords);
    bool settle_far_pixels(int m, double far);
    bool settle(int m, const Pixel& p);
    ChordSelection::Runs select(int m);
    void offer(const ChordSelection::Chord& chord);
    void probe_if_due();
    // The test builds' checks of what the draw passes over.
    void check_dropped(int m, const ChordSelection::Runs& chords) const;
    void check_unsettled(int m, const Pixel& p) const;
    bool lands_nowhere_in(const ChordSelection::Chord& chord, const PixelRect& rect) const;

    static constexpr long far_pixel_capacity = 4096;

    FigureGeometry figure_;
    BITMAP* target_;
    const int* x_;
    const int* y_;
    int n_;
    bool clipped_;
    ChordSelection::SpanRange spans_;
    ChordSelection selection_;
    ChordPen pen_;
    CoverageMask coverage_;
    // Holds every open tile once the coverage is built; the clip rectangle until then.
    PixelRect uncovered_;
    // The disc round an odd figure's hole, which no chord paints: probes pass over it.
    CoverageMask::Disc hole_;
    CoveredCore core_;
    long next_probe_;
    long probe_every_;
    DrawCounts counts_;
};
