#pragma once

// What the chord comparisons share: random segments of every kind the chord pen must get right,
// and the library's own draw of a figure.
#include "bitmap_comparison.h"
#include "fast_draw/chord_selection.h"
#include "raster/chord_pen.h"
#include "raster/clip_rect.h"
#include "raster/pixel_rect.h"
#include "figure/pulsing_polygon.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

struct Segment {
    int x1, y1, x2, y2;

    Segment reversed() const { return {x2, y2, x1, y1}; }
};

inline std::ostream& operator<<(std::ostream& out, const Segment& s) {
    return out << "(" << s.x1 << ", " << s.y1 << ") to (" << s.x2 << ", " << s.y2 << ")";
}

// A clip rectangle, inclusive on every side, as set_clip_rect takes it.
using ClipRect = PixelRect;

// A clip rectangle a test case is named by.
struct NamedClip {
    const char* name;
    ClipRect clip;
};

// A target of the figure's draw: a bitmap of this size, its clip rectangle set.
struct NamedTarget {
    const char* name;
    int width;
    int height;
    ClipRect clip;
};

// Targets round the program's figure in its 640 x 480 window: the window, clip rectangles in its
// corners, of one pixel at the centre, in a corner and on the figure's rings, an empty one, a
// bitmap ending before the figure's centre, and the largest bitmaps a coverage mask holds.
inline constexpr NamedTarget targets_round_the_figure[] = {
    {"the window", 640, 480, {0, 0, 639, 479}},
    {"a corner of the window", 640, 480, {0, 0, 99, 79}},
    {"the far corner of the window", 640, 480, {560, 400, 639, 479}},
    {"a bitmap ending before the centre", 300, 200, {0, 0, 299, 199}},
    {"the centre pixel", 640, 480, {320, 240, 320, 240}},
    {"a corner pixel", 640, 480, {0, 0, 0, 0}},
    {"a pixel on the figure's rings", 640, 480, {455, 131, 455, 131}},
    {"an empty clip rectangle", 640, 480, {12, 10, 11, 30}},
    {"a bitmap of 800 x 600", 800, 600, {0, 0, 799, 599}},
    {"a bitmap of 1024 x 512", 1024, 512, {0, 0, 1023, 511}},
};

// Zeroes every pixel of a memory bitmap, whatever its clip rectangle (clear_bitmap keeps to it).
inline void wipe(BITMAP* bitmap) {
    const auto row_bytes = static_cast<std::size_t>(bitmap->w * bytes_per_pixel(bitmap));
    for (int y = 0; y < bitmap->h; ++y) {
        std::memset(bitmap->line[y], 0, row_bytes);
    }
}

inline bool blank(BITMAP* bitmap) {
    const auto row_bytes = static_cast<std::size_t>(bitmap->w * bytes_per_pixel(bitmap));
    for (int y = 0; y < bitmap->h; ++y) {
        const unsigned char* row = bitmap->line[y];
        if (std::any_of(row, row + row_bytes, [](unsigned char byte) { return byte != 0; })) {
            return false;
        }
    }
    return true;
}

// The figure through the library's `line`, as draw_with_library() paints it, but without the calls
// for chords that cannot paint a pixel of the clip rectangle, which are most of a late figure's:
// those whose bounding box misses it (every pixel of a path lies in its bounding box, and the
// library clips every pixel), and those whose line passes outside it grown by a pixel (every pixel
// of the library's path lies within half a pixel of the segment, across its longer axis; the chord
// pen tests rely on the same fact, and compare the pen with the library's every call). The library
// itself skips neither kind before walking every step, some of them tens of thousands long.
// With clipping off, every chord paints wherever it runs: the figure is the plain draw.
inline void draw_with_library_where_it_can_paint(const PulsingPolygon& polygon, BITMAP* target) {
    if (get_clip_state(target) == 0) {
        polygon.draw_with_library(target);
        return;
    }
    const int n = polygon.vertex_count();
    // The clip rectangle grown by a pixel, inclusive.
    const std::int64_t left = target->cl - 1;
    const std::int64_t top = target->ct - 1;
    const std::int64_t right = target->cr;
    const std::int64_t bottom = target->cb;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 2; j < n; ++j) {
            const int x1 = polygon.vertex_x(i);
            const int y1 = polygon.vertex_y(i);
            const int x2 = polygon.vertex_x(j);
            const int y2 = polygon.vertex_y(j);
            if (std::max(x1, x2) < target->cl || std::min(x1, x2) >= target->cr ||
                std::max(y1, y2) < target->ct || std::min(y1, y2) >= target->cb) {
                continue;
            }
            // Which side of the line through the segment each corner lies on.
            const std::int64_t dx = std::int64_t{x2} - x1;
            const std::int64_t dy = std::int64_t{y2} - y1;
            int above = 0;
            int below = 0;
            for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top},
                                      std::pair{left, bottom}, std::pair{right, bottom}}) {
                const std::int64_t side = dx * (y - y1) - dy * (x - x1);
                above += side > 0;
                below += side < 0;
            }
            if (above == 4 || below == 4) {
                continue;
            }
            line(target, x1, y1, x2, y2, makecol(255, 255, 255));
        }
    }
}

