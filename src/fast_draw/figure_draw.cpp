// The figure's draw: exactly the pixels of one library `line` per chord, with a fraction of the
// work.
//
// Why it is exact. Every chord has the same colour (one makecol(255, 255, 255) a draw, which is
// what every chord's own call would return: it depends only on the depth and, at 8 bits, the
// palette, neither of which a draw changes), and in the solid mode a line only stores it. So a
// pixel that holds the colour can never change again, and the order of the chords changes no
// pixel. Every filter below keeps every chord that can still change a pixel, and a pixel it skips
// already holds the colour: each errs one way only, keeping too much, by the slack written beside
// it (ChordSelection::path_slack). The pen paints what it is given exactly as `line` does
// (chord_pen.h).
//
// The draw scatters, then gathers (run() calls the phases in this order):
//   1. Steps. Only the steps whose chords can reach the clip rectangle (steps_that_can_land(),
//      late in a run about 1 % of them), a pair of steps at a time, m and n - m: they lie at the
//      same distance from the centre and make one circle of chords. The pair nearest a diameter
//      first, since its chords cross the whole target, then the others interleaved.
//   2. Scatter: whole chords (draw_whole_chords). Each pair's chords in a spread order
//      (SpreadOrder), so that those offered so far cover every direction and the window fills
//      after a number of chords set by its size, each written whole where it lands, until a probe
//      finds settling what is left bare cheaper than writing on (tuning.h), and the coverage mask
//      is built from every pixel.
//   3. Gather (settle_bare). Every pixel the mask still holds is settled on its own: painted by the
//      first chord found to paint it among the few whose ideal lines pass within the slack of it,
//      in the pairs from the one the mask was built in on (those before were written whole), or
//      passed over where none does. A pixel nearer the centre than every chord still to come, less
//      the slack, is passed over at once: nothing is left uncovered at odd counts either.
//   4. The rim (draw_rim). Round an odd figure's hole the pixels are near every chord of the
//      nearest pair, and most are painted by none: there the pair is looked at chord by chord,
//      each in a few operations (rim_filter.h), and what it leaves is gathered from the next pair.
#include "fast_draw/figure_draw.h"

#include "fast_draw/rim_filter.h"
#include "fast_draw/tuning.h"
#include "raster/clip_rect.h"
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
// selection against a rectangle, and a pixel's gather, may rest on that and no more.
constexpr double selection_slack = ChordSelection::path_slack;

// When the first probe comes (tuning::first_probe_in_windows). A target the mask cannot hold, or
// whose pixels the pen does not write itself, is never probed.
long first_probe(const ChordPen& pen) {
    const PixelRect& clip = pen.clip();
    const long width = clip.right - clip.left + 1L;
    const long height = clip.bottom - clip.top + 1L;
    return shortcut::gather && pen.bytes_per_pixel() != 0 && CoverageMask::fits(width, height)
               ? tuning::first_probe_in_windows * width * height
               : std::numeric_limits<long>::max();
}

}  // namespace

FigureDraw::FigureDraw(const FigureGeometry& figure, BITMAP* target)
    : figure_(figure),
      target_(target),
      clipped_(get_clip_state(target) != 0),
      steps_(steps_that_can_land(figure, clipping_of(target))),
      selection_(figure.vertex_count, figure.center_x, figure.center_y, figure.radius,
                 figure.angle_step, figure.rotation),
      pen_(target, makecol(255, 255, 255)),
      // With an odd vertex count no chord passes through the centre: the chords nearest a diameter
      // leave a hole there, tens of pixels across late in a run. A probe that looked there would
      // never find the target covered; the disc errs wide, which only delays the coverage.
      hole_{figure.center_x, figure.center_y,
            nearest_distance(first_pair()) + ChordSelection::path_slack},
      next_probe_(first_probe(pen_)),
      probe_every_(next_probe_ / tuning::probes_a_window),
      last_pair_(first_pair()),
      check_budget_(tuning::passed_over_check_chords) {
    while (last_pair_ > 2 && pair_can_land(last_pair_ - 1)) {
        --last_pair_;
    }
    for (; shortcut::pair_table && pairs_known_ < tuning::pairs_held &&
           first_pair() - pairs_known_ >= last_pair_;
         ++pairs_known_) {
        pairs_[static_cast<unsigned>(pairs_known_)] = distances_of(first_pair() - pairs_known_);
    }
}

DrawCounts FigureDraw::run() {
    if (n() >= 3) {
        if (const std::optional<int> from = draw_whole_chords()) {
            settle_bare(*from);
        }
    }
    DrawCounts total = counts_;
    total.pen = pen_.counts();
    return total;
}

