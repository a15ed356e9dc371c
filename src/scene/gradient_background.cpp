#include "scene/gradient_background.h"

#include <allegro.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr float full_level = 255.0f;
constexpr double scale_gain_per_frame = 0.3;

}  // namespace

GradientBackground::GradientBackground()
    : red_scale_(full_level / static_cast<float>(SCREEN_W)),
      blue_scale_(full_level / static_cast<float>(SCREEN_H)) {}

void GradientBackground::update() {
    red_scale_ = static_cast<float>(red_scale_ + scale_gain_per_frame);
    blue_scale_ = static_cast<float>(blue_scale_ + scale_gain_per_frame);
}

int GradientBackground::level(double product) {
    if (std::fabs(product) < 2147483648.0) {
        return static_cast<int>(product);
    }
    // Some 12 million frames in, the products leave the int range, where a plain conversion is
    // undefined. Keeping the low 32 bits of the truncated level (two's complement) is what a
    // wider integer would hand on: makecol keeps only the low bits of each level, so the bands
    // go on moving exactly as they did, instead of freezing at a saturated value.
    if (!std::isfinite(product)) {
        return 0;
    }
    const double low_bits = std::fmod(std::trunc(product), 4294967296.0);  // exact
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(low_bits)));
}

void GradientBackground::draw(BITMAP* target) const { draw_with_library(target); }

void GradientBackground::draw_with_library(BITMAP* target) const {
    const double red_scale = red_scale_;
    const double blue_scale = blue_scale_;
    acquire_bitmap(target);
    for (int x = 0; x < SCREEN_W; ++x) {
        const int red = level(x * red_scale);
        for (int y = 0; y < SCREEN_H; ++y) {
            putpixel(target, x, y, makecol(red, 0, level(y * blue_scale)));
        }
    }
    release_bitmap(target);
}
