#include "raster/chord_pen_check.h"

#include "raster/chord_pen.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>

#include <cstddef>
#include <cstring>
#include <random>

namespace {

constexpr int width = 32;
constexpr int height = 24;
// Distinct non-zero bytes, so that a byte written out of place shows at every depth.
constexpr int colour = 0x5A3C96E1;
// Long segments run this far each way from a point near the clip rectangle.
constexpr int reach = 5000;
constexpr int random_segments = 500;
constexpr int random_margin = 12;

bool same_pixels(BITMAP* a, BITMAP* b) {
    const auto row_bytes =
        static_cast<std::size_t>(a->w) * static_cast<std::size_t>((bitmap_color_depth(a) + 7) / 8);
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(a->line[y], b->line[y], row_bytes) != 0) {
            return false;
        }
    }
    return true;
}

// Compares the two on one clip rectangle (inclusive bounds), a segment at a time, each drawn on a
// freshly cleared rectangle so that no pixel of one segment can hide a wrong pixel of another. (A
// pixel wrongly painted outside the rectangle is never cleared and fails every comparison after.)
bool matches_within(BITMAP* pen_target, BITMAP* library_target, LineFunction library_line,
                    int left, int top, int right, int bottom) {
    set_clip_rect(pen_target, left, top, right, bottom);
    set_clip_rect(library_target, left, top, right, bottom);
    const auto same = [&](int x1, int y1, int x2, int y2) {
        clear_bitmap(pen_target);
        clear_bitmap(library_target);
        ChordPen(pen_target, colour).line(x1, y1, x2, y2);
        library_line(library_target, x1, y1, x2, y2, colour);
        return same_pixels(pen_target, library_target);
    };

    // Every pair of these points, both ways round: segments in every direction, horizontal and
    // vertical ones and single points, ending on, inside and beside each edge.
    const int xs[] = {left - 1, left, left + 1, (left + right) / 2, right - 1, right, right + 1};
    const int ys[] = {top - 1, top, top + 1, (top + bottom) / 2, bottom - 1, bottom, bottom + 1};
    for (int x1 : xs) {
        for (int y1 : ys) {
            for (int x2 : xs) {
                for (int y2 : ys) {
                    if (!same(x1, y1, x2, y2)) {
                        return false;
                    }
                }
            }
        }
    }

    // Slopes of every kind, from a fixed sequence.
    std::minstd_rand numbers(20240601);
    const auto near = [&](int low, int high) {
        const auto span = static_cast<unsigned>(high - low + 2 * random_margin + 1);
        return low - random_margin + static_cast<int>(numbers() % span);
    };
    for (int i = 0; i < random_segments; ++i) {
        const int x1 = near(left, right);
        const int y1 = near(top, bottom);
        const int x2 = near(left, right);
        const int y2 = near(top, bottom);
        if (!same(x1, y1, x2, y2)) {
            return false;
        }
    }

    // Long segments in eight directions, through the middle or just past a corner, both ways
    // round. The library walks every one of their steps: they are most of the check's cost.
    const int directions[][2] = {{reach, 1},         {reach, reach / 3}, {reach, reach},
                                 {reach / 3, reach}, {1, reach},         {-reach / 7, reach},
                                 {-reach, reach / 2}, {-reach, 3}};
    const int through[][2] = {{(left + right) / 2, (top + bottom) / 2},
                              {left - 1, top},
                              {right + 1, bottom}};
    int turn = 0;
    for (const auto& d : directions) {
        const auto& p = through[turn++ % 3];
        if (!same(p[0] - d[0], p[1] - d[1], p[0] + d[0], p[1] + d[1]) ||
            !same(p[0] + d[0], p[1] + d[1], p[0] - d[0], p[1] - d[1])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool chord_pen_matches(int colour_depth, LineFunction library_line) {
    const UniqueBitmap pen_target{create_bitmap_ex(colour_depth, width, height)};
    const UniqueBitmap library_target{create_bitmap_ex(colour_depth, width, height)};
    if (pen_target == nullptr || library_target == nullptr) {
        return false;
    }
    return matches_within(pen_target.get(), library_target.get(), library_line, 0, 0, width - 1,
                          height - 1) &&
           matches_within(pen_target.get(), library_target.get(), library_line, 4, 3,
                          width - 7, height - 6);
}
