// The figure's draw against the plain one, one library `line` per chord, on the frames of the
// program's own run (the figure it builds at 640 x 480), at every depth. The later frames take the
// library seconds to minutes each and are left to bench/chord_soak.cpp.
#include "chord_comparison.h"
#include "scene/pulsing_polygon.h"
#include "scene/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 480;

PulsingPolygon program_polygon() {
    return PulsingPolygon(320, 240, 100, 192, 10);
}

class PolygonFramesTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_NE(drawn_, nullptr);
        ASSERT_NE(expected_, nullptr);
    }

    template <class PlainDraw>
    testing::AssertionResult draws_alike(const PulsingPolygon& polygon, long frame,
                                         PlainDraw plain_draw) {
        clear_bitmap(drawn_.get());
        clear_bitmap(expected_.get());
        polygon.draw(drawn_.get());
        plain_draw(expected_.get());
        const std::string difference = first_difference(drawn_.get(), expected_.get());
        if (!difference.empty()) {
            return testing::AssertionFailure() << "frame " << frame << ", "
                                               << polygon.vertex_count() << " vertices: "
                                               << difference;
        }
        if (blank(expected_.get())) {
            return testing::AssertionFailure() << "frame " << frame << " painted nothing";
        }
        return testing::AssertionSuccess();
    }

    const ColorDepthScope depth_{GetParam()};
    const UniqueBitmap drawn_{create_bitmap(width, height)};
    const UniqueBitmap expected_{create_bitmap(width, height)};
};

// Every frame with a growth step up to 70 vertices, against the plain draw itself: a small figure
// in the middle at first, one reaching past the window's edges once the lower bound of the pulse
// passes half the window's height.
TEST_P(PolygonFramesTest, GrowthStepFrames) {
    PulsingPolygon polygon = program_polygon();
    int compared = 0;
    for (long frame = 1; polygon.vertex_count() < 70; ++frame) {
        const int before = polygon.vertex_count();
        polygon.update();
        if (polygon.vertex_count() != before) {
            ASSERT_TRUE(draws_alike(polygon, frame,
                                    [&](BITMAP* b) { polygon.draw_with_library(b); }));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 60);
}

// The first frames with 100 and 297 vertices (about 40 seconds and 10 minutes into a run), and at
// 32 bits (the usual desktop depth) 523 (half an hour), against the library's `line` for every
// chord that can land in the bitmap. The library takes about a second for each frame of 523
// vertices; bench/chord_soak.cpp compares it, 1000 and 2000 at every depth.
TEST_P(PolygonFramesTest, FramesOfLargeFigures) {
    const std::vector<int> vertex_counts =
        GetParam() == 32 ? std::vector<int>{100, 297, 523} : std::vector<int>{100, 297};
    PulsingPolygon polygon = program_polygon();
    long frame = 0;
    for (int n : vertex_counts) {
        while (polygon.vertex_count() < n) {
            polygon.update();
            ++frame;
        }
        ASSERT_TRUE(draws_alike(polygon, frame, [&](BITMAP* b) {
            draw_with_library_where_it_can_paint(polygon, b);
        }));
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PolygonFramesTest, testing::ValuesIn(color_depths),
                         [](const testing::TestParamInfo<int>& depth) {
                             return std::to_string(depth.param) + "_bits";
                         });

}  // namespace
