#pragma once

// Visits 0, 1, ..., count - 1 once each in bit-reversal order (the order of their bits reversed, as
// a radix-2 FFT reorders its samples): of the b bits that
// count - 1 needs, the lowest becomes the highest. With 16 places (b = 4) the order is
//
//     0 8 4 12 2 10 6 14 1 9 5 13 3 11 7 15
//
// each pass halving the gaps the one before left: after 2 places the gaps are 8 apart, after 4,
// 4 apart, after 8, 2 apart. A count that is not a power of two passes over the numbers of the
// bits' range at or past it (with 12 places: 0 8 4 2 10 6 1 9 5 3 11 7), so the gaps stay within a
// factor of four of one another. Along a run of the figure's chords, whose directions turn by one
// step from each to the next, the chords visited so far then spread over all the run's directions
// at any point of the visit, whatever its length: a window is covered after a number of chords set
// by its size, not by the run's length.
class SpreadOrder {
public:
    explicit SpreadOrder(long count);

    bool any_left() const { return visited_ < count_; }
    // The next place to visit; only while any_left().
    long next();

private:
    long count_;
    int bits_;
    unsigned long counter_ = 0;
    long visited_ = 0;
};
