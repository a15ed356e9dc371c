#pragma once

// What a draw did, for the tests and benchmarks that bound a frame's work rather than time it.
// The pen counts what it writes and the figure's draw what it offers and probes, each its own
// fields; a draw's counts are the sum of the two.
struct DrawCounts {
    long chords_offered = 0;   // chords the figure's draw looked at
    long lines_walked = 0;     // chords whose path the pen walked
    long pixels_written = 0;   // pixels stored, again where they already held the colour
    long runs_written = 0;     // runs of a path written at once: a row, a column or a diagonal
    long tile_stretches = 0;   // stretches of an uncovered tile walked
    long probes = 0;           // looks at whether the target is covered
    long coverage_builds = 0;  // coverage masks built
    long pixels_settled = 0;   // uncovered pixels painted one at a time, by a chord near them
    long pixels_passed_over = 0;  // uncovered pixels no chord still to come can paint
    long chords_tested = 0;    // chords tested against one such pixel
    long bare_points_at_build = 0;  // bare points the probe saw when the mask was built
    long rim_walks = 0;        // circles of chords looked at chord by chord round an odd hole
    long rim_lists_filled = 0;  // of those, walks whose filter could not hold every pixel

    DrawCounts& operator+=(const DrawCounts& other) {
        chords_offered += other.chords_offered;
        lines_walked += other.lines_walked;
        pixels_written += other.pixels_written;
        runs_written += other.runs_written;
        tile_stretches += other.tile_stretches;
        probes += other.probes;
        coverage_builds += other.coverage_builds;
        pixels_settled += other.pixels_settled;
        pixels_passed_over += other.pixels_passed_over;
        chords_tested += other.chords_tested;
        bare_points_at_build += other.bare_points_at_build;
        rim_walks += other.rim_walks;
        rim_lists_filled += other.rim_lists_filled;
        return *this;
    }
};
