#pragma once

// Every number the fast draw was tuned by, named once, with what was measured to choose it and
// where (or that it is a guess), and a switch for each of its shortcuts. Instructions are
// callgrind's, of one draw with its vertices worked out afresh, at the states bench/ledger.sh
// measures (docs/frame-cost.md); the raster layer's own numbers are beside its code
// (CoverageMask::probe_points, the run writer's largest_laid_out_base).
namespace tuning {

// The whole chords' probe: first once the pen has written as many pixels as the window holds
// (before then it is seldom covered: the chords cross one another), then every quarter of that.
// Chosen before the gather and not measured since; a guess that has held.
inline constexpr long first_probe_in_windows = 1;
inline constexpr long probes_a_window = 4;

// The mask is built once the probe sees no more than this many of its points bare, where settling
// what is left costs less than the chords still to write. 2 saves up to 15 % against 0 (3153 and
// 1001, bottom); 4 and 8 cost up to 9 % and 16 % more than 2 (measured with the covered core,
// since removed).
inline constexpr int bare_points_settled = 2;
// What settling a bare pixel costs, in pixels written whole: some 900 to 1 200 instructions
// against 4 to 6 a written pixel (523 to 96 000 vertices).
inline constexpr double settle_cost_in_pixels = 200.0;

// From this many vertices on, the pairs after the nearest are interleaved. At 300 vertices,
// where a pair's chords pass a pixel several pixels apart, the interleaved order leaves some
// 1 000 pixels that take 15 chord tests each: 1.5 times the work; from 523 to 3153 it saves a
// sixth to two fifths. Between the two, not measured.
inline constexpr int interleaved_from = 400;
// The pairs interleaved at once; the program's figures have at most some 60 that can land, so
// more come only in figures whose radius is within a few times the window's size. A bound on
// the stack (136 bytes a pair), not a measured number.
inline constexpr int interleaved_pairs = 64;

// The chords of each pair tested first against a bare pixel, from the one whose ideal line
// passes through it outward, before the rest of any pair's. At 96 000 vertices, the mask built at
// 8 bare points (3 958 pixels to settle): 2, 4 and 8 took 4 160, 4 228 and 4 342 chord tests, one
// pass over every candidate 68 162.
inline constexpr long first_look = 4;
// The distances of this many pairs from the nearest out are worked out once a draw, where a
// settled pixel would take a cosine for each it looks at; the program's figures have at most
// some 60 that can land. A bound on the stack (12 KB), not a measured number.
inline constexpr int pairs_held = 512;

// The band round an odd figure's hole that the nearest pair's chords settle chord by chord: up
// to twice the nearest chords' distance, and this far beyond them. Gathered from there out, a
// pixel takes at most a few thousand instructions at 96 001 vertices; nearer in, tens of
// thousands (measured before the gather, and on it at 96 001).
inline constexpr double band_beyond_rim = 32.0;
// With no more bare pixels than this in the band, they are gathered all the same: the rim
// filter's set-up costs about as much as gathering that many. A guess.
inline constexpr long band_worth_a_rim = 8;
// The rim filter pays from circles of this many chords: its own work (each uncovered pixel's
// direction, a bound for each direction) is about that of walking a few hundred chords; at 3153
// it saved a fifth of the draw's instructions (measured before the gather).
inline constexpr long rim_pays_from_chords = 1024;
// The rim filter forgets the pixels painted since it last did every this many chords, when any
// were, and at least this often: refreshed only when pixels were painted, it saved 5 % at 6107
// and 24 001.
inline constexpr long rim_refresh_least = 64;
inline constexpr long rim_refreshes_a_circle = 128;

// The check builds' look at the pixels the gather passes over: each against every chord of the
// pairs within twice the slack of it, until a draw has tested this many chords. Chosen to keep
// the counts test in the sanitizer build within a minute.
inline constexpr long passed_over_check_chords = 1L << 21;

// A run of chords selected against a rectangle is widened by this many chords at each end: the
// angles worked out here and those of the vertices are rounded differently, by far less than a
// chord's turn. A generous guess; near a pixel the gather widens by 1/64 of a chord.
inline constexpr double margin_in_chords = 2.0;
inline constexpr double margin_near_a_pixel = 1.0 / 64.0;

}  // namespace tuning

// The shortcuts, each on unless a build names it in POLYPULSE_WITHOUT (bench/ledger.sh builds one
// with each off, -DPOLYPULSE_WITHOUT=gather and so on); off, the draw paints the same pixels the
// plain way.
namespace shortcut {

enum class Name {
    none,
    gather,             // off: whole chords to the end, no probe and no coverage mask
    interleaved_pairs,  // off: the pairs one after another, each whole
    spread_order,       // off: each pair's chords in the order of their index
    adaptive_stop,      // off: the mask built only once the probe sees no bare point
    rim_walk,           // off: the band round an odd hole gathered like every other pixel
    first_look,         // off: every candidate of a pair tested before the next pair's
    pair_table,         // off: each pair's distances worked out where the gather asks for them
    fast_acos,          // off: the library's acos near a pixel
};

#ifndef POLYPULSE_WITHOUT
#define POLYPULSE_WITHOUT none
#endif
inline constexpr Name off = Name::POLYPULSE_WITHOUT;

inline constexpr bool gather = off != Name::gather;
inline constexpr bool interleaved_pairs = off != Name::interleaved_pairs;
inline constexpr bool spread_order = off != Name::spread_order;
inline constexpr bool adaptive_stop = off != Name::adaptive_stop;
inline constexpr bool rim_walk = off != Name::rim_walk;
inline constexpr bool first_look = off != Name::first_look;
inline constexpr bool pair_table = off != Name::pair_table;
inline constexpr bool fast_acos = off != Name::fast_acos;

}  // namespace shortcut
