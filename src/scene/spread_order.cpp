/*
 * Derives from a count a stride near its golden section that shares no factor with it.
 */
#include "scene/spread_order.h"

#include <cmath>
#include <numeric>

namespace {

// 1 / phi^2 = 2 - phi: the golden section's smaller part.
constexpr double golden_fraction = 0.38196601125010515;

}  // namespace

SpreadOrder::SpreadOrder(long count) : count_(count), stride_(1) {
    if (count > 2) {
        long stride = std::lround(static_cast<double>(count) * golden_fraction);
        // Stops at count - 1 at the latest; a count of 10 starts at 4 and ends at 7.
        while (std::gcd(stride, count) != 1) {
            ++stride;
        }
        stride_ = stride;
    }
}
