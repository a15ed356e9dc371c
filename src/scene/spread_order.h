#pragma once

// Visits 0, 1, ..., count - 1 once each, by a stride near count / phi^2 (phi the golden ratio)
// that has no factor in common with count. Along a run of the figure's chords, whose directions
// turn by one step from each to the next, the chords visited so far then spread over all the
// run's directions at any point of the visit, their gaps within a small factor of one another:
// a window is covered after a number of chords set by its size, not by the run's length.
class SpreadOrder {
public:
    explicit SpreadOrder(long count);

    long count() const { return count_; }
    long stride() const { return stride_; }
    // The place visited after `at`.
    long next(long at) const {
        const long to = at + stride_;
        return to >= count_ ? to - count_ : to;
    }

private:
    long count_;
    long stride_;
};
