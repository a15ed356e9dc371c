#include "figure/pulsing_polygon.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

// The figure the program builds in a 640 x 480 mode.
PulsingPolygon program_polygon() {
    return PulsingPolygon(320, 240, 100, 192, 10);
}

void advance(PulsingPolygon& polygon, int updates) {
    for (int i = 0; i < updates; ++i) {
        polygon.update();
    }
}

std::vector<std::pair<int, int>> vertices_of(const PulsingPolygon& polygon) {
    std::vector<std::pair<int, int>> vertices;
    for (int i = 0; i < polygon.vertex_count(); ++i) {
        vertices.emplace_back(polygon.vertex_x(i), polygon.vertex_y(i));
    }
    return vertices;
}

TEST(PulsingPolygonTest, ConstructedFigure) {
    PulsingPolygon polygon = program_polygon();
    EXPECT_EQ(polygon.angle_step(), 0.62831855f);
    EXPECT_EQ(polygon.rotation(), 0.0f);
    EXPECT_EQ(polygon.radius(), 100.0f);
    EXPECT_EQ(polygon.min_radius(), 25);
    EXPECT_EQ(polygon.max_radius(), 192);
    EXPECT_EQ(polygon.pulse_speed(), 8.0f);
    EXPECT_EQ(polygon.pulse_direction(), 1);
    // Vertex 5 is (220, 239): the float 2π is a little above 2π, so its y is 239.99999.
    const std::vector<std::pair<int, int>> expected = {
        {420, 240}, {400, 298}, {350, 335}, {289, 335}, {239, 298},
        {220, 239}, {239, 181}, {289, 144}, {350, 144}, {400, 181}};
    EXPECT_EQ(vertices_of(polygon), expected);
}

TEST(PulsingPolygonTest, FirstUpdate) {
    PulsingPolygon polygon = program_polygon();
    polygon.update();
    EXPECT_EQ(polygon.rotation(), 0.33f);
    EXPECT_EQ(polygon.radius(), 108.0f);
    EXPECT_EQ(polygon.pulse_direction(), 1);
    EXPECT_EQ(polygon.vertex_x(0), 422);
    EXPECT_EQ(polygon.vertex_y(0), 274);  // 274.9966, truncated
}

// The state after a given number of updates of the program's figure.
struct Checkpoint {
    int update;
    float radius;
    int direction;
    int vertex_count;
    int max_radius;
    int min_radius;
    float pulse_speed;
};

TEST(PulsingPolygonTest, PulseTurnsAndGrowsOnSchedule) {
    const Checkpoint checkpoints[] = {
        {11, 188.0f, 1, 10, 192, 25, 8.0f},
        {12, 196.0f, -1, 10, 192, 25, 8.0f},  // drawn beyond the bound in the turning frame
        {33, 28.0f, -1, 10, 192, 25, 8.0f},
        {34, 20.0f, 1, 11, 206, 32, 8.33f},  // drawn below the bound, with the new vertex
        {35, 28.33f, 1, 12, 220, 39, 8.66f},
        {36, 36.99f, 1, 13, 234, 46, 8.99f},
        {37, 45.98f, 1, 14, 248, 53, 9.32f},
        {38, 55.30f, 1, 14, 248, 53, 9.32f},
        {58, 241.70f, 1, 14, 248, 53, 9.32f},
        {59, 251.02f, -1, 14, 248, 53, 9.32f},
    };
    PulsingPolygon polygon = program_polygon();
    int done = 0;
    for (const Checkpoint& c : checkpoints) {
        advance(polygon, c.update - done);
        done = c.update;
        SCOPED_TRACE(testing::Message() << "after update " << c.update);
        EXPECT_NEAR(polygon.radius(), c.radius, 0.005);
        EXPECT_EQ(polygon.pulse_direction(), c.direction);
        EXPECT_EQ(polygon.vertex_count(), c.vertex_count);
        EXPECT_EQ(polygon.max_radius(), c.max_radius);
        EXPECT_EQ(polygon.min_radius(), c.min_radius);
        EXPECT_NEAR(polygon.pulse_speed(), c.pulse_speed, 1e-5);
    }
}

TEST(PulsingPolygonTest, GrowthStepsOverALongRun) {
    PulsingPolygon polygon = program_polygon();
    std::set<int> growth_updates;
    float rotation = 0.0f;
    for (int update = 1; update <= 20000; ++update) {
        const int before = polygon.vertex_count();
        polygon.update();
        if (polygon.vertex_count() != before) {
            EXPECT_EQ(polygon.vertex_count(), before + 1);
            growth_updates.insert(update);
        }
        rotation += 0.33f;  // never reduced modulo 2π
    }
    const std::set<int> early(growth_updates.begin(), growth_updates.lower_bound(130));
    EXPECT_EQ(early, (std::set<int>{34, 35, 36, 37, 81, 82, 83, 127, 128, 129}));
    EXPECT_EQ(growth_updates.size(), 513u);
    EXPECT_EQ(polygon.vertex_count(), 523);
    EXPECT_EQ(polygon.rotation(), rotation);
    EXPECT_EQ(polygon.max_radius(), 192 + 14 * 513);
    EXPECT_EQ(polygon.min_radius(), 25 + 7 * 513);
}

