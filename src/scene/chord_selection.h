#pragma once

#include "scene/pixel_rect.h"

#include <array>

// Which chords of a regular figure can paint a pixel of a rectangle, from the figure's ideal
// geometry alone: no vertex is computed.
//
// Vertex i lies at the angle a_i = i s + rotation (s the angle step) on the circle of radius R
// around the centre. The chord from vertex i to vertex i + m is then the line whose normal points
// at the angle (i + m / 2) s + rotation and which lies at the signed distance R cos(m s / 2) from
// the centre: for a span m the chords are the tangents of one circle, one every s of turn. A line
// crosses a disc (centre q at the angle phi and distance D from the figure's centre, radius rho)
// exactly when |D cos(normal - phi) - R cos(m s / 2)| <= rho, which holds on one or two arcs of
// normals, and so for one or two runs of i, each of which may wrap past the last chord of the span:
// at most four runs of i. The rectangle is taken as the disc around it, grown by the slack that
// the drawn chords stray from their ideal lines, and each run by a few chords at each end.
class ChordSelection {
public:
    // The chords (i, i + span) for i from first to last, inclusive.
    struct Run {
        long first;
        long last;
    };
    struct Runs {
        std::array<Run, 6> run;
        int count = 0;

        long chords() const;
    };
    ChordSelection(int vertex_count, int center_x, int center_y, double radius, double angle_step,
                   double rotation);

    // The runs of i, in increasing order and apart, that hold every chord (i, i + span) of which
    // a pixel can land in the rectangle, given that every pixel a chord paints lies within
    // `slack` of its ideal line.
    Runs crossing(int span, const PixelRect& rect, double slack) const;
    // Every chord of the span.
    Runs all(int span) const;

private:
    int vertex_count_;
    double center_x_;
    double center_y_;
    double radius_;
    double angle_step_;
    double rotation_;
};
