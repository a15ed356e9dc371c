#include "fast_draw/spread_order.h"

namespace {

unsigned long reversed(unsigned long value, int bits) {
    unsigned long result = 0;
    for (int b = 0; b < bits; ++b) {
        result = (result << 1) | ((value >> b) & 1);
    }
    return result;
}

}  // namespace

SpreadOrder::SpreadOrder(long count) : count_(count < 0 ? 0 : count), bits_(0) {
    while ((1L << bits_) < count_) {
        ++bits_;
    }
}

long SpreadOrder::next() {
    // At most every other number of the bits' range lies past count: a step or two.
    for (;;) {
        const auto place = static_cast<long>(reversed(counter_++, bits_));
        if (place < count_) {
            ++visited_;
            return place;
        }
    }
}
