#pragma once

#include "fast_draw/tuning.h"

#include <array>
#include <cstdint>

class CoverageMask;

// At the rim of an odd figure's hole what is uncovered is a thin ring of pixels that every chord
// of the nearest pair of steps touches and few paint: the pixels nearest the centre are reached
// only by the chords whose truncated vertices happen to bring them nearer. Walking every chord to
// find those few costs a walk a chord; this decides chord by chord, in a few operations, which
// chords cannot paint an uncovered pixel.
//
// A pixel p painted by a segment lies within half a pixel of the segment's line (the path is the
// nearest pixel across its longer axis), so, from the centre, |p| >= p . u >= d - 1/2, where d is
// the line's distance from the centre and u its unit normal: exact, from the segment's integer
// endpoints. With d_min the least distance any chord of the pair can have and r_max the farthest
// uncovered pixel, p also lies within W = acos((d_min - 1/2) / r_max) of u's direction. The
// uncovered pixels are kept by direction, in buckets. A pixel k buckets from a chord's own lies
// at least (|k| - 1) buckets, less the error of the chord's ideal normal, from its normal, so
// p . u <= |p| cos of that angle: a chord can paint an uncovered pixel only if, over the buckets
// within W of its own, the largest such bound is at least d - 1/2. So a chord that fails the test
// cannot change a pixel, and every chord is still looked at.
//
//
//                 u (the chord's unit normal)
//                 ▲
//     ────────────┼──────────────  the chord's line, d from the centre O
//          p ·    │    · p'        a pixel it paints lies within 1/2 of it: p . u >= d - 1/2
//                 │ d
//                 O ──────► a pixel k buckets from u's direction has p . u <= |p| cos(angle)
//
// The bound rests on one premise: d - 1/2 > 0 for every chord, that is, no chord passes within half
// a pixel of the centre. A chord nearer than that can paint a pixel behind its normal, where
// p . u < 0 and no bound of the filter's holds.
//
// Far from the rim an uncovered pixel is crossed by few chords, yet left to the filter it would let
// through most chords that point its way: its caller settles such pixels before it makes one.
//
// Fixed arrays (about 131 KB): make one on the stack per rim.
class RimFilter {
public:
    // Whether the filter can save more than it costs on a circle of this many chords
    // (tuning::rim_pays_from_chords).
    static bool pays(long chords) { return chords >= tuning::rim_pays_from_chords; }
    // Whether its premise holds for chords none nearer the centre than `nearest`.
    static bool holds_for(double nearest) { return nearest > 0.5; }

    // The uncovered pixels of the mask, for the chords of one circle: chord c's ideal normal points
    // at first_normal + c angle_step; no chord lies nearer the centre than `nearest` (for which
    // holds_for() is true), or is shorter than `shortest`. With more pixels than the filter holds,
    // it lets every chord through.
    RimFilter(const CoverageMask& coverage, int center_x, int center_y, double nearest,
              double shortest, double first_normal, double angle_step);
    RimFilter(const RimFilter&) = delete;
    RimFilter& operator=(const RimFilter&) = delete;

    // Forgets the pixels painted since the filter was made or last refreshed: until then it keeps
    // them, which only lets more chords through.
    void refresh(const CoverageMask& coverage);

    // Whether the filter holds more pixels than it has room for, and lets every chord through.
    bool overflowed() const { return overflow_; }

    // Whether chord c, from (x1, y1) to (x2, y2), may paint an uncovered pixel: never false where
    // it can. Chords taken in the order of their normals share the
    // work of a bucket.
    bool may_paint(long c, int x1, int y1, int x2, int y2) {
        if (overflow_) {
            return true;
        }
        if (c < same_from_ || c >= same_to_) {
            enter_bucket_of(c);
        }
        if (same_bound_ < 0.0) {
            return false;  // d, a distance, is never below it
        }
        // d <= bound, in squares: d = |cross| / length.
        const std::int64_t ax = std::int64_t{x1} - center_x_;
        const std::int64_t ay = std::int64_t{y1} - center_y_;
        const std::int64_t bx = std::int64_t{x2} - center_x_;
        const std::int64_t by = std::int64_t{y2} - center_y_;
        const auto cross = static_cast<double>(ax * by - ay * bx);
        const auto dx = static_cast<double>(bx - ax);
        const auto dy = static_cast<double>(by - ay);
        return cross * cross <= same_bound_ * same_bound_ * (dx * dx + dy * dy);
    }

private:
    // Few enough that working out a bucket's bound, over the buckets within reach, costs less
    // than the walks it saves even where a chord falls in a bucket of its own.
    static constexpr int buckets = 256;
    static constexpr int capacity = 8192;

    struct Kept {
        std::int32_t x;
        std::int32_t y;
        float distance;
        std::int32_t bucket;
    };

    // The bucket of a direction that lies this far into its turn.
    static int bucket_at(double fraction);
    // The largest p . u an uncovered pixel can have for a chord whose normal lies in the bucket.
    float reach_of(int bucket);
    // Makes chord c's bucket the one that may_paint() works with.
    void enter_bucket_of(long c);

    int center_x_;
    int center_y_;
    double first_normal_;
    double angle_step_;
    // Buckets each side of a chord's own that its pixels may lie in; every bucket when the
    // pixels overflow the list.
    int spread_;
    bool overflow_ = false;
    std::array<Kept, capacity> pixels_;
    int count_ = 0;
    // The farthest uncovered pixel of each bucket, laid out from `spread_` buckets before the
    // first to `spread_` past the last, round the turn; -1 where there is none.
    std::array<float, 2 * buckets> farthest_;
    // The cosine of the least angle between a chord's normal and a pixel k buckets away, at
    // spread_ + k.
    std::array<float, buckets + 1> cosine_;
    // reach_of() each bucket, once worked out since the last refresh; NaN until then.
    std::array<float, buckets> reach_;
    // The chords from same_from_ up to same_to_ lie in one bucket: the largest distance from the
    // centre a chord there may have and still paint a pixel the filter keeps.
    long same_from_ = 0;
    long same_to_ = 0;
    double same_bound_ = 0.0;
};