TEST(PulsingPolygonTest, BoundsAreStrict) {
    // 184 + 8 lands exactly on the upper bound and keeps growing; the next step turns.
    PulsingPolygon upper(0, 0, 184, 192, 10);
    upper.update();
    EXPECT_EQ(upper.radius(), 192.0f);
    EXPECT_EQ(upper.pulse_direction(), 1);
    upper.update();
    EXPECT_EQ(upper.pulse_direction(), -1);

    // 41 turns at once, then shrinks to 33 and to exactly 25, the lower bound: no vertex yet.
    PulsingPolygon lower(0, 0, 33, 30, 10);
    advance(lower, 3);
    EXPECT_EQ(lower.radius(), 25.0f);
    EXPECT_EQ(lower.vertex_count(), 10);
    lower.update();
    EXPECT_EQ(lower.radius(), 17.0f);
    EXPECT_EQ(lower.vertex_count(), 11);
    EXPECT_EQ(lower.pulse_direction(), 1);
}

TEST(PulsingPolygonTest, UpperTestSeesTheUnroundedSum) {
    // In update 1571 of this growing figure the double sum is 1092.0000534 against a bound of
    // 1092: it rounds to exactly 1092.0f, yet the pulse must turn.
    PulsingPolygon polygon(0, 0, 7, 140, 10);
    advance(polygon, 1570);
    ASSERT_EQ(polygon.pulse_direction(), 1);
    ASSERT_EQ(polygon.max_radius(), 1092);
    polygon.update();
    EXPECT_EQ(polygon.radius(), 1092.0f);
    EXPECT_EQ(polygon.pulse_direction(), -1);
}

// Late in a run rotation is in the thousands of radians and the radius in the thousands of
// pixels: an angle summed in single precision would be off by up to a pixel. Checked against
// the same angles in long double, away from the rare values within a hair of an integer.
TEST(PulsingPolygonTest, VerticesStayExactLateInTheRun) {
    PulsingPolygon polygon = program_polygon();
    advance(polygon, 20000);
    const long double radius = polygon.radius();
    int checked = 0;
    for (int i = 0; i < polygon.vertex_count(); ++i) {
        const long double angle =
            static_cast<long double>(i) * polygon.angle_step() + polygon.rotation();
        const long double x = 320 + std::cos(angle) * radius;
        const long double y = 240 + std::sin(angle) * radius;
        const auto near_integer = [](long double v) {
            return std::fabs(v - std::round(v)) < 1e-6L;
        };
        if (!near_integer(x)) {
            EXPECT_EQ(polygon.vertex_x(i), static_cast<int>(x)) << "vertex " << i;
            ++checked;
        }
        if (!near_integer(y)) {
            EXPECT_EQ(polygon.vertex_y(i), static_cast<int>(y)) << "vertex " << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(PulsingPolygonTest, AddVerticesResizesWithoutMovingThePulse) {
    PulsingPolygon polygon = program_polygon();
    polygon.update();
    polygon.add_vertices(1);
    EXPECT_EQ(polygon.vertex_count(), 11);
    EXPECT_EQ(polygon.angle_step(), 6.2831855f / 11.0f);
    EXPECT_EQ(polygon.radius(), 108.0f);
    EXPECT_EQ(polygon.rotation(), 0.33f);
    EXPECT_EQ(polygon.max_radius(), 192);
    EXPECT_EQ(polygon.min_radius(), 25);
    EXPECT_EQ(polygon.pulse_speed(), 8.0f);
    EXPECT_EQ(polygon.pulse_direction(), 1);

    polygon.compute_vertices();
    for (int i = 0; i < 11; ++i) {
        const double dx = polygon.vertex_x(i) - 320;
        const double dy = polygon.vertex_y(i) - 240;
        EXPECT_NEAR(std::hypot(dx, dy), 108.0, 1.5) << "vertex " << i;
        const double angle = std::atan2(dy, dx);
        const double expected = 0.33 + i * 2 * M_PI / 11;
        EXPECT_NEAR(std::remainder(angle - expected, 2 * M_PI), 0.0, 0.02) << "vertex " << i;
    }
}

TEST(PulsingPolygonTest, EmptyFigureGainsItsFirstVertex) {
    PulsingPolygon polygon(50, 50, 10, 192, 0);
    EXPECT_TRUE(std::isinf(polygon.angle_step()));
    polygon.update();  // 18 < 25: a growth step
    EXPECT_EQ(polygon.vertex_count(), 1);
    EXPECT_EQ(polygon.angle_step(), 6.2831855f);
    EXPECT_EQ(polygon.vertex_x(0), 50 + static_cast<int>(std::cos(0.33f) * 18.0));
}

// Vertices are centre + cos × radius rounded twice, product then sum. A build that fuses the two
// into one multiply-add (allowed by default when the target has FMA instructions) rounds once and
// moves the rare vertex that lies within a hair of a pixel boundary. The project's compile options
// forbid that; this guards them, for any -march the build is given. The sum is worked out where
// the compiler may use FMA instructions, so that it can fuse them if the options let it; on a
// processor without them there is nothing to guard.
__attribute__((target("fma"), noinline)) double centre_plus_product(double centre, double factor) {
    return centre + factor * factor;
}

TEST(FloatingPointTest, MultiplyAddIsRoundedTwice) {
    if (__builtin_cpu_supports("fma") == 0) {
        GTEST_SKIP() << "this processor has no FMA instructions";
    }
    volatile double centre = -1.0;
    volatile double factor = 1.0 + std::ldexp(1.0, -30);
    // Exactly, the sum is 2^-29 + 2^-60; rounding the product first drops the 2^-60.
    EXPECT_EQ(centre_plus_product(centre, factor), std::ldexp(1.0, -29));
}

// Drawing, read back from memory bitmaps in the library's own pixel format.
class PulsingPolygonDrawTest : public testing::Test {
protected:
    static constexpr int width = 640;
    static constexpr int height = 480;

    void SetUp() override {
        ASSERT_NE(bitmap, nullptr);
        clear_bitmap(bitmap.get());
    }

    static bool is_white(BITMAP* b, int x, int y) {
        const int c = getpixel(b, x, y);
        return getr(c) == 255 && getg(c) == 255 && getb(c) == 255;
    }

    // Whether the line's middle was painted (Bresenham may round it to a neighbour).
    static bool painted_near(BITMAP* b, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (is_white(b, x + dx, y + dy)) {
                    return true;
                }
            }
        }
        return false;
    }

    UniqueBitmap bitmap{create_bitmap(width, height)};
};

TEST_F(PulsingPolygonDrawTest, JoinsEveryVertexToThoseTwoOrMorePlacesOn) {
    for (int n : {3, 10, 14}) {
        SCOPED_TRACE(testing::Message() << n << " vertices");
        clear_bitmap(bitmap.get());
        PulsingPolygon polygon(320, 240, 150, 192, n);
        polygon.draw(bitmap.get());
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                const int mx = (polygon.vertex_x(i) + polygon.vertex_x(j)) / 2;
                const int my = (polygon.vertex_y(i) + polygon.vertex_y(j)) / 2;
                // Sides are left out, but for the one closing the figure (0 and n - 1).
                const bool chord = j >= i + 2;
                EXPECT_EQ(painted_near(bitmap.get(), mx, my), chord)
                    << "between vertex " << i << " and " << j;
            }
        }
    }
}

