#include "scene/rim_filter.h"

#include "scene/coverage_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

constexpr double turn = 2.0 * std::numbers::pi;
// The distances are floats (a part in 10^7 of a few thousand pixels); a chord is let through
// this much sooner.
constexpr double distance_slack = 0.01;

}  // namespace

RimFilter::RimFilter(const CoverageMask& coverage, int center_x, int center_y, double nearest,
                     double shortest, double first_normal, double angle_step)
    : center_x_(center_x),
      center_y_(center_y),
      first_normal_(first_normal - std::floor(first_normal / turn) * turn),
      angle_step_(angle_step) {
    // A pixel nearer the centre than this can be painted by no chord of the circle.
    const double innermost = nearest - 0.5 - distance_slack;
    double farthest = 0.0;
    bool overflow = false;
    coverage.for_each_open_pixel([&](int x, int y) {
        const double dx = x - center_x;
        const double dy = y - center_y;
        const double distance = std::hypot(dx, dy);
        if (distance < innermost) {
            return;
        }
        if (count_ == capacity) {
            overflow = true;
            return;
        }
        pixels_[static_cast<unsigned>(count_++)] = {x, y, static_cast<float>(distance),
                                                    bucket_of(std::atan2(dy, dx))};
        farthest = std::max(farthest, distance);
    });
    // The chords' own normals stray from their ideal ones by the truncation of their vertices,
    // less than sqrt(2) each across a chord at least `shortest` long, and by the rounding of the
    // angles, far below a hundred-thousandth of a radian.
    const double stray = shortest > 4.0 ? std::asin(std::min(1.0, 2.0 * std::numbers::sqrt2 /
                                                                       (shortest - 2.0 * std::numbers::sqrt2))) +
                                              1e-5
                                        : std::numbers::pi;
    const double cosine = (nearest - 0.5 - distance_slack) / (farthest + distance_slack);
    const double spread = cosine <= -1.0 ? std::numbers::pi : std::acos(std::min(cosine, 1.0));
    const double bucket_width = turn / buckets;
    const double reach = std::ceil((spread + stray) / bucket_width) + 1.0;
    whole_turn_ = overflow || reach >= buckets / 2;
    reach_ = whole_turn_ ? buckets / 2 : static_cast<int>(reach);
    if (overflow) {
        count_ = 0;
        farthest_within_reach_.fill(std::numeric_limits<float>::max());
        return;
    }
    refresh(coverage);
}

int RimFilter::bucket_of(double angle) const {
    const double turns = angle / turn;
    const double fraction = turns - std::floor(turns);
    return std::min(static_cast<int>(fraction * buckets), buckets - 1);
}

void RimFilter::refresh(const CoverageMask& coverage) {
    if (whole_turn_ && count_ == 0) {
        return;  // overflowed: every chord goes through
    }
    farthest_.fill(-1.0f);
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        const Pixel& p = pixels_[static_cast<unsigned>(i)];
        if (coverage.open(p.x, p.y)) {
            float& far = farthest_[static_cast<unsigned>(p.bucket)];
            far = std::max(far, p.distance);
            pixels_[static_cast<unsigned>(kept++)] = p;
        }
    }
    count_ = kept;
    widen();
}

void RimFilter::widen() {
    if (whole_turn_) {
        const float far = *std::max_element(farthest_.begin(), farthest_.end());
        farthest_within_reach_.fill(far);
        return;
    }
    // The largest of the `window` buckets round each, the buckets wrapping round the turn: over
    // the buckets laid out from `reach` before the first to `reach` past the last, in blocks of
    // `window`, the largest from each block's start and to each block's end (van Herk's method).
    const int window = 2 * reach_ + 1;
    const int length = buckets + 2 * reach_;
    std::array<float, 2 * buckets> from_start;
    std::array<float, 2 * buckets> to_end;
    const auto at = [&](int i) { return farthest_[static_cast<unsigned>((i - reach_ + buckets) % buckets)]; };
    for (int i = 0; i < length; ++i) {
        from_start[static_cast<unsigned>(i)] =
            i % window == 0 ? at(i) : std::max(from_start[static_cast<unsigned>(i - 1)], at(i));
    }
    for (int i = length - 1; i >= 0; --i) {
        to_end[static_cast<unsigned>(i)] = i % window == window - 1 || i == length - 1
                                               ? at(i)
                                               : std::max(to_end[static_cast<unsigned>(i + 1)], at(i));
    }
    for (int b = 0; b < buckets; ++b) {
        farthest_within_reach_[static_cast<unsigned>(b)] =
            std::max(to_end[static_cast<unsigned>(b)], from_start[static_cast<unsigned>(b + window - 1)]);
    }
}

bool RimFilter::may_paint(long c, int x1, int y1, int x2, int y2) const {
    const float far =
        farthest_within_reach_[static_cast<unsigned>(bucket_of(first_normal_ + static_cast<double>(c) * angle_step_))];
    if (far < 0.0f) {
        return false;
    }
    // d - 1/2 <= far, in squares: d = |cross| / length.
    const std::int64_t ax = x1 - center_x_;
    const std::int64_t ay = y1 - center_y_;
    const std::int64_t bx = x2 - center_x_;
    const std::int64_t by = y2 - center_y_;
    const auto cross = static_cast<double>(ax * by - ay * bx);
    const auto dx = static_cast<double>(bx - ax);
    const auto dy = static_cast<double>(by - ay);
    const double reach = static_cast<double>(far) + 0.5 + distance_slack;
    return cross * cross <= reach * reach * (dx * dx + dy * dy);
}