std::optional<int> FigureDraw::draw_whole_chords() {
    // The nearest pair first, whole, in its spread order (its chords cross the whole window), then
    // the others interleaved, every pair
    // the same share of its chords at every moment, which leaves fewer pixels bare when the window
    // is covered than one pair after another (measured with callgrind: a sixth to a fifth less
    // work from 523 to 3153 vertices, none elsewhere). Below interleaved_from vertices, where a
    // pair's chords pass a pixel some pixels apart and a bare pixel takes many chord tests, one
    // pair after another costs less (300 vertices: a third less).
    const int whole_pairs =
        shortcut::interleaved_pairs && n() >= tuning::interleaved_from ? 1 : first_pair();
    int m = first_pair();
    for (; pair_can_land(m) && first_pair() - m < whole_pairs; --m) {
        const ChordSelection::Runs chords = chords_crossing(m, pen_.clip());
        SpreadOrder order(chords.chords());
        while (order.any_left()) {
            write_whole(selection_.pair_chord(m, chords.at(order.next())));
            if (probe_due() && probe()) {
                return m;
            }
        }
    }
    // The rest interleaved: every pair the same share of its chords at every moment.
    const int from = m;
    while (pair_can_land(m)) {
        const int first = m;
        std::array<ChordSelection::Runs, tuning::interleaved_pairs> runs;
        long most = 0;
        int count = 0;
        for (; pair_can_land(m) && count < tuning::interleaved_pairs; --m, ++count) {
            runs[static_cast<unsigned>(count)] = chords_crossing(m, pen_.clip());
            most = std::max(most, runs[static_cast<unsigned>(count)].chords());
        }
        int bits = 0;
        while ((1L << bits) < most) {
            ++bits;
        }
        // Place q of a virtual pair of 2^bits chords is place q c / 2^bits of a pair of c: each
        // of a pair's places comes once, at the first q that maps to it.
        SpreadOrder order(1L << bits);
        while (order.any_left()) {
            const long q = order.next();
            for (int k = 0; k < count; ++k) {
                const ChordSelection::Runs& chords = runs[static_cast<unsigned>(k)];
                const long c = chords.chords();
                // With c above 2^bits some places would be skipped: in the XOR mode, where the
                // library draws every chord and no mask is built, a chord never drawn.
                assert(c <= (1L << bits));
                const long place = (q * c) >> bits;
                if (c == 0 || (q != 0 && (((q - 1) * c) >> bits) == place)) {
                    continue;
                }
                write_whole(selection_.pair_chord(first - k, chords.at(place)));
                if (probe_due() && probe()) {
                    return from;
                }
            }
        }
    }
    return std::nullopt;
}

void FigureDraw::settle_bare(int from) {
    // The band round an odd figure's hole, where the gather would test thousands of chords a
    // pixel and find most pixels painted by none (tuning::band_beyond_rim). Only while the
    // nearest pair is still to come, and where the rim filter pays and holds.
    // The drawn chords lie no nearer the centre than the ideal ones, less what truncated vertices
    // and rounding can take off (the filter adds the path's own half pixel).
    const double rim_nearest = nearest_distance(first_pair()) - ChordSelection::segment_slack;
    const bool rim = shortcut::rim_walk && from == first_pair() &&
                     RimFilter::pays(chords_crossing(from, pen_.clip()).chords()) &&
                     RimFilter::holds_for(rim_nearest);
    const double band =
        rim ? std::max(2.0 * rim_nearest, rim_nearest + tuning::band_beyond_rim) : 0.0;
    // The band starts where a chord still to come can reach a pixel: settle() passes over what
    // lies nearer the centre, an odd figure's hole, at once.
    const double unreachable = std::max(0.0, nearest_distance(from) - selection_slack);
    long in_band = 0;
    coverage_.for_each_uncovered_pixel([&](int x, int y) {
        const double dx = x - figure_.center_x;
        const double dy = y - figure_.center_y;
        const double squared = dx * dx + dy * dy;
        if (squared >= unreachable * unreachable && squared < band * band) {
            ++in_band;
        } else {
            settle({x, y}, from);
        }
    });
    counts_.rim_band_pixels = in_band;
    if (in_band == 0) {
        return;
    }
    if (in_band > tuning::band_worth_a_rim) {
        draw_rim(from, rim_nearest);
        // No chord of the rim's pair paints what is left.
        --from;
    }
    coverage_.for_each_uncovered_pixel([&](int x, int y) { settle({x, y}, from); });
}

