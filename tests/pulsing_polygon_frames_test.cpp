// The figure's draw against the plain one, one library `line` per chord, on the frames of the
// program's own run (the figure it builds at 640 x 480), at every depth, and on targets unlike the
// program's back buffer. The draw visits only the chords whose step can reach the clip rectangle
// and stops once the rectangle holds nothing but the chords' colour, so what the target holds
// and where its clip rectangle lies matter as much as the figure. The later frames take the
// library seconds to minutes each and are left to bench/chord_soak.cpp.
#include "chord_comparison.h"
#include "program_scene.h"
#include "figure/pulsing_polygon.h"
#include "raster/chord_pen.h"
#include "raster/unique_bitmap.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int width = 640;
constexpr int height = 480;

// What a target holds before the figure is drawn over it.
using Fill = std::function<void(BITMAP*)>;

// Every pixel of the bitmap, whatever its clip rectangle, set to one colour.
Fill filled_with(int colour) {
    return [colour](BITMAP* b) {
        for (int y = 0; y < b->h; ++y) {
            for (int x = 0; x < b->w; ++x) {
                putpixel(b, x, y, colour);
            }
        }
    };
}

// Noise of which about one pixel in ten is already white, from the seed (fill_noise).
Fill noise(std::uint64_t seed) {
    return [seed](BITMAP* b) {
        std::mt19937_64 numbers(seed);
        fill_noise(b, numbers, makecol(255, 255, 255), 1, 10);
    };
}

// Draws the figure both ways on two bitmaps that start out alike; empty when they end alike.
std::string difference_from_library(const PulsingPolygon& polygon, BITMAP* drawn,
                                    BITMAP* expected) {
    polygon.draw(drawn);
    draw_with_library_where_it_can_paint(polygon, expected);
    return first_difference(drawn, expected);
}

// The same, after both bitmaps are filled alike, whole, and clipped to `clip`.
std::string difference_from_library(const PulsingPolygon& polygon, BITMAP* drawn, BITMAP* expected,
                                    const Fill& fill, const ClipRect& clip) {
    for (BITMAP* b : {drawn, expected}) {
        set_clip_rect(b, 0, 0, b->w - 1, b->h - 1);
        fill(b);
        set_clip_rect(b, clip.left, clip.top, clip.right, clip.bottom);
    }
    return difference_from_library(polygon, drawn, expected);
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

    const ColourDepthScope depth_{GetParam()};
    const UniqueBitmap drawn_{create_bitmap(width, height)};
    const UniqueBitmap expected_{create_bitmap(width, height)};
};

