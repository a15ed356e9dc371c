#include "fast_draw/covered_core.h"

#include "raster/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

namespace {

// Pixels a side that each step of the growth adds. A ring is taken in only if all of it holds the
// value, so a thin ring gets nearer the uncovered pixels; a thick one reads fewer rows twice.
constexpr int ring = 8;

// The first pixel from `left` to `right` of the row that does not hold the value, or right + 1.
template <int Bytes>
int first_bare(const unsigned char* row, int left, int right, std::uint32_t value) {
    int x = left;
    for (; x + 7 <= right; x += 8) {
        const unsigned held =
            holding_of_eight<Bytes>(row + static_cast<std::ptrdiff_t>(x) * Bytes, value);
        if (held != 0xffu) {
            return x + std::countr_one(held);
        }
    }
    for (; x <= right; ++x) {
        if (PixelStore<Bytes>::load(row + static_cast<std::ptrdiff_t>(x) * Bytes) != value) {
            return x;
        }
    }
    return x;
}

// The first pixel of `outer` outside `inner` (empty, or within `outer`) that does not hold the
// value, row by row; none when every one does.
template <int Bytes>
std::optional<Pixel> first_bare_in_ring(BITMAP* target, const PixelRect& outer,
                                                     const PixelRect& inner, std::uint32_t value) {
    for (int y = outer.top; y <= outer.bottom; ++y) {
        const unsigned char* const row = target->line[y];
        const bool beside_inner = !inner.empty() && y >= inner.top && y <= inner.bottom;
        const auto spans = beside_inner
                               ? std::array{PixelRect{outer.left, y, inner.left - 1, y},
                                            PixelRect{inner.right + 1, y, outer.right, y}}
                               : std::array{PixelRect{outer.left, y, outer.right, y},
                                            PixelRect{1, y, 0, y}};
        for (const PixelRect& span : spans) {
            const int x = first_bare<Bytes>(row, span.left, span.right, value);
            if (x <= span.right) {
                return Pixel{x, y};
            }
        }
    }
    return std::nullopt;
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
    with_pixel_bytes(bytes, [&]<int Bytes>() {
        // The pixel that stopped the last growth: while it stays bare, the core cannot grow.
        if (stopped_at_ && PixelStore<Bytes>::load(target->line[stopped_at_->y] +
                                                   static_cast<std::ptrdiff_t>(stopped_at_->x) *
                                                       Bytes) != value) {
            return;
        }
        // Until the core is the whole clip rectangle.
        for (PixelRect inside = covered(); inside != clip_;) {
            const int next = half_ < 0 ? first_half_ : half_ + ring;
            const PixelRect grown = square(next);
            stopped_at_ =
                first_bare_in_ring<Bytes>(target, grown, half_ < 0 ? hole_ : inside, value);
            if (stopped_at_) {
                return;
            }
            half_ = next;
            inside = grown;
        }
    });
}
