#pragma once

#include "fast_draw/figure_geometry.h"
#include "raster/pixel_rect.h"

#include <array>
#include <optional>

// Which chords of a regular figure can paint a pixel of a rectangle, from the figure's ideal
// geometry alone: no vertex is computed.
//
// Vertex i lies at the angle a_i = i s + rotation (s the angle step) on the circle of radius R
// around the centre. The chord from vertex i to vertex i + m is then the line whose normal points
// at the angle (i + m / 2) s + rotation and which lies at the signed distance R cos(m s / 2) from
// the centre: for a step m the chords are the tangents of one circle, one every s of turn. A line
// crosses a disc (centre q at the angle phi and distance D from the figure's centre, radius rho)
// exactly when |D cos(normal - phi) - R cos(m s / 2)| <= rho, which holds on one or two arcs of
// normals. Reduced to a turn, an arc is one run of i or, where it wraps past the step's last chord,
// two: at most four runs a step. The rectangle is taken as the disc around it, grown by the slack
// that the drawn chords stray from their ideal lines, and each run by a few chords at each end.
//
// Steps m and n - m lie at the same distance from the centre, on opposite sides, and between them
// make one circle of n chords (pair()): chord c joins vertex c to vertex c + m for c < n - m, and
// vertex c - (n - m) to vertex c from there on (a chord of step n - m, from its lower vertex as
// every chord is drawn). So numbered, their normals turn by one step from each chord to the next
// all the way round. With n = 7, the pair of steps 3 and 4:
//
//     chord c   0     1     2     3     4     5     6
//     step      3     3     3     3     4     4     4
//     vertices  0-3   1-4   2-5   3-6   0-4   1-5   2-6
//     normal    1.5s  2.5s  3.5s  4.5s  2s+pi 3s+pi 4s+pi   (+ rotation)
//
// where chords 4 to 6 (step 4, at a negative distance) point their normals the other way: 2s + pi
// is 5.5s, one step on from chord 3's 4.5s (7s being a turn).
class ChordSelection {
public:
    // How far from its ideal line a drawn chord, and a pixel of its path, can lie. Take n = (nx, ny)
    // the ideal line's unit normal.
    //   - Each vertex is its ideal point truncated toward zero: off by less than 1 in x and in y,
    //     so by less than |nx| + |ny| across the ideal line. A point of the drawn segment is a mean
    //     of its two vertices, off by no more than they are: within |nx| + |ny| <= sqrt(2).
    //   - The library's path is, at each step of the segment's longer axis, the pixel nearest the
    //     segment along its shorter one: within 1/2 of a segment point along that axis, which
    //     moves it across the ideal line by 1/2 |n . axis| <= 1/2 max(|nx|, |ny|).
    //   - So a path pixel lies within |nx| + |ny| + max(|nx|, |ny|) / 2; with n at the angle t from
    //     the nearer axis (0 <= t <= pi / 4) that is sin t + 3/2 cos t, at most sqrt(1 + 9/4) =
    //     sqrt(3.25), reached where tan t = 2/3.
    // Both bounds are strict, and each gets `rounding_slack` for the rounding of the vertices'
    // angles, cosines and sines and of the bounds drawn from them (below a thousandth of a pixel
    // for any radius and rotation a run reaches in months). The farthest painted pixel measured on
    // the program's frames lies 1.25 to 1.48 from its line; random segments come within 2 % of
    // the bound (chord_selection_test.cpp).
    static constexpr double rounding_slack = 0.05;
    static constexpr double segment_slack = 1.4142135623730951 + rounding_slack;
    static constexpr double path_slack = 1.8027756377319946 + rounding_slack;

    // Chords from first to last, inclusive.
    struct Run {
        long first;
        long last;
    };
    // Runs in increasing order and apart: four for a step, eight for a pair of steps.
    struct Runs {
        std::array<Run, 8> run;
        int count = 0;

        long chords() const;
        // The chord at this place of the runs, counted from the first; place < chords().
        long at(long place) const;
        // Holds chord c.
        bool holds(long c) const;
    };
    // The steps whose chords may be drawn, inclusive.
    struct StepRange {
        int first;
        int last;

        bool holds(int step) const { return step >= first && step <= last; }
    };

    ChordSelection(int vertex_count, int center_x, int center_y, double radius, double angle_step,
                   double rotation);

    // A disc, as the figure's centre sees it: its centre's distance and direction, and its radius.
    struct Disc {
        double distance;
        double angle;
        double radius;
    };
    // The disc round a rectangle, grown by `slack`.
    Disc disc_around(const PixelRect& rect, double slack) const;
    // The disc of radius `slack` round a pixel at (dx, dy) from the figure's centre, `distance`
    // from it.
    static Disc disc_around(double dx, double dy, double distance, double slack);

    // The runs of i, in increasing order and apart, that hold every chord (i, i + step) of which a
    // pixel can land in the rectangle, given that every pixel a chord paints lies within `slack`
    // of its ideal line.
    Runs crossing(int step, const PixelRect& rect, double slack) const;
    // The same for the chords whose ideal lines cross the disc; `distance` is distance(step).
    Runs crossing(int step, double distance, const Disc& disc) const;
    // The chords of the step whose ideal lines cross a small disc round a point (a pixel and the
    // slack), each run with the chord to test first: the one whose ideal line passes nearest the
    // point. Where the point lies well beyond the step's circle, the two arcs of normals are each
    // centred on a line through the point and bounded by the slope of acos: one acos and one
    // square root, where crossing() takes two of each and sorts its runs. Runs may overlap.
    struct NearPoint {
        std::array<Run, 4> run;
        std::array<long, 4> first_tested;
        int count = 0;
    };
    NearPoint near_point(int step, double distance, const Disc& point) const;
    // A turn's worth of chords: 2 pi / angle step.
    double period() const;
    // Every chord of the step.
    Runs all(int step) const;

    // The same for steps m and n - m (m <= n - m) as one circle of chords (above), of those two
    // steps only the ones in `steps`.
    Runs pair_crossing(int m, const StepRange& steps, const PixelRect& rect, double slack) const;
    Runs pair_all(int m, const StepRange& steps) const;

    // The signed distance from the centre of the ideal chords of a step: R cos(step s / 2).
    double distance(int step) const;
    // Where the normal of chord c of the circle of steps m and n - m points, towards the chord.
    double pair_normal(int m, long c) const;

    // The number of chords in that circle: n, or n / 2 where both steps are n / 2.
    long pair_count(int m) const { return 2 * m == vertex_count_ ? m : vertex_count_; }

    // Chord c of the circle of steps m and n - m: its two vertices, lower first.
    struct Chord {
        int from;
        int to;
    };
    Chord pair_chord(int m, long c) const {
        const long partner = vertex_count_ - m;
        return c < partner ? Chord{static_cast<int>(c), static_cast<int>(c + m)}
                           : Chord{static_cast<int>(c - partner), static_cast<int>(c)};
    }

private:
    template <class OfStep>
    Runs pair_of(int m, const StepRange& steps, const OfStep& of_step) const;

    int vertex_count_;
    double center_x_;
    double center_y_;
    double radius_;
    double angle_step_;
    double rotation_;
};

// The steps of the figure's chords that can paint a pixel of the clip rectangle (all of them where
// there is none, clipping being off); an empty range when none can.
ChordSelection::StepRange steps_that_can_land(const FigureGeometry& figure,
                                              const std::optional<PixelRect>& clip);
