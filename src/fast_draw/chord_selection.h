#pragma once

#include "raster/pixel_rect.h"

#include <array>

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
// all the way round.
class ChordSelection {
public:
    // How far from its ideal line a pixel of a drawn chord can lie. Each vertex is its ideal point
    // truncated, less than sqrt(2) away, so every point of the drawn segment lies less than sqrt(2)
    // from the ideal chord, and the library's path strays at most half a pixel from the segment.
    // One more pixel covers the rounding of the vertices' angles, cosines and sines and of the
    // bounds drawn from this (all far below a pixel for any radius a run reaches).
    static constexpr double path_slack = 1.4142135623730951 + 0.5 + 1.0;

    // Chords from first to last, inclusive.
    struct Run {
        long first;
        long last;

        bool operator==(const Run&) const = default;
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
        bool operator==(const Runs& other) const;
    };
    // The steps whose chords may be drawn, inclusive.
    struct StepRange {
        int first;
        int last;

        bool holds(int step) const { return step >= first && step <= last; }
    };

    ChordSelection(int vertex_count, int center_x, int center_y, double radius, double angle_step,
                   double rotation);

    // The runs of i, in increasing order and apart, that hold every chord (i, i + step) of which a
    // pixel can land in the rectangle, given that every pixel a chord paints lies within `slack`
    // of its ideal line.
    Runs crossing(int step, const PixelRect& rect, double slack) const;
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
