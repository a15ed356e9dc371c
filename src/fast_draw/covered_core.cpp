#include "fast_draw/covered_core.h"

#include "raster/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <cstddef>

namespace {

// Pixels a side that each step of the growth adds. A ring is taken in only if all of it holds the
// value, so a thin ring gets nearer the uncovered pixels; a thick one reads fewer rows twice.
constexpr int ring = 4;

template <int Bytes>
bool row_holds(const unsigned char* row, int left, int right, std::uint32_t value) {
    int x = left;
    for (; x + 7 <= right; x += 8) {
        if (holding_of_eight<Bytes>(row + static_cast<std::ptrdiff_t>(x) * Bytes, value) != 0xffu) {
            return false;
        }
    }
    for (; x <= right; ++x) {
        if (PixelStore<Bytes>::load(row + static_cast<std::ptrdiff_t>(x) * Bytes) != value) {
            return false;
        }
    }
    return true;
}

// Whether every pixel of `outer` outside `inner` (empty, or within `outer`) holds the value.
template <int Bytes>
bool ring_holds(BITMAP* target, const PixelRect& outer, const PixelRect& inner,
                std::uint32_t value) {
    for (int y = outer.top; y <= outer.bottom; ++y) {
        const unsigned char* const row = target->line[y];
        const bool beside_inner = !inner.empty() && y >= inner.top && y <= inner.bottom;
        const bool holds = beside_inner
                               ? row_holds<Bytes>(row, outer.left, inner.left - 1, value) &&
                                     row_holds<Bytes>(row, inner.right + 1, outer.right, value)
                               : row_holds<Bytes>(row, outer.left, outer.right, value);
        if (!holds) {
            return false;
        }
    }
    return true;
}

}  // namespace

CoveredCore::CoveredCore(int center_x, int center_y, const PixelRect& clip, const PixelRect& hole)
    : center_x_(center_x),
      center_y_(center_y),
      clip_(clip),
      hole_(hole.intersection(clip)) {
    // The first square holds the hole box and a ring round it, and reaches the clip rectangle.
    const int hole_reach =
        hole_.empty() ? 0
                      : std::max({center_x_ - hole_.left, hole_.right - center_x_,
                                  center_y_ - hole_.top, hole_.bottom - center_y_});
    const int clip_distance = std::max({clip_.left - center_x_, center_x_ - clip_.right,
                                        clip_.top - center_y_, center_y_ - clip_.bottom, 0});
    first_half_ = std::max(hole_reach + ring, clip_distance);
}

PixelRect CoveredCore::covered() const {
    return half_ < 0 ? PixelRect{0, 0, -1, -1} : square(half_);
}

PixelRect CoveredCore::square(int half) const {
    return PixelRect{center_x_ - half, center_y_ - half, center_x_ + half, center_y_ + half}
        .intersection(clip_);
}

void CoveredCore::grow(BITMAP* target, int bytes, std::uint32_t value) {
    if (clip_.empty()) {
        return;
    }
    // Until the core is the whole clip rectangle.
    for (PixelRect inside = covered(); inside != clip_;) {
        const int next = half_ < 0 ? first_half_ : half_ + ring;
        const PixelRect grown = square(next);
        const bool holds = with_pixel_bytes(bytes, [&]<int Bytes>() {
            return ring_holds<Bytes>(target, grown, half_ < 0 ? hole_ : inside, value);
        });
        if (!holds) {
            return;
        }
        half_ = next;
        inside = grown;
    }
}
