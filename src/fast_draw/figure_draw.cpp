// The figure's draw: exactly the pixels of one library `line` per chord, with a fraction of the
// work.
//
// Why it is exact. Every chord has the same colour (one makecol(255, 255, 255) a draw, which is
// what every chord's own call would return: it depends only on the depth and, at 8 bits, the
// palette, neither of which a draw changes), and in the solid mode a line only stores it. So a
// pixel that holds the colour can never change again, and the order of the chords changes no
// pixel. Every filter below keeps every chord that can still change a pixel, and a pixel it skips
// already holds the colour: each errs one way only, keeping too much, by the slack written beside
// it. The pen paints what it is given exactly as `line` does (chord_pen.h).
//
// The draw, in its phases (run() calls them in this order):
//   1. Steps. Only the steps whose chords can reach the clip rectangle (steps_that_can_land(),
//      late in a run about 1 % of them), a pair of steps at a time, m and n - m: they lie at the
//      same distance from the centre and make one circle of chords. From the pair nearest a
//      diameter outward, since those chords cross the whole target and fill it first.
//   2. Whole chords (draw_whole_chords). Each pair's chords in a spread order (SpreadOrder), so
//      that those offered so far cover every direction and the window fills after a number of
//      chords set by its size, each written whole where it lands, until a probe finds the target
//      covered and the coverage mask is built from every pixel. The middle of the window fills
//      first: each chord passes over the covered core (covered_core.h), grown at every probe over
//      what it reads to hold the colour.
//   3. Scattered (settle_scattered). What the mask holds far enough from the centre that few
//      chords of a pair pass near each pixel is settled a pixel at a time: painted by the first
//      chord found to paint it among those near it, in the pairs from the one the mask was built
//      in on (those before were written whole), and dropped from the mask where none does.
//   4. Uncovered (draw_uncovered). From the chord where the mask was built, each pair's chords are
//      selected against the bounds of what is uncovered, each skipped unless it nears an uncovered
//      block, and walked through the uncovered tiles only.
//   5. The rim (draw_rim), in the pair the mask was built in, where what is uncovered lies all
//      round the centre: see draw_uncovered for when, and draw_rim for how.
//   6. Early out: the draw ends once nothing is uncovered, or no further pair can land.
#include "fast_draw/figure_draw.h"

#include "raster/line_path.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Every pixel a chord paints lies within this of its ideal line (ChordSelection::path_slack): the
// selection against a rectangle may rest on that and no more.
constexpr double selection_slack = ChordSelection::path_slack;

// The first probe comes once the pen has written as many pixels as the rectangle holds (before then
// it is seldom covered: the chords cross one another, and the covered core goes unwritten), the
// next ones each quarter of that later. A target the mask cannot hold, or whose pixels the pen
// does not write itself, is never probed.
long first_probe(const ChordPen& pen) {
    const PixelRect& clip = pen.clip();
    const long width = clip.right - clip.left + 1L;
    const long height = clip.bottom - clip.top + 1L;
    return pen.bytes_per_pixel() != 0 && CoverageMask::fits(width, height)
               ? width * height
               : std::numeric_limits<long>::max();
}

// The square round a disc, cut to what an int holds.
PixelRect box_around(const CoverageMask::Disc& disc) {
    assert(std::isfinite(disc.radius));
    const double reach = std::ceil(disc.radius);
    const auto edge = [&](int centre, double offset) {
        return static_cast<int>(std::clamp(centre + offset, double{INT_MIN}, double{INT_MAX}));
    };
    return {edge(disc.x, -reach), edge(disc.y, -reach), edge(disc.x, reach), edge(disc.y, reach)};
}

}  // namespace

