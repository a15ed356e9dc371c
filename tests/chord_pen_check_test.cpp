// The start-up check: it passes with the library's own `line`, and with a line that paints
// differently in any of the ways a different build of the library might, the run falls back to
// the plain draw.
#include "chord_comparison.h"
#include "figure/checked_draw.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Halves of a pixel rounded toward the first endpoint instead of away from it.
void line_from_the_other_end(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
    line(b, x2, y2, x1, y1, colour);
}

// One pixel short at the second endpoint.
void line_without_its_last_pixel(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
    const int behind = getpixel(b, x2, y2);
    line(b, x1, y1, x2, y2, colour);
    if (behind >= 0 && (x1 != x2 || y1 != y2)) {
        putpixel(b, x2, y2, behind);
    }
}

// Clipped one pixel inside the clip rectangle's right edge.
void line_clipped_short(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
    --b->cr;
    line(b, x1, y1, x2, y2, colour);
    ++b->cr;
}

// Nothing at all for segments over 4000 pixels long, as if its arithmetic had overflowed.
void line_giving_up_on_long_segments(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
    if (std::abs(x2 - x1) <= 4000 && std::abs(y2 - y1) <= 4000) {
        line(b, x1, y1, x2, y2, colour);
    }
}

// The check is made of parts: segments between points on and beside the clip rectangle's edges,
// random segments around it, long segments, and all of them again on a clip rectangle smaller than
// the bitmap. Each of the lines below differs only where one of those parts looks, so that none
// of the parts can be dropped or weakened unnoticed.

// Halves rounded the other way, but only on segments of 34 to 4000 pixels: longer than any that
// joins two points beside the edges of the check's bitmap, shorter than its long segments. Only
// the random segments are of that length.
void line_from_the_other_end_when_middling(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
    const int length = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    if (length >= 34 && length <= 4000) {
        line_from_the_other_end(b, x1, y1, x2, y2, colour);
    } else {
        line(b, x1, y1, x2, y2, colour);
    }
}

// A differing line on the segments drawn one way only, the library's on the rest.
template <bool (*drawn_that_way)(int x1, int y1, int x2, int y2), LineFunction differing>
void line_differing_when_drawn(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
    if (drawn_that_way(x1, y1, x2, y2)) {
        differing(b, x1, y1, x2, y2, colour);
    } else {
        line(b, x1, y1, x2, y2, colour);
    }
}

// A quarter of the random segments' directions.
bool drawn_up_and_left(int x1, int y1, int x2, int y2) { return x2 < x1 && y2 < y1; }
// Half of the long segments' directions, which run every way.
bool drawn_leftward(int x1, int, int x2, int) { return x2 < x1; }

// Clipped to the bitmap's edges, not to its clip rectangle: the same pixels wherever the clip
// rectangle is the whole bitmap.
void line_clipped_to_the_bitmap(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
    const int left = b->cl;
    const int top = b->ct;
    const int right = b->cr;
    const int bottom = b->cb;
    set_clip_rect(b, 0, 0, b->w - 1, b->h - 1);
    line(b, x1, y1, x2, y2, colour);
    b->cl = left;
    b->ct = top;
    b->cr = right;
    b->cb = bottom;
}

// Nothing for a segment of a single pixel. Of the check's segments only those between its edge
// points are sure to include such segments.
void line_without_single_points(BITMAP* b, int x1, int y1, int x2, int y2, int colour) {
    if (x1 != x2 || y1 != y2) {
        line(b, x1, y1, x2, y2, colour);
    }
}

class ChordPenCheckTest : public testing::TestWithParam<int> {};

TEST_P(ChordPenCheckTest, TheLibrarysOwnLineKeepsTheFastDraw) {
    EXPECT_TRUE(chord_pen_matches(GetParam(), line));
    EXPECT_EQ(checked_polygon_draw(GetParam()), &PulsingPolygon::draw);
}

TEST_P(ChordPenCheckTest, ADifferentLineFallsBackToThePlainDraw) {
    const struct {
        const char* name;
        LineFunction line;
    } differing[] = {
        {"halves rounded the other way", line_from_the_other_end},
        {"last pixel missing", line_without_its_last_pixel},
        {"clipped short", line_clipped_short},
        {"long segments missing", line_giving_up_on_long_segments},
        {"halves rounded the other way on middling segments only",
         line_from_the_other_end_when_middling},
        {"clipped to the bitmap, not its clip rectangle", line_clipped_to_the_bitmap},
        {"single points missing", line_without_single_points},
        {"halves rounded the other way on middling segments drawn up and left",
         line_differing_when_drawn<drawn_up_and_left, line_from_the_other_end_when_middling>},
        {"long segments drawn leftward missing",
         line_differing_when_drawn<drawn_leftward, line_giving_up_on_long_segments>},
    };
    for (const auto& d : differing) {
        EXPECT_FALSE(chord_pen_matches(GetParam(), d.line)) << d.name;
        EXPECT_EQ(checked_polygon_draw(GetParam(), d.line), &PulsingPolygon::draw_with_library)
            << d.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ChordPenCheckTest, testing::ValuesIn(colour_depths),
                         DepthName());

}  // namespace
