#include "gradient/gradient_background.h"

#include "raster/pixel_store.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float full_level = 255.0f;
constexpr double scale_gain_per_frame = 0.3;

// The pixels putpixel would paint when called for every (x, y) of the screen-sized area: those
// inside the target's clip rectangle (left and top inclusive, right and bottom exclusive).
struct PaintedArea {
    int left;
    int top;
    int right;
    int bottom;

    bool empty() const { return left >= right || top >= bottom; }
};

PaintedArea painted_area(const BITMAP* target) {
    return {std::max(target->cl, 0), std::max(target->ct, 0), std::min(target->cr, SCREEN_W),
            std::min(target->cb, SCREEN_H)};
}

// Whether draw() may store the gradient's pixel values itself and still leave exactly what
// putpixel(makecol) would: where any direct store would (see pixel_store.h), with makecol packing
// for a truecolour depth (where a colour is an OR of shifted fields; at 8 bits it is a palette
// search), and a truecolour target, which stores the low bits of that value.
bool writes_directly(BITMAP* target) {
    return stores_like_putpixel(target) && get_color_depth() != 8 &&
           bitmap_color_depth(target) != 8;
}

// At 8 bits, where makecol's value is a palette index and an 8-bit target stores it whole.
bool writes_palette_indices(BITMAP* target) {
    return stores_like_putpixel(target) && get_color_depth() == 8 &&
           bitmap_color_depth(target) == 8;
}

std::uint32_t packed(int colour) { return static_cast<std::uint32_t>(colour); }

// Fills the area from one makecol per column and one per row, relying on
// makecol(r, 0, b) == makecol(r, 0, 0) | makecol(0, 0, b). The column values are laid out in the
// area's first row, every other row is that row ORed with its own row value, and the first row
// gets its own row value last. Nothing but the target holds them, so nothing is allocated.
template <int bytes>
void fill(BITMAP* target, const PaintedArea& area, double red_scale, double blue_scale) {
    using Pixel = PixelStore<bytes>;
    const std::size_t begin = static_cast<std::size_t>(area.left) * bytes;
    const std::size_t end = static_cast<std::size_t>(area.right) * bytes;
    unsigned char* const first_row = target->line[area.top];
    for (int x = area.left; x < area.right; ++x) {
        Pixel::store(first_row + static_cast<std::size_t>(x) * bytes,
                     packed(makecol(GradientBackground::level(x * red_scale), 0, 0)));
    }
    const auto row_value = [&](int y) {
        return packed(makecol(0, 0, GradientBackground::level(y * blue_scale)));
    };
    const auto or_row = [&](unsigned char* row, std::uint32_t value) {
        for (std::size_t i = begin; i < end; i += bytes) {
            Pixel::store(row + i, Pixel::load(first_row + i) | value);
        }
    };
    for (int y = area.top + 1; y < area.bottom; ++y) {
        or_row(target->line[y], row_value(y));
    }
    or_row(first_row, row_value(area.top));
}

// Fills the area from the table: each column's red key laid out in the area's first row, every
// other row looked up through its own blue key's colours, and the first row last, in place.
// Nothing but the target holds the keys, so nothing is allocated.
void fill_from_palette(BITMAP* target, const PaletteColourTable& colours, const PaintedArea& area,
                       double red_scale, double blue_scale) {
    const auto begin = static_cast<std::size_t>(area.left);
    const auto end = static_cast<std::size_t>(area.right);
    unsigned char* const first_row = target->line[area.top];
    for (int x = area.left; x < area.right; ++x) {
        first_row[x] = static_cast<unsigned char>(
            PaletteColourTable::key(GradientBackground::level(x * red_scale)));
    }
    const auto look_up_row = [&](unsigned char* row, int y) {
        const unsigned char* const row_colours =
            colours.row(PaletteColourTable::key(GradientBackground::level(y * blue_scale)));
        for (std::size_t i = begin; i < end; ++i) {
            row[i] = row_colours[first_row[i]];
        }
    };
    for (int y = area.top + 1; y < area.bottom; ++y) {
        look_up_row(target->line[y], y);
    }
    look_up_row(first_row, area.top);
}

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

void GradientBackground::draw(BITMAP* target) const {
    if (writes_palette_indices(target) && palette_colours_.ready()) {
        const PaintedArea area = painted_area(target);
        acquire_bitmap(target);
        if (!area.empty()) {
            fill_from_palette(target, palette_colours_, area, red_scale_, blue_scale_);
        }
        release_bitmap(target);
        return;
    }
    if (!writes_directly(target)) {
        draw_with_library(target);
        return;
    }
    const PaintedArea area = painted_area(target);
    acquire_bitmap(target);
    if (!area.empty()) {
        switch (bitmap_color_depth(target)) {
            case 15:
            case 16:
                fill<2>(target, area, red_scale_, blue_scale_);
                break;
            case 24:
                fill<3>(target, area, red_scale_, blue_scale_);
                break;
            default:
                fill<4>(target, area, red_scale_, blue_scale_);
                break;
        }
    }
    release_bitmap(target);
}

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
