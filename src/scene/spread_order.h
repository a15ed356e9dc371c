#pragma once

// Visits 0, 1, ..., count - 1 once each, in the order of their bits reversed (of the bits that
// count - 1 needs; the numbers that order yields at or past count are passed over). Along a run
// of the figure's chords, whose directions turn by one step from each to the next, the chords
// visited so far then spread over all the run's directions at any point of the visit, the gaps
// between them within a factor of four of one another, whatever the run's length: a window is
// covered after a number of chords set by its size, not by the run's length.
//
// An order made `in_sequence` visits 0, 1, 2, ... instead: where every place will be visited
// anyway, reading neighbours one after another costs less.
class SpreadOrder {
public:
    enum Kind { spread, in_sequence };

    explicit SpreadOrder(long count, Kind kind = spread);

    long count() const { return count_; }
    bool any_left() const { return visited_ < count_; }
    // The next place to visit; only while any_left().
    long next();

private:
    long count_;
    Kind kind_;
    int bits_;
    unsigned long counter_ = 0;
    long visited_ = 0;
};