// Every frame with a growth step up to 70 vertices, against the plain draw itself: a small figure
// in the middle at first, one reaching past the window's edges once the lower bound of the pulse
// passes half the window's height.
TEST_P(PolygonFramesTest, GrowthStepFrames) {
    PulsingPolygon polygon = program_figure(width, height);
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

// The bottom and the top of the pulse once the figure has 100, 297 and 523 vertices (about 40
// seconds, 3 and 5 minutes into a run), and at 32 bits, the usual desktop depth, 1000 (10
// minutes), drawn over a cleared target and over noise that is partly white already. From about
// 300 vertices on the window ends up all but white, and the draw passes over what is done.
TEST_P(PolygonFramesTest, BottomAndTopOfThePulseInLargeFigures) {
    std::vector<int> vertex_counts{100, 297, 523};
    if (GetParam() == 32) {
        vertex_counts.push_back(1000);
    }
    const std::uint64_t seed = 0x9a1f'0000u + static_cast<std::uint64_t>(GetParam());
    const struct {
        const char* name;
        Fill fill;
    } backgrounds[] = {{"cleared", filled_with(0)}, {"noise", noise(seed)}};

    ProgramRun run;
    for (int n : vertex_counts) {
        for (const bool top : {false, true}) {
            run.advance_to(n, top);
            for (const auto& background : backgrounds) {
                if (n == 1000 && background.name != backgrounds[0].name) {
                    continue;  // the library takes a second a draw there
                }
                background.fill(drawn_.get());
                background.fill(expected_.get());
                ASSERT_EQ(difference_from_library(run.polygon, drawn_.get(), expected_.get()), "")
                    << run.where() << ", over a " << background.name << " target (seed " << seed
                    << ")";
            }
        }
    }
}

// Targets unlike the back buffer, each drawn over with the figure of 523 vertices at the bottom of
// its pulse (which covers the window): every target round the figure, over noise or another colour
// by turns, and the window already white or of another colour everywhere; and a sub-bitmap,
// compared with its whole parent.
TEST_P(PolygonFramesTest, TargetsUnlikeTheBackBuffer) {
    ProgramRun run;
    run.advance_to(523, false);
    const int white = makecol(255, 255, 255);
    const int other = makecol(40, 200, 90);
    const std::uint64_t seed = 0x7a26'e700u + static_cast<std::uint64_t>(GetParam());
    const auto expect_alike = [&](const NamedTarget& t, const Fill& fill, const std::string& over) {
        const UniqueBitmap drawn{create_bitmap(t.width, t.height)};
        const UniqueBitmap expected{create_bitmap(t.width, t.height)};
        ASSERT_NE(drawn, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(
            difference_from_library(run.polygon, drawn.get(), expected.get(), fill, t.clip), "")
            << t.name << " over " << over << ", " << run.where() << " (seed " << seed << ")";
    };
    std::uint64_t noise_seed = seed;
    for (const NamedTarget& t : targets_round_the_figure) {
        if (t.clip.right == t.width - 1 && t.clip.bottom == t.height - 1 && t.width == width &&
            t.height == height) {
            // The window over noise is the pulse test's: here it holds one colour everywhere.
            expect_alike(t, filled_with(white), "white");
            expect_alike(t, filled_with(other), "another colour");
        } else if (++noise_seed % 2 == 0) {
            expect_alike(t, noise(noise_seed), "noise " + std::to_string(noise_seed));
        } else {
            expect_alike(t, filled_with(other), "another colour");
        }
    }

    // A sub-bitmap at an odd offset: its rows start inside its parent's, which must not change
    // anywhere else.
    noise(seed)(drawn_.get());
    noise(seed)(expected_.get());
    const UniqueBitmap drawn{create_sub_bitmap(drawn_.get(), 37, 21, 401, 299)};
    const UniqueBitmap expected{create_sub_bitmap(expected_.get(), 37, 21, 401, 299)};
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(expected, nullptr);
    run.polygon.draw(drawn.get());
    draw_with_library_where_it_can_paint(run.polygon, expected.get());
    EXPECT_EQ(first_difference(drawn_.get(), expected_.get()), "")
        << "a sub-bitmap, " << run.where() << " (seed " << seed << ")";
}

// Small figures, where each chord shows on its own, against small clip rectangles: a figure whose
// clip rectangle is turned off, where every chord paints wherever it runs, and the first cycle's
// figures of 10 vertices at a clip rectangle around the middle of their closing side (vertex 0 to
// n - 1, the one chord of its step), which no other chord crosses.
TEST_P(PolygonFramesTest, SmallFiguresAgainstSmallClipRectangles) {
    const auto expect_alike = [&](const PulsingPolygon& polygon, ClipRect clip, bool clipping,
                                  const std::string& what) {
        clear_bitmap(drawn_.get());
        clear_bitmap(expected_.get());
        for (BITMAP* b : {drawn_.get(), expected_.get()}) {
            set_clip_rect(b, clip.left, clip.top, clip.right, clip.bottom);
            set_clip_state(b, clipping ? 1 : 0);
        }
        EXPECT_EQ(difference_from_library(polygon, drawn_.get(), expected_.get()), "") << what;
        for (BITMAP* b : {drawn_.get(), expected_.get()}) {
            set_clip_rect(b, 0, 0, width - 1, height - 1);
        }
    };

    const PulsingPolygon wide(320, 240, 200, 1 << 30, 50);
    expect_alike(wide, {318, 238, 322, 242}, false, "clipping off, 50 vertices");

    ProgramRun run;
    for (run.advance(); run.polygon.vertex_count() == 10; run.advance()) {
        const PulsingPolygon& p = run.polygon;
        const int x = (p.vertex_x(0) + p.vertex_x(9)) / 2;
        const int y = (p.vertex_y(0) + p.vertex_y(9)) / 2;
        expect_alike(p, {x - 3, y - 3, x + 3, y + 3}, true, run.where());
    }
}

// Late in a run, past what the library can draw in a test's time: the bottom and the top of the
// pulse at 6107 and 6108 vertices (about 52 minutes into a run) and at 24 000 and 24 001 (three
// and a half hours), odd and even counts side by side, against every chord of every step that can
// land through the plain clipped path. Over noise that is partly white at 32 bits, over a cleared
// target at every depth.
TEST_P(PolygonFramesTest, LateFiguresAgainstThePlainPath) {
    const std::uint64_t seed = 0x1a7e'0000u + static_cast<std::uint64_t>(GetParam());
    ProgramRun run;
    for (int n : {6107, 6108, 24000, 24001}) {
        for (const bool top : {false, true}) {
            run.advance_to(n, top);
            const Fill fill = GetParam() == 32 && n % 2 == 1 ? noise(seed) : filled_with(0);
            fill(drawn_.get());
            fill(expected_.get());
            run.polygon.draw(drawn_.get());
            draw_through_plain_path(run.polygon, expected_.get());
            ASSERT_EQ(first_difference(drawn_.get(), expected_.get()), "")
                << run.where() << " (seed " << seed << ")";
            ASSERT_FALSE(blank(expected_.get())) << run.where();
        }
    }
}

// In a drawing mode other than solid the pen hands every chord to the library, and a chord drawn
// twice is not drawn once: under XOR it cancels. The draw must offer each chord that lands exactly
// once, however it selects them.
TEST_P(PolygonFramesTest, XorModeOffersEachChordThatLandsOnce) {
    ProgramRun run;
    run.advance_to(523, false);
    const ClipRect clips[] = {{0, 0, width - 1, height - 1}, {250, 170, 390, 310}};
    for (const ClipRect& clip : clips) {
        for (BITMAP* b : {drawn_.get(), expected_.get()}) {
            clear_bitmap(b);
            set_clip_rect(b, clip.left, clip.top, clip.right, clip.bottom);
        }
        drawing_mode(DRAW_MODE_XOR, nullptr, 0, 0);
        const std::string difference =
            difference_from_library(run.polygon, drawn_.get(), expected_.get());
        solid_mode();
        EXPECT_EQ(difference, "") << run.where() << ", clip (" << clip.left << ", " << clip.top
                                  << ") to (" << clip.right << ", " << clip.bottom << ")";
    }
    for (BITMAP* b : {drawn_.get(), expected_.get()}) {
        set_clip_rect(b, 0, 0, width - 1, height - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PolygonFramesTest, testing::ValuesIn(colour_depths),
                         DepthName());

// A window's pair of bitmaps at 32 bits, one for the draw and one for its judge.
class WindowPairAt32Bits : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(drawn_, nullptr);
        ASSERT_NE(expected_, nullptr);
    }

    const ColourDepthScope depth_{32};
    const UniqueBitmap drawn_{create_bitmap(width, height)};
    const UniqueBitmap expected_{create_bitmap(width, height)};
};
using PolygonRimFramesTest = WindowPairAt32Bits;
using PolygonGatherFramesTest = WindowPairAt32Bits;

// Odd figures from 1001 to 3151 vertices, where the draw gathers the bare pixels one by one and
// the rim filter decides for the band round the hole, against the library: the first frame of 1247
// vertices over the window, the top of 1074 on a clip rectangle round most of the figure, and the
// tops of five counts on a clip rectangle round the centre over a target already one pixel in ten
// white, which leaves bare pixels on both sides of the band's edge.
TEST_F(PolygonRimFramesTest, OddFiguresAgainstTheLibrary) {
    const std::uint64_t seed = 0x0dd5'0000u;
    const ClipRect window{0, 0, width - 1, height - 1};
    const ClipRect most{101, 61, 538, 418};
    const ClipRect round_the_centre{250, 170, 390, 310};
    const struct {
        int n;
        bool top;
        ClipRect clip;
        Fill fill;
    } frames[] = {
        {1074, true, most, filled_with(0)},
        {1214, true, round_the_centre, noise(seed)},
        {1247, false, window, filled_with(0)},
        {1249, true, round_the_centre, noise(seed + 1)},
        {1739, true, round_the_centre, noise(seed + 2)},
        {2397, true, round_the_centre, noise(seed + 3)},
        {2551, true, round_the_centre, noise(seed + 4)},
    };
    ProgramRun run;
    for (const auto& f : frames) {
        run.advance_to(f.n, f.top);
        EXPECT_EQ(
            difference_from_library(run.polygon, drawn_.get(), expected_.get(), f.fill, f.clip), "")
            << run.where() << ", clip (" << f.clip.left << ", " << f.clip.top << ") to ("
            << f.clip.right << ", " << f.clip.bottom << ")";
    }
}

// The steps the draw visits are worked out from the figure's geometry alone, so a chord that
// paints must never fall outside them: on the program's frames, small and large, at the bottom
// and the top of a pulse, and on targets whose clip rectangle lies anywhere around the figure's
// centre, every chord whose path lands in the clip rectangle (ChordPen::lands, exact to the pixel)
// has a step the draw visits. And late in a run the selection leaves out most chords, or it would
// save nothing.
TEST(StepsThatCanLand, HoldEveryChordThatPaints) {
    const ColourDepthScope depth(32);
    // The targets round the figure, and one reaching far past the window, which no mask holds.
    std::vector<NamedTarget> targets(std::begin(targets_round_the_figure),
                                     std::end(targets_round_the_figure));
    targets.push_back({"a bitmap reaching far past the window", 2000, 1200, {0, 0, 1999, 1199}});
    std::vector<UniqueBitmap> bitmaps;
    for (const auto& t : targets) {
        bitmaps.emplace_back(create_bitmap(t.width, t.height));
        ASSERT_NE(bitmaps.back(), nullptr);
        set_clip_rect(bitmaps.back().get(), t.clip.left, t.clip.top, t.clip.right, t.clip.bottom);
    }
    long chords_that_land = 0;
    const auto check = [&](const ProgramRun& run) {
        const PulsingPolygon& p = run.polygon;
        for (std::size_t t = 0; t < bitmaps.size(); ++t) {
            const ChordSelection::StepRange steps =
                steps_that_can_land(p.geometry(), clipping_of(bitmaps[t].get()));
            const bool all_held = for_each_landing_chord(p, bitmaps[t].get(), [&](int i, int j) {
                ++chords_that_land;
                EXPECT_TRUE(steps.holds(j - i))
                    << targets[t].name << ", " << run.where() << ": chord " << i << " to " << j
                    << " lands, but the steps are " << steps.first << " to " << steps.last;
                return steps.holds(j - i);
            });
            ASSERT_TRUE(all_held);
        }
    };

    ProgramRun run;
    while (run.polygon.vertex_count() < 40) {
        run.advance();
        check(run);
        ASSERT_FALSE(HasFatalFailure());
    }
    for (int n : {100, 297, 523, 1000}) {
        for (const bool top : {false, true}) {
            run.advance_to(n, top);
            check(run);
        }
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_GT(chords_that_land, 0);

    // At 1000 vertices the window's chords lie within a few dozen steps of n / 2.
    const ChordSelection::StepRange steps =
        steps_that_can_land(run.polygon.geometry(), clipping_of(bitmaps[0].get()));
    const long n = run.polygon.vertex_count();
    const long selected = (steps.last - steps.first + 1L) * n;
    EXPECT_LT(selected, (n - 1) * (n - 2) / 2 / 20) << run.where();
}

// The hardest targets for the selection: a clip rectangle of the one pixel of a chord's path that
// lies nearest the figure's centre. Truncated vertices and the path's rounding put that pixel up
// to about two pixels nearer than the ideal chord, so the selection must allow for both. The
// program's frames leave little to the test there, since their steps lie 20 pixels or more apart
// at the window; figures whose steps lie about a pixel apart, built for the test, do not.
TEST(StepsThatCanLand, HoldTheChordOfEveryPixelNearestTheCentre) {
    const ColourDepthScope depth(32);
    const UniqueBitmap scratch{create_bitmap(1024, 1024)};
    const UniqueBitmap target{create_bitmap(1024, 1024)};
    ASSERT_NE(scratch, nullptr);
    ASSERT_NE(target, nullptr);
    const int white = makecol(255, 255, 255);

    const NamedFigure figures[] = {
        figure_turned("2999 vertices of radius 1000", 512, 512, 1000, 2999, 3),
        figure_turned("1500 vertices of radius 480", 500, 530, 480, 1500, 3),
    };

    int checked = 0;
    for (const NamedFigure& f : figures) {
        const PulsingPolygon& p = *f.polygon;
        const int n = p.vertex_count();
        // Every 97th chord: a spread of steps and of turns.
        for (long c = 0, i = 0, j = 2; i < n - 2; c += 97) {
            while (i < n - 2 && c >= n - i - 2) {
                c -= n - i - 2;
                ++i;
            }
            if (i >= n - 2) {
                break;
            }
            j = i + 2 + c;
            const int x1 = p.vertex_x(static_cast<int>(i));
            const int y1 = p.vertex_y(static_cast<int>(i));
            const int x2 = p.vertex_x(static_cast<int>(j));
            const int y2 = p.vertex_y(static_cast<int>(j));
            // The path's pixels around the point of the segment nearest the centre.
            const double dx = x2 - x1;
            const double dy = y2 - y1;
            const double along = std::clamp(((p.center_x() - x1) * dx + (p.center_y() - y1) * dy) /
                                                 (dx * dx + dy * dy),
                                             0.0, 1.0);
            const int mx = static_cast<int>(x1 + along * dx);
            const int my = static_cast<int>(y1 + along * dy);
            if (mx < 4 || my < 4 || mx > 1019 || my > 1019) {
                continue;
            }
            clear_bitmap(scratch.get());
            set_clip_rect(scratch.get(), mx - 4, my - 4, mx + 4, my + 4);
            line(scratch.get(), x1, y1, x2, y2, white);
            int nearest_x = -1;
            int nearest_y = -1;
            double nearest = 1e300;
            for (int y = my - 4; y <= my + 4; ++y) {
                for (int x = mx - 4; x <= mx + 4; ++x) {
                    const double d = std::hypot(x - p.center_x(), y - p.center_y());
                    if (getpixel(scratch.get(), x, y) == white && d < nearest) {
                        nearest = d;
                        nearest_x = x;
                        nearest_y = y;
                    }
                }
            }
            if (nearest_x < 0) {
                continue;
            }
            set_clip_rect(target.get(), nearest_x, nearest_y, nearest_x, nearest_y);
            const ChordSelection::StepRange steps =
                steps_that_can_land(p.geometry(), clipping_of(target.get()));
            ASSERT_TRUE(j - i >= steps.first && j - i <= steps.last)
                << f.name << ": chord " << i << " to " << j << " paints pixel (" << nearest_x
                << ", " << nearest_y << "), but the steps for it are " << steps.first << " to "
                << steps.last;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
}

// Late in a run the draw's steps are a few dozen of tens of thousands: no step just outside them
// may hold a chord that lands, judged chord by chord by the pen's exact path (which the pen's tests
// hold to the library's `line`), not by the geometry the steps come from. At 24 001 and 96 001
// vertices, at the bottom and the top of a pulse, on the window and round its centre.
TEST(StepsThatCanLand, LateStepsJustOutsideLandNowhere) {
    const ColourDepthScope depth(32);
    const ClipRect clips[] = {{0, 0, width - 1, height - 1}, {250, 170, 390, 310}};
    const UniqueBitmap target{create_bitmap(width, height)};
    ASSERT_NE(target, nullptr);
    ProgramRun run;
    for (int n : {24001, 96001}) {
        for (const bool top : {false, true}) {
            run.advance_to(n, top);
            const PulsingPolygon::Vertices v = run.polygon.vertices();
            const int count = run.polygon.vertex_count();
            for (const ClipRect& clip : clips) {
                set_clip_rect(target.get(), clip.left, clip.top, clip.right, clip.bottom);
                const ChordPen pen(target.get(), makecol(255, 255, 255));
                const ChordSelection::StepRange steps =
                    steps_that_can_land(run.polygon.geometry(), clipping_of(target.get()));
                ASSERT_GT(steps.first, 2) << run.where();
                ASSERT_LT(steps.last, count - 1) << run.where();
                for (const int outside : {steps.first - 1, steps.last + 1}) {
                    for (int i = 0; i + outside < count; ++i) {
                        ASSERT_FALSE(pen.lands(v.x[i], v.y[i], v.x[i + outside], v.y[i + outside]))
                            << run.where() << ": chord " << i << " of step " << outside
                            << " lands, but the steps are " << steps.first << " to " << steps.last;
                    }
                }
            }
        }
    }
}

}  // namespace

// Every way the gather settles a bare pixel, each against the plain path and each shown by the
// draw's counts to have been taken: the band round an odd hole walked chord by chord; a clip
// rectangle that holds a corner of the band with few bare pixels there, gathered like the rest;
// and a figure whose pairs outnumber the draw's table of their distances (every pair of a small
// radius lands).
TEST_F(PolygonGatherFramesTest, EveryWayOfSettlingABarePixel) {
    const ClipRect window{0, 0, width - 1, height - 1};
    const ClipRect round_the_centre{250, 170, 390, 310};
    const ClipRect a_corner_of_the_band{326, 246, 420, 340};
    const struct {
        NamedFigure figure;
        ClipRect clip;
        bool rim_walked;
        bool band_gathered;
    } cases[] = {
        {program_figure_at(24001, false), window, true, false},
        {program_figure_at(24001, true), round_the_centre, true, false},
        {program_figure_at(24001, false), a_corner_of_the_band, false, true},
        {figure_turned("1201 vertices of radius 100", 320, 240, 100, 1201, 3), round_the_centre,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.figure.name + ", clip from (" + std::to_string(c.clip.left) + ", " +
                     std::to_string(c.clip.top) + ")");
        for (BITMAP* b : {drawn_.get(), expected_.get()}) {
            clear_bitmap(b);
            set_clip_rect(b, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        }
        const DrawCounts counts = c.figure.polygon->draw_counting(drawn_.get());
        draw_through_plain_path(*c.figure.polygon, expected_.get());
        EXPECT_EQ(first_difference(drawn_.get(), expected_.get()), "");
        EXPECT_EQ(counts.coverage_builds, 1);
        EXPECT_GT(counts.pixels_settled, 0);
        EXPECT_EQ(counts.rim_walks, c.rim_walked ? 1 : 0);
        EXPECT_EQ(counts.rim_band_pixels > 0 && counts.rim_walks == 0, c.band_gathered);
    }
}