// Hands visit(i, j) every chord of the figure (i < j - 1) of which a pixel of the library's path
// lands in the target's clip rectangle (ChordPen::lands, exact to the pixel), in the order of i and
// then j; stops as soon as visit returns false, and says whether it went through. The judge of
// every filter that leaves chords out: each must keep every chord handed here.
template <class Visit>
bool for_each_landing_chord(const PulsingPolygon& polygon, BITMAP* target, Visit visit) {
    const ChordPen pen(target, makecol(255, 255, 255));
    const PulsingPolygon::Vertices v = polygon.vertices();
    const int n = polygon.vertex_count();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 2; j < n; ++j) {
            if (pen.lands(v.x[i], v.y[i], v.x[j], v.y[j]) && !visit(i, j)) {
                return false;
            }
        }
    }
    return true;
}

// Every chord of every step that can land (steps_that_can_land, which the StepsThatCanLand tests
// hold to every chord that lands: chord by chord up to 1000 vertices, and late in a run by the
// steps just outside it) through the chord pen's plain clipped path: a pen of its own for each
// chord, which never marks what is left to paint, and so writes every pixel of the library's path
// that lands in the clip rectangle, whatever the target holds, in the order of i.
// The chord pen tests hold that path equal to the library's `line`; this stands in for the
// library where a figure's chords are too many and too long for it (past a few thousand vertices
// a chord is tens of thousands of pixels long, and the library walks every one of them).
inline void draw_through_plain_path(const PulsingPolygon& polygon, BITMAP* target) {
    const int n = polygon.vertex_count();
    const ChordSelection::StepRange steps =
        steps_that_can_land(polygon.geometry(), clipping_of(target));
    const int white = makecol(255, 255, 255);
    for (int step = steps.first; step <= steps.last; ++step) {
        for (int i = 0; i + step < n; ++i) {
            ChordPen(target, white)
                .line(polygon.vertex_x(i), polygon.vertex_y(i), polygon.vertex_x(i + step),
                      polygon.vertex_y(i + step));
        }
    }
}

// Past this many vertices the library's draw of a figure's chords that land takes minutes.
inline constexpr int largest_figure_the_library_judges = 3152;

// What the figure's draw must paint, from the plainest judge affordable: the library's `line`
// for every chord that can paint, up to largest_figure_the_library_judges vertices, and the chord
// pen's plain clipped path beyond.
inline void draw_expected_figure(const PulsingPolygon& polygon, BITMAP* target) {
    if (polygon.vertex_count() <= largest_figure_the_library_judges) {
        draw_with_library_where_it_can_paint(polygon, target);
    } else {
        draw_through_plain_path(polygon, target);
    }
}

// Random segments around a clip rectangle, from a seed.
class RandomSegments {
public:
    static constexpr int far_reach = 1'000'000;

    RandomSegments(std::uint64_t seed, ClipRect clip) : numbers_(seed), clip_(clip) {}

    // Endpoints within a few pixels of the rectangle, each coordinate often exactly on or beside
    // an edge; one in four segments is vertical, horizontal or a single point.
    Segment near() {
        Segment s{near_x(), near_y(), near_x(), near_y()};
        switch (between(0, 15)) {
        case 0:
            s.x2 = s.x1;
            break;
        case 1:
            s.y2 = s.y1;
            break;
        case 2:
            s.x2 = s.x1;
            s.y2 = s.y1;
            break;
        case 3:  // a diagonal, where both axes are as long
            s.y2 = s.y1 + (s.x2 - s.x1) * (between(0, 1) == 0 ? 1 : -1);
            break;
        default:
            break;
        }
        return s;
    }

    // One end near the rectangle, the other up to a million pixels away in any direction.
    Segment far() {
        const int x = near_x();
        const int y = near_y();
        const auto [dx, dy] = offset();
        return {x, y, x + dx, y + dy};
    }

    // Through a point near the rectangle, both ends up to a million pixels away.
    Segment across() {
        const int x = near_x();
        const int y = near_y();
        const auto [dx, dy] = offset();
        const double back = uniform(0.0, 1.0);
        const int bx = static_cast<int>(-dx * back);
        const int by = static_cast<int>(-dy * back);
        return {x + bx, y + by, x + dx, y + dy};
    }

    // Both ends anywhere within a million pixels of the origin.
    Segment anywhere() {
        return {between(-far_reach, far_reach), between(-far_reach, far_reach),
                between(-far_reach, far_reach), between(-far_reach, far_reach)};
    }

    // Any int: the library writes only the low bits that the depth holds.
    int colour() {
        return static_cast<int>(static_cast<std::uint32_t>(numbers_()));
    }

private:
    static constexpr int margin = 24;

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(numbers_); }
    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(numbers_);
    }

    // Half the time on or beside an edge (within two pixels), otherwise anywhere near.
    int near_coordinate(int low, int high) {
        if (between(0, 1) == 0) {
            return (between(0, 1) == 0 ? low : high) + between(-2, 2);
        }
        return between(low - margin, high + margin);
    }
    int near_x() { return near_coordinate(clip_.left, clip_.right); }
    int near_y() { return near_coordinate(clip_.top, clip_.bottom); }

    // A length spread evenly over the scales from one pixel to a million, in any direction.
    std::pair<int, int> offset() {
        const double length = std::pow(10.0, uniform(0.0, 6.0));
        const double angle = uniform(0.0, 2 * std::numbers::pi);
        return {static_cast<int>(std::lround(length * std::cos(angle))),
                static_cast<int>(std::lround(length * std::sin(angle)))};
    }

    std::mt19937_64 numbers_;
    ClipRect clip_;
};
