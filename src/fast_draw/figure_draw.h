#pragma once

#include "fast_draw/chord_selection.h"
#include "fast_draw/draw_counts.h"
#include "fast_draw/figure_geometry.h"
#include "fast_draw/spread_order.h"
#include "fast_draw/tuning.h"
#include "raster/chord_pen.h"
#include "raster/coverage_mask.h"
#include "raster/pixel_rect.h"

#include <array>
#include <optional>

struct BITMAP;

// One draw of the figure's white chords into a target: which chords to offer, in what order, which
// to skip, and when to stop. See figure_draw.cpp for why it paints exactly what one library `line`
// per chord paints. Make one per draw, on the stack, so that a frame allocates nothing: it holds the
// draw's pen, coverage mask (some 69 KB) and table of the pairs' distances (12 KB), its whole
// chords the interleaved pairs' runs (9 KB) and its rim phase a rim filter (some 131 KB), so that a
// draw takes about 220 KB of stack at most, well within the 8 MB a thread has.
class FigureDraw {
public:
    FigureDraw(const FigureGeometry& figure, BITMAP* target);
    FigureDraw(const FigureDraw&) = delete;
    FigureDraw& operator=(const FigureDraw&) = delete;

    DrawCounts run();

private:
    // The phases, in the order run() calls them. draw_whole_chords() returns, once the coverage
    // mask is built, the nearest pair it did not write whole.
    std::optional<int> draw_whole_chords();
    void settle_bare(int from);
    // The rim's pair m, none of whose drawn chords lies nearer the centre than `nearest`.
    void draw_rim(int m, double nearest);

    // Settling one bare pixel on its own (gather): painted by the first chord found to paint it
    // among the pairs from `from` outward, or passed over where none can.
    void settle(const Pixel& p, int from);
    bool settle_in_pair(const Pixel& p, int m, const ChordSelection::Disc& near, long first,
                        long end, bool& untested);
    void pass_over(const Pixel& p, int from);

    int n() const { return figure_.vertex_count; }
    // A chord's endpoints: its two vertices.
    struct Ends {
        int x1;
        int y1;
        int x2;
        int y2;
    };
    Ends ends(int from, int to) const {
        return {figure_.x[from], figure_.y[from], figure_.x[to], figure_.y[to]};
    }
    Ends ends(const ChordSelection::Chord& chord) const { return ends(chord.from, chord.to); }
    // The pairs from the one nearest a diameter outward, while one can land: m from first_pair()
    // down to last_pair_.
    int first_pair() const { return n() / 2; }
    bool pair_can_land(int m) const { return m >= steps_.first || n() - m <= steps_.last; }
    // The ideal distances from the centre of a pair's chords: each step's, signed
    // (ChordSelection::distance), and the nearer of the two.
    struct PairDistances {
        double of_step;
        double of_partner;
        double nearest;
    };
    PairDistances distances_of(int m) const;
    PairDistances pair_distances(int m) const;
    double nearest_distance(int m) const { return distances_of(m).nearest; }
    // The pair's chords that may paint a pixel of `rect`.
    ChordSelection::Runs chords_crossing(int m, const PixelRect& rect) const;

    // A chord written whole.
    void write_whole(const ChordSelection::Chord& chord);
    // Whether a probe is due, and its outcome: the coverage mask built.
    bool probe_due() const { return pen_.counts().pixels_written >= next_probe_; }
    bool probe();
    bool settling_pays(int bare_points);
    // A chord written where it crosses uncovered tiles.
    void write_uncovered(const ChordSelection::Chord& chord, const PixelRect& uncovered);

    // The test builds' checks of what the draw passes over.
    void check_dropped(int m, const ChordSelection::Runs& chords, const PixelRect& rect) const;
    void check_passed_over(const Pixel& p, int from);
    bool lands_nowhere_in(const ChordSelection::Chord& chord, const PixelRect& rect) const;

    FigureGeometry figure_;
    BITMAP* target_;
    bool clipped_;
    ChordSelection::StepRange steps_;
    ChordSelection selection_;
    ChordPen pen_;
    CoverageMask coverage_;
    // The disc round an odd figure's hole, which no chord paints: probes pass over it.
    CoverageMask::Disc hole_;
    std::optional<long> chords_to_offer_;
    long next_probe_;
    long probe_every_;
    int last_pair_;
    // distances_of() the pairs from first_pair() on, as many as it holds (tuning::pairs_held).
    std::array<PairDistances, tuning::pairs_held> pairs_;
    int pairs_known_ = 0;
    // What the check builds have left to spend on checking pixels passed over, in chords.
    long check_budget_;
    // What the draw itself did; run() adds the pen's counts.
    DrawCounts counts_;
};