ChordSelection::StepRange steps_that_can_land(const FigureGeometry& figure, BITMAP* target) {
    const int n = figure.vertex_count;
    const ChordSelection::StepRange every{2, n - 1};
    if (n < 3 || get_clip_state(target) == 0) {
        return every;
    }
    const double left = target->cl;
    const double top = target->ct;
    const double right = target->cr - 1;
    const double bottom = target->cb - 1;
    if (right < left || bottom < top) {
        return {2, 1};
    }
    // The ideal chord from vertex i to vertex i + m lies at R |cos(m angle_step / 2)| from the
    // centre, whatever i is: it can paint a pixel of the clip rectangle only if that distance is
    // at most the farthest pixel's distance plus the slack of a chord's path.
    const double dx = std::max(std::abs(left - figure.center_x), std::abs(right - figure.center_x));
    const double dy = std::max(std::abs(top - figure.center_y), std::abs(bottom - figure.center_y));
    const double reach = std::hypot(dx, dy) + ChordSelection::path_slack;
    const double radius = std::abs(figure.radius);
    if (reach >= radius) {
        return every;
    }
    // |cos(theta)| <= reach / radius for theta = m angle_step / 2 in [phi, pi - phi]; theta stays
    // below pi for every step up to n - 1.
    const double phi = std::acos(reach / radius);
    const double half_step = figure.angle_step / 2.0;
    const double first = std::ceil(phi / half_step);
    const double last = std::floor((std::numbers::pi - phi) / half_step);
    return {static_cast<int>(std::max(first, 2.0)),
            static_cast<int>(std::min(last, static_cast<double>(n - 1)))};
}

FigureDraw::FigureDraw(const FigureGeometry& figure, BITMAP* target)
    : figure_(figure),
      target_(target),
      clipped_(get_clip_state(target) != 0),
      steps_(steps_that_can_land(figure, target)),
      selection_(figure.vertex_count, figure.center_x, figure.center_y, figure.radius,
                 figure.angle_step, figure.rotation),
      pen_(target, makecol(255, 255, 255)),
      uncovered_(pen_.clip()),
      // With an odd vertex count no chord passes through the centre: the chords nearest a diameter
      // leave a hole there, tens of pixels across late in a run. A probe that looked there would
      // never find the target covered; the disc errs wide, which only delays the coverage.
      hole_{figure.center_x, figure.center_y,
            nearest_distance(first_pair()) + ChordSelection::path_slack},
      core_(figure.center_x, figure.center_y, pen_.clip(), box_around(hole_)),
      next_probe_(first_probe(pen_)),
      probe_every_(next_probe_ / 4) {}

DrawCounts FigureDraw::run() {
    if (n() >= 3) {
        if (std::optional<Stop> stop = draw_whole_chords()) {
            draw_uncovered(*stop);
        }
    }
    DrawCounts total = counts_;
    total += pen_.counts();
    return total;
}

std::optional<FigureDraw::Stop> FigureDraw::draw_whole_chords() {
    for (int m = first_pair(); pair_can_land(m); --m) {
        const ChordSelection::Runs chords = chords_crossing(m, pen_.clip());
        SpreadOrder order(chords.chords());
        while (order.any_left()) {
            write_whole(selection_.pair_chord(m, chords.at(order.next())));
            if (probe_due() && probe()) {
                return Stop{m, chords, order};
            }
        }
    }
    return std::nullopt;
}

void FigureDraw::draw_uncovered(Stop stop) {
    settle_scattered(stop.m);
    // What is uncovered may now lie in a few tiles, and the chords of the pair that cannot cross
    // them go; where none go, the pair's visit goes on where it was.
    uncovered_ = coverage_.uncovered_bounds();
    const ChordSelection::Runs chords = chords_crossing(stop.m, uncovered_);
    if (chords.chords() > n() / 2 && !coverage_.done()) {
        // More than half the pair's chords still cross the bounds of what is uncovered: it lies all
        // round the centre, and the bounds no longer narrow the walk. That is the rim of an odd
        // figure's hole, which every chord of the nearest pair touches and few paint, and at some
        // even counts (3152 among them) a few bare pixels on opposite sides, which the same
        // chord-by-chord look settles as cheaply.
        draw_rim(stop.m, chords);
    } else {
        draw_pair_uncovered(stop.m, chords,
                            chords == stop.chords ? stop.order : SpreadOrder(chords.chords()));
    }
    for (int m = stop.m - 1; pair_can_land(m) && !coverage_.done(); --m) {
        uncovered_ = coverage_.uncovered_bounds();
        const ChordSelection::Runs next = chords_crossing(m, uncovered_);
        draw_pair_uncovered(m, next, SpreadOrder(next.chords()));
    }
}

