#include "fast_draw/rim_filter.h"

#include "raster/coverage_mask.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

constexpr double turn = 2.0 * std::numbers::pi;
// The distances are floats (a part in 10^7 of a few thousand pixels); a chord is let through
// this much sooner.
constexpr double distance_slack = 0.01;

// Where an angle lies in its turn, from 0 up to 1.
double fraction_of_turn(double angle) {
    const double turns = angle / turn;
    return turns - std::floor(turns);
}

}  // namespace

RimFilter::RimFilter(const CoverageMask& coverage, int center_x, int center_y, double nearest,
                     double shortest, double first_normal, double angle_step)
    : center_x_(center_x),
      center_y_(center_y),
      first_normal_(fraction_of_turn(first_normal) * turn),
      angle_step_(angle_step) {
    assert(holds_for(nearest));
    // A pixel nearer the centre than this can be painted by no chord of the circle.
    const double innermost = nearest - 0.5 - distance_slack;
    double farthest = 0.0;
    const auto keep = [&](int x, int y, double distance) {
        if (count_ == capacity) {
            overflow_ = true;
            return;
        }
        const double dx = x - center_x;
        const double dy = y - center_y;
        const int bucket = bucket_at(fraction_of_turn(std::atan2(dy, dx)));
        pixels_[static_cast<unsigned>(count_++)] = {x, y, static_cast<float>(distance), bucket};
        farthest = std::max(farthest, distance);
    };
    coverage.for_each_uncovered_pixel([&](int x, int y) {
        const double distance = std::hypot(x - center_x, y - center_y);
        if (distance >= innermost) {
            keep(x, y, distance);
        }
    });
    // The chords' own normals stray from their ideal ones by the truncation of their vertices,
    // less than sqrt(2) each across a chord at least `shortest` long, and by the rounding of the
    // angles, far below a hundred-thousandth of a radian.
    const double sqrt8 = 2.0 * std::numbers::sqrt2;
    const double stray =
        shortest > 2.0 * sqrt8 ? std::asin(sqrt8 / (shortest - sqrt8)) + 1e-5 : std::numbers::pi;
    const double cosine = innermost / (farthest + distance_slack);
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

int RimFilter::bucket_at(double fraction) {
    return std::min(static_cast<int>(fraction * buckets), buckets - 1);
}

void RimFilter::refresh(const CoverageMask& coverage) {
    reach_.fill(std::numeric_limits<float>::quiet_NaN());
    same_to_ = same_from_;
    if (overflow_) {
        return;  // every chord goes through
    }
    std::array<float, buckets> farthest;
    farthest.fill(-1.0f);
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        const Kept& p = pixels_[static_cast<unsigned>(i)];
        if (coverage.uncovered(p.x, p.y)) {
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

void RimFilter::enter_bucket_of(long c) {
    // Chords taken in order share a bucket for a run: its bound, and where the run ends. The end
    // is rounded down, so that no chord past the bucket's edge by more than the rounding of the
    // angles (which the stray of the normals allows for) is in the run.
    const double fraction =
        fraction_of_turn(first_normal_ + static_cast<double>(c) * angle_step_);
    const int bucket = bucket_at(fraction);
    const double to_edge =
        (static_cast<double>(bucket + 1) / buckets - fraction) * turn / angle_step_;
    same_from_ = c;
    same_to_ = c + std::max(1L, static_cast<long>(std::min(to_edge, 1e9)));
    same_bound_ = static_cast<double>(reach_of(bucket)) + 0.5 + distance_slack;
}
