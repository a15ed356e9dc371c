// The walked vertices against the exact expression, vertex by vertex: on the program's own
// figures from its first frame to nearly a day into a run, on figures with centres,
// radii, steps and rotations far outside a run's, and on figures whose values sit on or a hair
// off integers, where only the exact expression can settle a truncation.
#include "program_scene.h"
#include "figure/polygon_vertices.h"
#include "figure/pulsing_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the vertex walk is given: a figure's count and the floats it works its vertices out from.
struct WalkInput {
    int count;
    int center_x;
    int center_y;
    float radius;
    float angle_step;
    float rotation;
};

std::string describe(const WalkInput& f) {
    std::ostringstream out;
    out.precision(9);
    out << "count " << f.count << ", centre (" << f.center_x << ", " << f.center_y
        << "), radius " << f.radius << ", angle step " << f.angle_step << ", rotation "
        << f.rotation;
    return out.str();
}

// Entries on either side of the arrays the function is given, which it must leave alone.
constexpr std::size_t guard = 16;
constexpr int untouched = -123456789;

// Checks every vertex of the figure against exact_polygon_vertex and that nothing around the
// arrays was written; returns how many vertices the function says it took from the expression.
int expect_exact_vertices(const WalkInput& f) {
    SCOPED_TRACE(describe(f));
    const std::size_t n = f.count > 0 ? static_cast<std::size_t>(f.count) : 0;
    std::vector<int> xs(n + 2 * guard, untouched);
    std::vector<int> ys(n + 2 * guard, untouched);
    const int exact = compute_polygon_vertices(f.count, f.center_x, f.center_y, f.radius,
                                               f.angle_step, f.rotation, xs.data() + guard,
                                               ys.data() + guard);
    EXPECT_GE(exact, 0);
    EXPECT_LE(exact, f.count > 0 ? f.count : 0);

    int wrong = 0;
    for (int i = 0; i < f.count; ++i) {
        const PolygonVertex want =
            exact_polygon_vertex(i, f.center_x, f.center_y, f.radius, f.angle_step, f.rotation);
        const std::size_t at = guard + static_cast<std::size_t>(i);
        if (xs[at] != want.x || ys[at] != want.y) {
            if (wrong++ < 5) {
                ADD_FAILURE() << "vertex " << i << ": (" << xs[at] << ", " << ys[at]
                              << "), the expression gives (" << want.x << ", " << want.y << ")";
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "vertices that differ";

    for (std::size_t k = 0; k < guard; ++k) {
        EXPECT_EQ(xs[k], untouched) << "written before the xs";
        EXPECT_EQ(ys[k], untouched) << "written before the ys";
        EXPECT_EQ(xs[guard + n + k], untouched) << "written past the xs";
        EXPECT_EQ(ys[guard + n + k], untouched) << "written past the ys";
    }
    return exact;
}

WalkInput figure_of(const PulsingPolygon& polygon) {
    return {polygon.vertex_count(), polygon.center_x(), polygon.center_y(), polygon.radius(),
            polygon.angle_step(), polygon.rotation()};
}

TEST(PolygonVerticesTest, TheRunsFiguresAtTheBottomAndTopOfPulses) {
    constexpr int most = 96'001;
    std::vector<bool> checked_count(most + 1, false);
    for (int n = 10; n <= 200; ++n) {
        checked_count[static_cast<std::size_t>(n)] = true;
    }
    for (int n : {297, 523, 1000, 1001, 3152, 3153, 6107, 6108, 24000, 24001, 96000, most}) {
        checked_count[static_cast<std::size_t>(n)] = true;
    }
    const auto checked = [&](const PulsingPolygon& p) {
        return checked_count[static_cast<std::size_t>(p.vertex_count())];
    };

    ProgramRun run;
    PulsingPolygon& polygon = run.polygon;
    long vertices = 0;
    long exact = 0;
    const auto check = [&] {
        exact += expect_exact_vertices(figure_of(polygon));
        vertices += polygon.vertex_count();
        // And the figure's own vertices are these.
        const PulsingPolygon::Vertices own = polygon.vertices();
        const WalkInput f = figure_of(polygon);
        for (int i = 0; i < f.count; ++i) {
            const PolygonVertex want = exact_polygon_vertex(i, f.center_x, f.center_y, f.radius,
                                                            f.angle_step, f.rotation);
            ASSERT_TRUE(own.x[i] == want.x && own.y[i] == want.y)
                << describe(f) << ": the figure's vertex " << i << " is (" << own.x[i] << ", "
                << own.y[i] << ")";
        }
    };
    check();
    // Early on the figure can reach the top of a pulse with more vertices than it had at the
    // bottom: every bottom and top is looked at, and checked where it has one of the counts above.
    walk_pulse_ends(run, [&](PulseEnd end) {
        // Some 4 million frames reach it.
        EXPECT_LT(run.frame, 10'000'000) << "no top of a pulse with " << most << " vertices";
        if (checked(polygon)) {
            check();
        }
        return !(end == PulseEnd::top && polygon.vertex_count() == most) &&
               run.frame < 10'000'000 && !testing::Test::HasFatalFailure();
    });
    // The margin is some 2e-3 of a pixel on the latest figures (far less before), so a value
    // falls within it of an integer about once in three hundred coordinates there at most: the
    // walk, not the expression, gives nearly every vertex.
    EXPECT_LT(exact * 50, vertices) << exact << " of " << vertices << " vertices by the expression";
}

// Where a figure decides it, whether the expression must give some vertices or all of them.
enum class ExactPath { any, some, all };

struct Case {
    WalkInput figure;
    ExactPath exact;
};

constexpr float two_pi = 6.2831855f;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(PolygonVerticesTest, ChosenFigures) {
    const Case cases[] = {
        // Nothing to compute, whatever the fields hold.
        {{0, 0, 0, nan, nan, nan}, ExactPath::any},
        {{-3, 320, 240, 100.0f, 1.0f, 0.0f}, ExactPath::any},
        // The fewest vertices.
        {{1, 320, 240, 100.0f, two_pi, 0.0f}, ExactPath::any},
        {{2, 320, 240, 100.0f, two_pi / 2, 0.33f}, ExactPath::any},
        {{3, -320, -240, 100.0f, two_pi / 3, 5.0f}, ExactPath::any},
        // At rotation 0 vertex 0 lies on (centre x + radius, centre y), integers both.
        {{4, 320, 240, 100.0f, two_pi / 4, 0.0f}, ExactPath::some},
        {{8, 0, 0, 64.0f, two_pi / 8, 0.0f}, ExactPath::some},
        // A step so small that the cosines stay within an ulp or two of 1: the x values lie on
        // or a rounding off centre x + radius, on either side of it.
        {{2000, 0, 0, 100.0f, 1e-9f, 0.0f}, ExactPath::some},
        {{2000, -7, 5, 3.0f, 1e-9f, 0.0f}, ExactPath::some},
        // No step at all: every vertex is vertex 0, and at rotation 0 an integer.
        {{300, 7, -3, 12.0f, 0.0f, 0.0f}, ExactPath::all},
        // Radius 0 or too small to move a coordinate off the centre.
        {{300, 320, 240, 0.0f, two_pi / 300, 1.0f}, ExactPath::all},
        {{300, 320, 240, 1e-30f, two_pi / 300, 1.0f}, ExactPath::all},
        {{300, 0, 0, -1e-30f, two_pi / 300, 1.0f}, ExactPath::all},
        // Negative radius and steps, and steps of more than a turn.
        {{1001, 320, 240, -150.0f, two_pi / 1001, 2.0f}, ExactPath::any},
        {{1001, 320, 240, 150.0f, -two_pi / 1001, -2.0f}, ExactPath::any},
        {{777, 0, 0, 5000.0f, 7.5f, 1e5f}, ExactPath::any},
        // Far centres; past the reach where the walk's values could leave the int range, the
        // expression gives every vertex.
        {{5000, 2'000'000'000, -2'000'000'000, 100'000.0f, two_pi / 5000, 3.0f}, ExactPath::any},
        {{50, 2'147'483'000, 0, 500.0f, two_pi / 50, 3.0f}, ExactPath::all},
        // Radii and rotations beyond any run, and the most vertices.
        {{200'000, 0, 0, 2e6f, two_pi / 200'000, 1e7f}, ExactPath::any},
        {{200'000, 320, 240, 1.4e6f, two_pi / 200'000, 1.4e6f}, ExactPath::any},
        {{200'000, -1000, 1000, 2e6f, two_pi / 200'000, 0.0f}, ExactPath::any},
    };
    for (const Case& c : cases) {
        const int exact = expect_exact_vertices(c.figure);
        const int count = c.figure.count > 0 ? c.figure.count : 0;
        switch (c.exact) {
        case ExactPath::any:
            break;
        case ExactPath::some:
            EXPECT_GT(exact, 0) << describe(c.figure);
            break;
        case ExactPath::all:
            EXPECT_EQ(exact, count) << describe(c.figure);
            break;
        }
    }
}

TEST(PolygonVerticesTest, RandomFigures) {
    std::mt19937 random(20261216);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto integer = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Spread over the orders of magnitude, from 10^low to 10^high.
    const auto magnitude = [&](double low, double high) {
        return static_cast<float>(std::pow(10.0, uniform(low, high)));
    };

    for (int k = 0; k < 400; ++k) {
        // One figure in ten as late in a run or later: many vertices, a large radius and a
        // large rotation, where the angles' own rounding moves values by 1e-4 of a pixel.
        const bool late = k % 10 == 0;
        WalkInput f{};
        f.count = late ? integer(5000, 60'000) : integer(0, k % 5 == 1 ? 5000 : 300);
        const int centre_reach = k % 3 == 0 ? 1'000'000'000 : 2000;
        f.center_x = integer(-centre_reach, centre_reach);
        f.center_y = integer(-centre_reach, centre_reach);
        const float sign = k % 4 == 0 ? -1.0f : 1.0f;
        f.radius = sign * (late ? magnitude(5.0, 6.3) : magnitude(-3.0, 6.3));
        // Mostly the program's step, else any step up to a few turns either way.
        f.angle_step = k % 3 == 1 ? static_cast<float>(uniform(-20.0, 20.0))
                                  : two_pi / static_cast<float>(f.count > 0 ? f.count : 1);
        f.rotation = late ? magnitude(5.0, 7.0) : k % 7 == 0 ? 0.0f : magnitude(-2.0, 7.0);
        expect_exact_vertices(f);
    }
}

}  // namespace