void FigureDraw::settle_scattered(int m) {
    // When the mask is built, most of what is uncovered is a few hundred pixels strewn over the
    // window where the pairs' moire left them bare (the rest lies round an odd figure's hole). A
    // chord-by-chord walk of the pairs still to come would find each one at the cost of walking
    // every chord of several pairs; each is found far more cheaply on its own, among the few chords
    // of each pair that pass near it. Only pixels that few chords of a pair pass near are taken so.
    constexpr int capacity = 4096;
    constexpr double most_chords_near = 128.0;
    std::array<RimFilter::Pixel, capacity> scattered;
    int count = 0;
    bool too_many = false;
    // The chords of a pair at distance d from the centre that pass within the slack of a pixel r
    // from it have their normals on two arcs, each some 2 slack / sqrt(r^2 - d^2) of the turn of
    // 2 pi that the pair's chords share out: most_chords_near or fewer from r^2 = d^2 + spread^2 on.
    const double d = nearest_distance(m);
    const double spread = 2.0 * static_cast<double>(selection_.pair_count(m)) * selection_slack /
                          (std::numbers::pi * most_chords_near);
    const double least_r2 = d * d + spread * spread;
    coverage_.for_each_uncovered_pixel([&](int x, int y) {
        const double dx = x - figure_.center_x;
        const double dy = y - figure_.center_y;
        if (dx * dx + dy * dy < least_r2) {
            return;
        }
        if (count == capacity) {
            too_many = true;
            return;
        }
        scattered[static_cast<unsigned>(count++)] = {x, y};
    });
    if (too_many) {
        return;
    }
    for (int i = 0; i < count && !coverage_.done(); ++i) {
        settle_alone(m, scattered[static_cast<unsigned>(i)]);
    }
}

bool FigureDraw::settle_alone(int m, const RimFilter::Pixel& p) {
    // The pairs before m were written whole, and left the pixel bare; those from m on can paint it
    // while their chords lie no farther from the centre than it does, give or take the slack.
    ++counts_.pixels_settled;
    const double reach = std::hypot(p.x - figure_.center_x, p.y - figure_.center_y) + selection_slack;
    for (int k = m; pair_can_land(k) && nearest_distance(k) <= reach; --k) {
        if (settle(k, p)) {
            return true;
        }
    }
    // No chord paints it.
    coverage_.pass_over(p.x, p.y);
    return false;
}

void FigureDraw::draw_pair_uncovered(int m, const ChordSelection::Runs& chords,
                                     SpreadOrder order) {
    while (order.any_left() && !coverage_.done()) {
        write_uncovered(selection_.pair_chord(m, chords.at(order.next())));
    }
    assert(coverage_.uncovered_bounds().within(uncovered_));
}

