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
    coverage.for_each_open_pixel([&](int x, int y) {
        const double dx = x - center_x;
        const double dy = y - center_y;
        const double distance = std::hypot(dx, dy);
        if (distance < innermost) {
            return;
        }
        if (count_ == capacity) {
            overflow_ = true;
            return;
        }
        pixels_[static_cast<unsigned>(count_++)] = {x, y, static_cast<float>(distance),
                                                    bucket_of(std::atan2(dy, dx))};
        farthest = std::max(farthest, distance);
    });
    // The chords' own normals stray from their ideal ones by the truncation of their vertices,
    // less than sqrt(2) each across a chord at least `shortest` long, and by the rounding of the
    // angles, far below a hundred-thousandth of a radian.
    const double sqrt8 = 2.0 * std::numbers::sqrt2;
    const double stray =
        shortest > 2.0 * sqrt8 ? std::asin(sqrt8 / (shortest - sqrt8)) + 1e-5 : std::numbers::pi;
    const double cosine = (nearest - 0.5 - distance_slack) / (farthest + distance_slack);
    const double spread = cosine <= -1.0 ? std::numbers::pi : std::acos(std::min(cosine, 1.0));
    const double bucket_width = turn / buckets;
    spread_ = static_cast<int>(
        std::min(std::ceil((spread + stray) / bucket_width) + 1.0, double{buckets / 2}));
    for (int k = 0; k <= buckets / 2; ++k) {
        const double least = std::max(0.0, (k - 1) * bucket_width - stray);
        // Rounded up, so that the bound stays a bound.
        cosine_[static_cast<unsigned>(k)] =
            least >= std::numbers::pi ? -1.0f : std::nextafter(static_cast<float>(std::cos(least)), 2.0f);
    }
    refresh(coverage);
}

int RimFilter::bucket_of(double angle) const {
    const double turns = angle / turn;
    const double fraction = turns - std::floor(turns);
    return std::min(static_cast<int>(fraction * buckets), buckets - 1);
}

void RimFilter::refresh(const CoverageMask& coverage) {
    farthest_.fill(-1.0f);
    reach_.fill(std::numeric_limits<float>::quiet_NaN());
    if (overflow_) {
        return;  // every chord goes through
    }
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
}

float RimFilter::reach_of(int bucket) {
    float& reach = reach_[static_cast<unsigned>(bucket)];
    if (std::isnan(reach)) {
        reach = -1.0f;
        for (int k = -spread_; k <= spread_; ++k) {
            const float far = farthest_[static_cast<unsigned>((bucket + k + buckets) % buckets)];
            if (far >= 0.0f) {
                reach = std::max(reach, far * cosine_[static_cast<unsigned>(std::abs(k))]);
            }
        }
    }
    return reach;
}

bool RimFilter::may_paint(long c, int x1, int y1, int x2, int y2) {
    if (overflow_) {
        return true;
    }
    const float reach =
        reach_of(bucket_of(first_normal_ + static_cast<double>(c) * angle_step_));
    if (reach < 0.0f) {
        return false;
    }
    // d - 1/2 <= reach, in squares: d = |cross| / length.
    const std::int64_t ax = x1 - center_x_;
    const std::int64_t ay = y1 - center_y_;
    const std::int64_t bx = x2 - center_x_;
    const std::int64_t by = y2 - center_y_;
    const auto cross = static_cast<double>(ax * by - ay * bx);
    const auto dx = static_cast<double>(bx - ax);
    const auto dy = static_cast<double>(by - ay);
    const double bound = static_cast<double>(reach) + 0.5 + distance_slack;
    return cross * cross <= bound * bound * (dx * dx + dy * dy);
}
