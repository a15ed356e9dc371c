#pragma once

#include "fast_draw/chord_selection.h"
#include "fast_draw/covered_core.h"
#include "fast_draw/figure_geometry.h"
#include "fast_draw/rim_filter.h"
#include "fast_draw/spread_order.h"
#include "raster/chord_pen.h"
#include "raster/coverage_mask.h"
#include "raster/draw_counts.h"
#include "raster/pixel_rect.h"

#include <optional>

struct BITMAP;

// The steps of the chords that can paint a pixel of the target's clip rectangle (all of them
// when clipping is off); an empty range when none can.
ChordSelection::StepRange steps_that_can_land(const FigureGeometry& figure, BITMAP* target);

// One draw of the figure's white chords into a target: which chords to offer, in what order, which
// to skip, and when to stop. See figure_draw.cpp for why it paints exactly what one library `line`
// per chord paints. Make one per draw, on the stack, so that a frame allocates nothing: it holds the
// draw's pen and coverage mask (some 78 KB), and its rim phase a rim filter (some 168 KB more; the
// list of scattered pixels before it, 32 KB, is gone by then), so that a draw takes about 250 KB of
// stack at most, well within the 8 MB a thread has.
class FigureDraw {
public:
    FigureDraw(const FigureGeometry& figure, BITMAP* target);
    FigureDraw(const FigureDraw&) = delete;
    FigureDraw& operator=(const FigureDraw&) = delete;

    DrawCounts run();

private:
    // Where the whole-chord phase stopped, the coverage mask just built: the pair it was drawing,
    // that pair's chords, and how far through them it had come.
    struct Stop {
        int m;
        ChordSelection::Runs chords;
        SpreadOrder order;
    };

    // The phases, in the order run() calls them.
    std::optional<Stop> draw_whole_chords();
    void draw_uncovered(Stop stop);
    void settle_scattered(int m);
    bool settle_alone(int m, const RimFilter::Pixel& p);
    void draw_pair_uncovered(int m, const ChordSelection::Runs& chords, SpreadOrder order);
    void draw_rim(int m, const ChordSelection::Runs& chords);
    bool settle(int m, const RimFilter::Pixel& p);

    int n() const { return figure_.vertex_count; }
    // A chord's endpoints: its two vertices.
    struct Ends {
        int x1;
        int y1;
        int x2;
        int y2;
    };
    Ends ends(const ChordSelection::Chord& chord) const {
        return {figure_.x[chord.from], figure_.y[chord.from], figure_.x[chord.to],
                figure_.y[chord.to]};
    }
    // The pairs from the one nearest a diameter outward, while one can land.
    int first_pair() const { return n() / 2; }
    bool pair_can_land(int m) const { return m >= steps_.first || n() - m <= steps_.last; }
    // The least ideal distance from the centre of the pair's chords, and the greatest.
    double nearest_distance(int m) const;
    double farthest_distance(int m) const;
    // The pair's chords that may paint a pixel of `rect`.
    ChordSelection::Runs chords_crossing(int m, const PixelRect& rect) const;

    // A chord written whole but for the covered core.
    void write_whole(const ChordSelection::Chord& chord);
    // Whether a probe is due, and its outcome: the coverage mask built.
    bool probe_due() const { return pen_.counts().pixels_written >= next_probe_; }
    bool probe();
    // A chord written where it crosses uncovered tiles within what is uncovered.
    void write_uncovered(const ChordSelection::Chord& chord);

    // The test builds' checks of what the draw passes over.
    void check_dropped(int m, const ChordSelection::Runs& chords, const PixelRect& rect) const;
    void check_unsettled(int m, const RimFilter::Pixel& p) const;
    bool lands_nowhere_in(const ChordSelection::Chord& chord, const PixelRect& rect) const;

    FigureGeometry figure_;
    BITMAP* target_;
    bool clipped_;
    ChordSelection::StepRange steps_;
    ChordSelection selection_;
    ChordPen pen_;
    CoverageMask coverage_;
    // Holds every uncovered tile once the coverage is built.
    PixelRect uncovered_;
    // The disc round an odd figure's hole, which no chord paints: probes pass over it.
    CoverageMask::Disc hole_;
    CoveredCore core_;
    long next_probe_;
    long probe_every_;
    // What the draw itself did; run() adds the pen's part.
    DrawCounts counts_;
};