TEST_F(PulsingPolygonDrawTest, ThreeVerticesMakeOneWhiteLine) {
    PulsingPolygon polygon(320, 240, 150, 192, 3);
    polygon.draw(bitmap.get());

    UniqueBitmap expected{create_bitmap(width, height)};
    clear_bitmap(expected.get());
    line(expected.get(), polygon.vertex_x(0), polygon.vertex_y(0), polygon.vertex_x(2),
         polygon.vertex_y(2), makecol(255, 255, 255));
    int white = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(getpixel(bitmap.get(), x, y), getpixel(expected.get(), x, y))
                << "at (" << x << ", " << y << ")";
            white += is_white(bitmap.get(), x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 100);
}

TEST_F(PulsingPolygonDrawTest, OneOrTwoVerticesDrawNothing) {
    for (int n : {0, 1, 2}) {
        PulsingPolygon polygon(320, 240, 150, 192, n);
        polygon.draw(bitmap.get());
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(getpixel(bitmap.get(), x, y), 0) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST_F(PulsingPolygonDrawTest, LinesLeavingTheTargetAreClipped) {
    // The target is a window into a larger bitmap: whatever the library's clipping let through
    // would show up in the frame around it.
    constexpr int border = 64;
    UniqueBitmap parent{
        create_bitmap(width + 2 * border, height + 2 * border)};
    clear_bitmap(parent.get());
    UniqueBitmap target{
        create_sub_bitmap(parent.get(), border, border, width, height)};

    PulsingPolygon polygon(320, 240, 400, 500, 14);  // most vertices lie off the target
    polygon.draw(target.get());

    int inside = 0;
    for (int y = 0; y < parent->h; ++y) {
        for (int x = 0; x < parent->w; ++x) {
            const bool in_target =
                x >= border && x < border + width && y >= border && y < border + height;
            if (in_target) {
                inside += is_white(parent.get(), x, y) ? 1 : 0;
            } else {
                ASSERT_EQ(getpixel(parent.get(), x, y), 0) << "at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(inside, 1000);
    // Chords cross the target's edges.
    int edge = 0;
    for (int x = 0; x < width; ++x) {
        edge += is_white(target.get(), x, 0) ? 1 : 0;
    }
    EXPECT_GT(edge, 0);
}

}  // namespace