void FigureDraw::draw_rim(int m, double nearest) {
    // What is uncovered lies all round the centre, and most of the pair's chords touch it: each is
    // looked at, in sequence (each chord's vertices beside the last one's, and its direction the
    // next of those the rim filter keeps), and walked only where the rim filter says it may paint.
    const PixelRect uncovered = coverage_.uncovered_bounds();
    const ChordSelection::Runs chords = chords_crossing(m, uncovered);
    const long count = chords.chords();
    // The ideal chords' length, less a pixel for rounding (the filter allows for the truncation).
    const double radius = figure_.radius;
    const PairDistances pair = pair_distances(m);
    const double distance = std::max(std::abs(pair.of_step), std::abs(pair.of_partner));
    const double shortest =
        2.0 * std::sqrt(std::max(0.0, radius * radius - distance * distance)) - 1.0;
    RimFilter rim(coverage_, figure_.center_x, figure_.center_y, nearest, shortest,
                  selection_.pair_normal(m, 0), figure_.angle_step);
    ++counts_.rim_walks;
    counts_.rim_lists_filled += rim.overflowed() ? 1 : 0;
    // Painted pixels are forgotten this often, when any were: the filter keeps too many until
    // then.
    const long refresh_every =
        std::max(tuning::rim_refresh_least, count / tuning::rim_refreshes_a_circle);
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
                write_uncovered(chord, uncovered);
            } else {
                ++counts_.chords_offered;
            }
        }
    }
}

void FigureDraw::settle(const Pixel& p, int from) {
    // Every pixel a chord paints lies within the slack of its ideal line, and the pairs' chords lie
    // farther from the centre the farther their pair is from the first: only the pairs from `from`
    // out to the last that lies within the pixel's distance plus the slack can paint it.
    const double dx = p.x - figure_.center_x;
    const double dy = p.y - figure_.center_y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double reach = distance + selection_slack;
    if (from < last_pair_ || pair_distances(from).nearest > reach) {
        pass_over(p, from);
        return;
    }
    int farthest = last_pair_;
    for (int nearer = from; farthest < nearer;) {
        const int middle = farthest + (nearer - farthest) / 2;
        if (pair_distances(middle).nearest <= reach) {
            nearer = middle;
        } else {
            farthest = middle + 1;
        }
    }
    // From the pixel's own distance inward: the chords of the farthest pairs whose ideal lines
    // pass through it cross it nearly tangent, many of them close, and one of the first few
    // tested paints it most often. Those a little beyond it, which reach it only by the slack,
    // come last.
    int own = farthest;
    while (own <= from && pair_distances(own).nearest > distance) {
        ++own;
    }
    const ChordSelection::Disc near =
        ChordSelection::disc_around(dx, dy, distance, selection_slack);
    // First the few chords of each pair nearest a line through the pixel, then the rest: a pixel
    // that the first chords of one pair happen to miss is most often painted by another's.
    bool untested = false;
    const long first_look = shortcut::first_look ? tuning::first_look : LONG_MAX;
    for (const auto& [first, end] :
         {std::pair{0L, first_look}, std::pair{first_look, LONG_MAX}}) {
        for (int m = own; m <= from; ++m) {
            if (settle_in_pair(p, m, near, first, end, untested)) {
                return;
            }
        }
        for (int m = farthest; m < own; ++m) {
            if (settle_in_pair(p, m, near, first, end, untested)) {
                return;
            }
        }
        if (!untested) {
            break;
        }
    }
    pass_over(p, from);
}

bool FigureDraw::settle_in_pair(const Pixel& p, int m, const ChordSelection::Disc& near,
                                long first, long end, bool& untested) {
    const PairDistances pair = pair_distances(m);
    const int partner = n() - m;
    // Both steps of the pair, or its one step where m = n - m.
    for (const auto& [step, distance] :
         {std::pair{m, pair.of_step}, std::pair{partner, pair.of_partner}}) {
        if (!steps_.holds(step) || (step == partner && partner == m)) {
            continue;
        }
        const ChordSelection::NearPoint arcs = selection_.near_point(step, distance, near);
        for (int r = 0; r < arcs.count; ++r) {
            const ChordSelection::Run run = arcs.run[static_cast<unsigned>(r)];
            // From the chord whose ideal line passes nearest the pixel outward, a chord each side
            // in turn.
            const long middle = arcs.first_tested[static_cast<unsigned>(r)];
            const long length = run.last - run.first + 1;
            untested = untested || 2 * length > end;
            // Place k of the walk out from the middle is chord middle + k / 2, or
            // middle - (k + 1) / 2.
            for (long k = first; k < std::min(2 * length, end); ++k) {
                const long c = middle + (k % 2 == 0 ? k / 2 : -(k + 1) / 2);
                if (c < run.first || c > run.last) {
                    continue;
                }
                ++counts_.chords_tested;
                const auto [x1, y1, x2, y2] = ends(static_cast<int>(c), static_cast<int>(c) + step);
                if (pen_.hands_to_library(x1, y1, x2, y2)) {
                    // Beyond the path's known range: the library draws it, whole, and the pixel
                    // tells whether it painted it.
                    pen_.line(x1, y1, x2, y2);
                    if (pen_.holds(p)) {
                        coverage_.cover(p.x, p.y);
                        ++counts_.pixels_settled;
                        return true;
                    }
                } else if (line_path::passes_through(x1, y1, x2, y2, p.x, p.y)) {
                    pen_.dot(p, coverage_);
                    ++counts_.pixels_settled;
                    return true;
                }
            }
        }
    }
    return false;
}