void FigureDraw::draw_rim(int m, const ChordSelection::Runs& chords) {
    // What is uncovered lies all round the centre, and most of the pair's chords touch it: each is
    // looked at, in sequence (each chord's vertices beside the last one's, and its direction the
    // next of those the rim filter keeps), and walked only where the rim filter says it may paint.
    const long count = chords.chords();
    // The ideal chords' distance, less what truncated vertices and rounding can take off it
    // (ChordSelection::path_slack but for the path's own half pixel, which the filter adds).
    const double nearest = nearest_distance(m) - (ChordSelection::path_slack - 0.5);
    if (!RimFilter::pays(count) || !RimFilter::holds_for(nearest)) {
        for (long place = 0; place < count && !coverage_.done(); ++place) {
            write_uncovered(selection_.pair_chord(m, chords.at(place)));
        }
        return;
    }
    // An uncovered pixel at least this far from the centre is crossed by the chords of two narrow
    // runs only: the filter hands it back, to be settled on its own as the scattered pixels are.
    constexpr double far_from_rim = 32.0;
    const double far = std::max(2.0 * nearest, nearest + far_from_rim);
    // The ideal chords' length, less a pixel for rounding (the filter allows for the truncation).
    const double radius = figure_.radius;
    const double distance = farthest_distance(m);
    const double shortest =
        2.0 * std::sqrt(std::max(0.0, radius * radius - distance * distance)) - 1.0;
    RimFilter rim(coverage_, figure_.center_x, figure_.center_y, nearest, far, shortest,
                  selection_.pair_normal(m, 0), figure_.angle_step);
    // The first few pixels left unsettled are checked against every chord of the circle.
    long unsettled = 0;
    for (const RimFilter::Pixel& p : rim.far_pixels()) {
        if (coverage_.done()) {
            break;
        }
        if (!settle_alone(m, p) && unsettled++ < 4) {
            check_unsettled(m, p);
        }
    }
    // Painted pixels are forgotten this often, when any were: the filter keeps too many until
    // then.
    const long refresh_every = std::max(64L, count / 128);
    long until_refresh = refresh_every;
    long painted_at_refresh = pen_.counts().pixels_written;
    for (int r = 0; r < chords.count && !coverage_.done(); ++r) {
        const ChordSelection::Run run = chords.run[static_cast<unsigned>(r)];
        for (long c = run.first; c <= run.last; ++c) {
            if (--until_refresh == 0) {
                until_refresh = refresh_every;
                if (pen_.counts().pixels_written != painted_at_refresh) {
                    rim.refresh(coverage_);
                    painted_at_refresh = pen_.counts().pixels_written;
                }
                if (coverage_.done()) {
                    break;
                }
            }
            const ChordSelection::Chord chord = selection_.pair_chord(m, c);
            const auto [x1, y1, x2, y2] = ends(chord);
            if (rim.may_paint(c, x1, y1, x2, y2)) {
                write_uncovered(chord);
            } else {
                ++counts_.chords_offered;
            }
        }
    }
}

bool FigureDraw::settle(int m, const RimFilter::Pixel& p) {
    // Only the chords of the runs can paint the pixel (the selection's slack bounds how far a
    // painted pixel strays from its chord's ideal line); the first found to paint it settles it,
    // and where none does, no chord of the circle paints it. Most runs' middles pass through it,
    // so the search starts there.
    const PixelRect pixel{p.x, p.y, p.x, p.y};
    const ChordSelection::Runs through =
        selection_.pair_crossing(m, steps_, pixel, selection_slack);
    for (int r = 0; r < through.count; ++r) {
        const ChordSelection::Run run = through.run[static_cast<unsigned>(r)];
        const long middle = run.first + (run.last - run.first) / 2;
        const long length = run.last - run.first + 1;
        // The middle, then a chord each side of it in turn.
        for (long k = 0; k < 2 * length; ++k) {
            const long c = middle + (k % 2 == 0 ? k / 2 : -(k + 1) / 2);
            if (c < run.first || c > run.last) {
                continue;
            }
            ++counts_.chords_tested;
            const ChordSelection::Chord chord = selection_.pair_chord(m, c);
            const auto [x1, y1, x2, y2] = ends(chord);
            if (pen_.hands_to_library(x1, y1, x2, y2)) {
                // Beyond the path's known range: the library draws it, whole.
                pen_.line(x1, y1, x2, y2);
            } else if (line_path::passes_through(x1, y1, x2, y2, p.x, p.y)) {
                // The chord paints this pixel: a line of one pixel stores just that.
                pen_.line(p.x, p.y, p.x, p.y, coverage_, pixel);
                return true;
            }
        }
    }
    return false;
}

double FigureDraw::nearest_distance(int m) const {
    double nearest = std::abs(figure_.radius);
    for (const int step : {m, n() - m}) {
        if (step >= 2 && step <= n() - 1) {
            nearest = std::min(nearest, std::abs(selection_.distance(step)));
        }
    }
    return nearest;
}

