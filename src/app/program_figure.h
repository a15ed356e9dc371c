#pragma once

#include "figure/pulsing_polygon.h"

// The figure the program draws, for a screen of this size: centred, radius 100, an upper bound of
// 0.4 of the height, 10 vertices. The tests, benchmarks and tools make it here too, so that they
// see the figures of a real run.
inline PulsingPolygon program_figure(int screen_width, int screen_height) {
    constexpr int initial_radius = 100;
    constexpr double max_radius_share_of_height = 0.4;
    constexpr int initial_vertex_count = 10;
    return PulsingPolygon(screen_width / 2, screen_height / 2, initial_radius,
                          static_cast<int>(screen_height * max_radius_share_of_height),
                          initial_vertex_count);
}
