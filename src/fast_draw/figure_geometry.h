#pragma once

// What the fast draw knows of a figure: n vertices on a circle, vertex i at the angle
// i angle_step + rotation, truncated to whole pixels, and every chord (i, j) with j >= i + 2 drawn.
// The draw takes the vertices as they are and reasons about the chords from the ideal geometry;
// the floats of the figure's own state widen to these doubles exactly.
struct FigureGeometry {
    int vertex_count;
    int center_x;
    int center_y;
    double radius;
    double angle_step;
    double rotation;
    // vertex_count entries each, valid for the draw.
    const int* x;
    const int* y;
};