double FigureDraw::farthest_distance(int m) const {
    return std::max(std::abs(selection_.distance(m)), std::abs(selection_.distance(n() - m)));
}

ChordSelection::Runs FigureDraw::chords_crossing(int m, const PixelRect& rect) const {
    if (!clipped_) {
        // The library writes wherever a chord runs.
        return selection_.pair_all(m, steps_);
    }
    const ChordSelection::Runs chords = selection_.pair_crossing(m, steps_, rect, selection_slack);
    check_dropped(m, chords, rect);
    return chords;
}

void FigureDraw::write_whole(const ChordSelection::Chord& chord) {
    ++counts_.chords_offered;
    const auto [x1, y1, x2, y2] = ends(chord);
    pen_.line(x1, y1, x2, y2, core_.covered(), core_.hole());
}

bool FigureDraw::probe() {
    next_probe_ += probe_every_;
    // What the pen has written since the last probe may let the core grow.
    core_.grow(target_, pen_.bytes_per_pixel(), pen_.value());
    ++counts_.probes;
    if (!CoverageMask::looks_covered(target_, pen_.clip(), pen_.bytes_per_pixel(), pen_.value(),
                                     hole_)) {
        return false;
    }
    coverage_.build(target_, pen_.clip(), pen_.bytes_per_pixel(), pen_.value());
    ++counts_.coverage_builds;
    return true;
}

void FigureDraw::write_uncovered(const ChordSelection::Chord& chord) {
    ++counts_.chords_offered;
    const auto [x1, y1, x2, y2] = ends(chord);
    // No slack: the path never strays more than half a pixel from the segment across its longer
    // axis, and the test allows a whole pixel. Beyond the exact range of the library's arithmetic
    // its path is not the one this rests on, and the pen hands such a chord to it whole. The test
    // looks at every uncovered block: with more than a few, the walk's own pass over covered
    // blocks costs less (measured: asked at every count of uncovered blocks, it cost up to 9 % of a
    // draw at 1001 vertices; asked at up to 4, it saves up to 4 % at 3153 and 6108).
    constexpr int blocks_worth_a_look = 4;
    if (coverage_.uncovered_blocks() <= blocks_worth_a_look &&
        !pen_.hands_to_library(x1, y1, x2, y2) &&
        !coverage_.near_uncovered_block(x1, y1, x2, y2)) {
        return;
    }
    pen_.line(x1, y1, x2, y2, coverage_, uncovered_);
}

bool FigureDraw::lands_nowhere_in(const ChordSelection::Chord& chord, const PixelRect& rect) const {
    // Where the pen hands a chord to the library its path is not known here: it passes.
    const auto [x1, y1, x2, y2] = ends(chord);
    return pen_.hands_to_library(x1, y1, x2, y2) || !line_path::lands(x1, y1, x2, y2, rect);
}

void FigureDraw::check_unsettled(int m, const RimFilter::Pixel& p) const {
#ifndef NDEBUG
    // A far pixel that settle_alone() left: no chord of the circle paints it.
    for (long c = 0; c < selection_.pair_count(m); ++c) {
        assert(lands_nowhere_in(selection_.pair_chord(m, c), {p.x, p.y, p.x, p.y}));
    }
#else
    (void)m;
    (void)p;
#endif
}

void FigureDraw::check_dropped(int m, const ChordSelection::Runs& chords,
                               const PixelRect& rect) const {
#ifndef NDEBUG
    // A sample of the chords the selection drops: none may land where a pixel is uncovered.
    const int partner = n() - m;
    const long count = selection_.pair_count(m);
    const long stride = count / 16 + 1;
    for (long c = stride / 2; c < count; c += stride) {
        const int step = c < partner ? m : partner;
        if (chords.holds(c) || !steps_.holds(step)) {
            continue;
        }
        assert(lands_nowhere_in(selection_.pair_chord(m, c), rect));
    }
#else
    (void)m;
    (void)chords;
    (void)rect;
#endif
}