void FigureDraw::pass_over(const Pixel& p, int from) {
    check_passed_over(p, from);
    coverage_.cover(p.x, p.y);
    ++counts_.pixels_passed_over;
}

FigureDraw::PairDistances FigureDraw::distances_of(int m) const {
    const int partner = n() - m;
    const double of_step = selection_.distance(m);
    const double of_partner = selection_.distance(partner);
    double nearest = std::abs(figure_.radius);
    for (const auto& [step, distance] : {std::pair{m, of_step}, std::pair{partner, of_partner}}) {
        if (step >= 2 && step <= n() - 1) {
            nearest = std::min(nearest, std::abs(distance));
        }
    }
    return {of_step, of_partner, nearest};
}

FigureDraw::PairDistances FigureDraw::pair_distances(int m) const {
    assert(m >= last_pair_ && m <= first_pair());
    const int j = first_pair() - m;
    return j < pairs_known_ ? pairs_[static_cast<unsigned>(j)] : distances_of(m);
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
    pen_.line(x1, y1, x2, y2);
}

bool FigureDraw::probe() {
    next_probe_ += probe_every_;
    const int most_bare = shortcut::adaptive_stop ? tuning::bare_points_settled : 0;
    ++counts_.probes;
    const int bare = CoverageMask::bare_points(target_, pen_.clip(), pen_.bytes_per_pixel(),
                                               pen_.value(), hole_, most_bare);
    if (bare > most_bare || (bare > 0 && !settling_pays(bare))) {
        return false;
    }
    coverage_.build(target_, pen_.clip(), pen_.bytes_per_pixel(), pen_.value());
    ++counts_.coverage_builds;
    counts_.bare_points_at_build = bare;
    return true;
}

bool FigureDraw::settling_pays(int bare_points) {
    // What is left bare, from the probe's points, settled a pixel at a time, against the chords
    // left written whole at the pixels a chord has written so far.
    if (!chords_to_offer_) {
        long total = 0;
        for (int m = first_pair(); pair_can_land(m); --m) {
            total += chords_crossing(m, pen_.clip()).chords();
        }
        chords_to_offer_ = total;
    }
    const PixelRect& clip = pen_.clip();
    const double area = (clip.right - clip.left + 1.0) * (clip.bottom - clip.top + 1.0);
    const double settling =
        bare_points * area / CoverageMask::probe_points * tuning::settle_cost_in_pixels;
    const double writing = static_cast<double>(*chords_to_offer_ - counts_.chords_offered) *
                           static_cast<double>(pen_.counts().pixels_written) /
                           static_cast<double>(std::max(1L, counts_.chords_offered));
    return settling < writing;
}

void FigureDraw::write_uncovered(const ChordSelection::Chord& chord, const PixelRect& uncovered) {
    ++counts_.chords_offered;
    const auto [x1, y1, x2, y2] = ends(chord);
    pen_.line(x1, y1, x2, y2, coverage_, uncovered);
}

bool FigureDraw::lands_nowhere_in(const ChordSelection::Chord& chord, const PixelRect& rect) const {
    // Where the pen hands a chord to the library its path is not known here: it passes.
    const auto [x1, y1, x2, y2] = ends(chord);
    return pen_.hands_to_library(x1, y1, x2, y2) || !line_path::lands(x1, y1, x2, y2, rect);
}

void FigureDraw::check_passed_over(const Pixel& p, int from) {
#ifndef NDEBUG
    // No chord of the pairs from `from` on that lie within twice the slack of the pixel paints it:
    // a slack too narrow by up to half shows here.
    const double reach = std::hypot(p.x - figure_.center_x, p.y - figure_.center_y) +
                         2.0 * selection_slack;
    for (int m = from; m >= last_pair_ && check_budget_ > 0 && nearest_distance(m) <= reach;
         --m) {
        const long count = selection_.pair_count(m);
        check_budget_ -= count;
        for (long c = 0; c < count; ++c) {
            const ChordSelection::Chord chord = selection_.pair_chord(m, c);
            if (steps_.holds(chord.to - chord.from)) {
                assert(lands_nowhere_in(chord, PixelRect::of(p)));
            }
        }
    }
#else
    (void)p;
    (void)from;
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
