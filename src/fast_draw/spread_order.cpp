#include "fast_draw/spread_order.h"

#include "fast_draw/tuning.h"

#include <cstdint>

namespace {

// The lowest `bits` bits of value in reverse order: swapped in halves, pairs, nibbles and bytes
// across the whole word, then shifted down, a few operations where a loop over the bits took a few
// per bit (some 80 a chord at 6000 vertices).
unsigned long reversed(unsigned long value, int bits) {
    if (bits == 0) {
        return 0;
    }
    std::uint64_t v = value;
    v = ((v >> 1) & 0x5555'5555'5555'5555u) | ((v & 0x5555'5555'5555'5555u) << 1);
    v = ((v >> 2) & 0x3333'3333'3333'3333u) | ((v & 0x3333'3333'3333'3333u) << 2);
    v = ((v >> 4) & 0x0f0f'0f0f'0f0f'0f0fu) | ((v & 0x0f0f'0f0f'0f0f'0f0fu) << 4);
    return static_cast<unsigned long>(__builtin_bswap64(v) >> (64 - bits));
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
        const auto place = static_cast<long>(shortcut::spread_order ? reversed(counter_++, bits_)
                                                                    : counter_++);
        if (place < count_) {
            ++visited_;
            return place;
        }
    }
}
