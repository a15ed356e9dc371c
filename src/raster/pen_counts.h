#pragma once

// What a chord pen wrote, for the tests and benchmarks that bound a frame's work rather than time
// it: each field counts one thing.
struct PenCounts {
    long lines_walked = 0;    // segments whose path the pen walked itself
    long pixels_written = 0;  // pixels stored, again where they already held the colour
    long runs_written = 0;    // runs of a path written at once: a row, a column or a diagonal
    long tile_stretches = 0;  // stretches of an uncovered tile walked

};
