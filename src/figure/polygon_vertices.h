#pragma once

// The vertices of a regular polygon as the program places them: vertex i lies at the angle
// i * angle_step + rotation, formed in double from the float fields, and each coordinate is the
// double centre + cos (or sin) * radius truncated toward zero. Every pixel of the animation
// depends on those exact integers.

struct PolygonVertex {
    int x;
    int y;
};

// Vertex i, by the expression itself: one cos and one sin. The reference for the function below,
// and what it falls back to wherever it cannot be sure of a coordinate.
PolygonVertex exact_polygon_vertex(int i, int center_x, int center_y, float radius,
                                   float angle_step, float rotation);

// Writes vertices 0 .. count - 1 to xs[0 .. count - 1] and ys[0 .. count - 1], the very integers
// exact_polygon_vertex gives, touching nothing past count (nothing at all for count <= 0). Walks
// the circle by turning points, four lanes four steps at a time, from cos and sin taken afresh
// every 1024 vertices; a vertex with a walked coordinate too near an integer for its truncation
// to be certain is taken from exact_polygon_vertex instead, as is every vertex of a figure beyond
// the walk's reach (values not finite, angles past 2^40, coordinates near the ends of the int
// range). Returns how many vertices were so taken. Where the expression itself cannot give an
// int (a NaN, a coordinate out of range), neither can this.
int compute_polygon_vertices(int count, int center_x, int center_y, float radius,
                             float angle_step, float rotation, int* xs, int* ys);
