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
                     double outermost, double shortest, double first_normal, double angle_step)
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
        if (distance < innermost || distance >= outermost) {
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
    for (int k = -spread_; k <= spread_; ++k) {
        const double least = std::max(0.0, (std::abs(k) - 1) * bucket_width - stray);
        // Rounded up, so that the bound stays a bound.
        cosine_[static_cast<unsigned>(spread_ + k)] =
            least >= std::numbers::pi ? -1.0f
                                      : std::nextafter(static_cast<float>(std::cos(least)), 2.0f);
    }
    refresh(coverage);
}

int RimFilter::bucket_of(double angle) const {
    const double turns = angle / turn;
    const double fraction = turns - std::floor(turns);
    return std::min(static_cast<int>(fraction * buckets), buckets - 1);
}

void RimFilter::refresh(const CoverageMask& coverage) {
    reach_.fill(std::numeric_limits<float>::quiet_NaN());
    if (overflow_) {
        return;  // every chord goes through
    }
    std::array<float, buckets> farthest;
    farthest.fill(-1.0f);
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        const Pixel& p = pixels_[static_cast<unsigned>(i)];
        if (coverage.open(p.x, p.y)) {
            float& far = farthest[static_cast<unsigned>(p.bucket)];
            far = std::max(far, p.distance);
            pixels_[static_cast<unsigned>(kept++)] = p;
        }
    }
    count_ = kept;
    for (int i = 0; i < buckets + 2 * spread_; ++i) {
        farthest_[static_cast<unsigned>(i)] =
            farthest[static_cast<unsigned>((i - spread_ + buckets) % buckets)];
    }
}

float RimFilter::reach_of(int bucket) {
    float& reach = reach_[static_cast<unsigned>(bucket)];
    if (std::isnan(reach)) {
        // Every bucket has a bound of 0 or more where it has an uncovered pixel, and some
        // negative number where it has none.
        float largest = -1.0f;
        const float* const far = farthest_.data() + bucket;
        for (int i = 0; i <= 2 * spread_; ++i) {
            largest = std::max(largest, far[i] >= 0.0f ? far[i] * cosine_[static_cast<unsigned>(i)]
                                                       : -1.0f);
        }
        reach = largest;
    }
    return reach;
}

bool RimFilter::may_paint(long c, int x1, int y1, int x2, int y2) {
    if (overflow_) {
        return true;
    }
    const double bound =
        static_cast<double>(reach_of(bucket_of(first_normal_ + static_cast<double>(c) * angle_step_))) +
        0.5 + distance_slack;
    if (bound < 0.0) {
        return false;  // d, a distance, is never below it
    }
    // d <= bound, in squares: d = |cross| / length.
    const std::int64_t ax = std::int64_t{x1} - center_x_;
    const std::int64_t ay = std::int64_t{y1} - center_y_;
    const std::int64_t bx = std::int64_t{x2} - center_x_;
    const std::int64_t by = std::int64_t{y2} - center_y_;
    const auto cross = static_cast<double>(ax * by - ay * bx);
    const auto dx = static_cast<double>(bx - ax);
    const auto dy = static_cast<double>(by - ay);
    return cross * cross <= bound * bound * (dx * dx + dy * dy);
}
