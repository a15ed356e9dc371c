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
// The draw, in its phases:
//   1. Spans. Only the spans whose chords can reach the clip rectangle (spans_that_can_land(),
//      late in a run about 1 % of them), a pair of spans at a time, m and n - m: they lie at the
//      same distance from the centre and make one circle of chords. From the pair nearest a
//      diameter outward, since those chords cross the whole target and fill it first.
//   2. Whole chords. Each pair's chords in a spread order (SpreadOrder), so that those offered so
//      far cover every direction and the window fills after a number of chords set by its size,
//      each written whole where it lands, until a probe finds the target covered. The middle of
//      the window fills first: each chord passes over the covered core (covered_core.h), grown
//      at every probe over what it reads to hold the colour.
//   3. Coverage. The coverage mask is built once, from every pixel; from then on each pair's
//      chords are selected against the bounds of the uncovered region, each skipped unless it
//      nears an open block, and walked through the open tiles only.
//   4. The rim. Where what is uncovered lies all round the centre (the rim of an odd figure's
//      hole, which every chord of the nearest pair touches and few paint), the uncovered pixels
//      far from the rim are settled first, each on its own: the chords that can pass through it
//      lie in a few short runs, and the first of them found (exactly, by its path) to paint it
//      settles it. Then every selected chord is looked at, one after another, and walked only
//      where the rim filter (rim_filter.h), from its exact distance from the centre, finds an
//      uncovered pixel near the rim that it may paint.
//   5. Early out: the draw ends once nothing is uncovered, or no further pair can land.
#include "fast_draw/figure_draw.h"

#include "raster/line_path.h"
#include "fast_draw/rim_filter.h"
#include "fast_draw/spread_order.h"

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

// An uncovered pixel at least this much farther from the centre than the rim (and at least twice
// as far) is settled on its own: few enough chords pass through it.
constexpr double far_from_rim = 32.0;

// The ideal distance from the centre of the chords that pass nearest it: |cos(m angle_step / 2)|
// is least for the spans nearest n / 2.
double nearest_chord_distance(int n, const ChordSelection& selection) {
    double nearest = std::abs(selection.distance(0));  // the radius
    for (int span = n / 2; span <= (n + 1) / 2; ++span) {
        if (span >= 2 && span <= n - 1) {
            nearest = std::min(nearest, std::abs(selection.distance(span)));
        }
    }
    return nearest;
}

// The first probe comes once the pen has written as many pixels as the rectangle holds (before
// then it cannot be covered), the next ones each quarter of that later. A target the mask cannot
// hold, or whose pixels the pen does not write itself, is never probed.
long first_probe(const ChordPen& pen) {
    const PixelRect& clip = pen.clip();
    const long width = clip.right - clip.left + 1L;
    const long height = clip.bottom - clip.top + 1L;
    return pen.bytes_per_pixel() != 0 && CoverageMask::fits(width, height)
               ? width * height
               : std::numeric_limits<long>::max();
}

// The square round a disc. One of no size a target can have (a figure of no vertices has a hole
// of no size at all: NaN) takes in every pixel.
PixelRect box_around(const CoverageMask::Disc& disc) {
    constexpr double most = 1 << 30;
    const double reach = std::ceil(disc.radius);
    const auto edge = [&](int centre, double offset) {
        return static_cast<int>(std::clamp(centre + offset, double{INT_MIN}, double{INT_MAX}));
    };
    if (!(reach <= most)) {
        return {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    }
    return {edge(disc.x, -reach), edge(disc.y, -reach), edge(disc.x, reach), edge(disc.y, reach)};
}

}  // namespace

ChordSelection::SpanRange spans_that_can_land(const FigureGeometry& figure, BITMAP* target) {
    const int n = figure.vertex_count;
    const ChordSelection::SpanRange every{2, n - 1};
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
    // below pi for every span up to n - 1.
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
      x_(figure.x),
      y_(figure.y),
      n_(figure.vertex_count),
      clipped_(get_clip_state(target) != 0),
      spans_(spans_that_can_land(figure, target)),
      selection_(n_, figure.center_x, figure.center_y, figure.radius, figure.angle_step,
                 figure.rotation),
      pen_(target, makecol(255, 255, 255)),
      uncovered_(pen_.clip()),
      // With an odd vertex count no chord passes through the centre: the chords nearest a diameter
      // leave a hole there, tens of pixels across late in a run. A probe that looked there would
      // never find the target covered; the disc errs wide, which only delays the coverage.
      hole_{figure.center_x, figure.center_y,
            nearest_chord_distance(n_, selection_) + ChordSelection::path_slack},
      core_(figure.center_x, figure.center_y, pen_.clip(), box_around(hole_)),
      next_probe_(first_probe(pen_)),
      probe_every_(next_probe_ / 4) {}

DrawCounts FigureDraw::run() {
    for (int apart = n_ % 2;; apart += 2) {
        const int m = (n_ - apart) / 2;
        // Spans only move away from n / 2: once both of a pair lie outside, so do all further.
        if ((m < spans_.first && n_ - m > spans_.last) || coverage_.done()) {
            break;
        }
        draw_pair(m);
        assert(!coverage_.built() || coverage_.open_bounds().within(uncovered_));
    }
    const ChordPen::Counts& pen = pen_.counts();
    counts_.lines_walked = pen.lines_walked;
    counts_.pixels_written = pen.pixels_written;
    counts_.tile_stretches = pen.tile_stretches;
    return counts_;
}

void FigureDraw::draw_pair(int m) {
    ChordSelection::Runs chords = select(m);
    SpreadOrder order(chords.chords());
    while (order.any_left() && !coverage_.done()) {
        const bool built = coverage_.built();
        offer(selection_.pair_chord(m, chords.at(order.next())));
        if (coverage_.built() != built) {
            // Built in the middle of the pair: what is uncovered may now lie in a few tiles, and
            // the chords that cannot cross them go. Where it does not, the visit goes on where it
            // was.
            const ChordSelection::Runs reselected = select(m);
            if (reselected.chords() > n_ / 2) {
                draw_rim(m, reselected);
                return;
            }
            if (reselected != chords) {
                chords = reselected;
                order = SpreadOrder(chords.chords());
            }
        }
    }
}

void FigureDraw::draw_rim(int m, const ChordSelection::Runs& chords) {
    // What is uncovered lies all round the centre, and most of the pair's chords touch it: each is
    // looked at, in sequence (each chord's vertices beside the last one's, and its direction the
    // next of those the rim filter keeps), and walked only where the rim filter says it may paint.
    const long count = chords.chords();
    const double distance = selection_.distance(m);
    // The ideal chord's distance, less what truncated vertices and rounding can take off it
    // (ChordSelection::path_slack but for the path's own half pixel, which the filter adds).
    const double nearest = std::abs(distance) - (ChordSelection::path_slack - 0.5);
    if (!RimFilter::pays(count, nearest)) {
        for (long place = 0; place < count && !coverage_.done(); ++place) {
            offer(selection_.pair_chord(m, chords.at(place)));
        }
        return;
    }
    // Far from the rim an uncovered pixel is crossed by the chords of two narrow runs only, and
    // is settled on its own; left to the filter, one such pixel would let through most chords
    // that point its way.
    const double far = std::max(2.0 * nearest, nearest + far_from_rim);
    const double outermost =
        settle_far_pixels(m, far) ? far : std::numeric_limits<double>::infinity();
    // The ideal chord's length, less a pixel for rounding (the filter allows for the truncation).
    const double radius = figure_.radius;
    const double shortest =
        2.0 * std::sqrt(std::max(0.0, radius * radius - distance * distance)) - 1.0;
    RimFilter rim(coverage_, figure_.center_x, figure_.center_y, nearest, outermost, shortest,
                  selection_.pair_normal(m, 0), figure_.angle_step);
    // Painted pixels are forgotten this often: the filter keeps too many until then.
    const long refresh_every = std::max(64L, count / 128);
    long until_refresh = refresh_every;
    for (int r = 0; r < chords.count && !coverage_.done(); ++r) {
        const ChordSelection::Run run = chords.run[static_cast<unsigned>(r)];
        for (long c = run.first; c <= run.last; ++c) {
            if (--until_refresh == 0) {
                rim.refresh(coverage_);
                until_refresh = refresh_every;
                if (coverage_.done()) {
                    break;
                }
            }
            const ChordSelection::Chord chord = selection_.pair_chord(m, c);
            if (rim.may_paint(c, x_[chord.from], y_[chord.from], x_[chord.to], y_[chord.to])) {
                offer(chord);
            } else {
                ++counts_.chords_offered;
            }
        }
    }
}

bool FigureDraw::settle_far_pixels(int m, double far) {
    // Gathered first: painting a pixel changes the mask being read.
    std::array<Pixel, far_pixel_capacity> pixels;
    long count = 0;
    bool overflow = false;
    const double cx = figure_.center_x;
    const double cy = figure_.center_y;
    coverage_.for_each_open_pixel([&](int x, int y) {
        if (std::hypot(x - cx, y - cy) < far) {
            return;
        }
        if (count == far_pixel_capacity) {
            overflow = true;
            return;
        }
        pixels[static_cast<unsigned long>(count++)] = {x, y};
    });
    if (overflow) {
        return false;  // the rim filter keeps them all
    }
    long unsettled = 0;
    for (long i = 0; i < count && !coverage_.done(); ++i) {
        const Pixel& p = pixels[static_cast<unsigned long>(i)];
        if (!settle(m, p) && unsettled++ < 4) {
            check_unsettled(m, p);
        }
    }
    return true;
}

bool FigureDraw::settle(int m, const Pixel& p) {
    // Only the chords of the runs can paint the pixel (the selection's slack bounds how far a
    // painted pixel strays from its chord's ideal line); the first found to paint it settles it,
    // and where none does, no chord of the circle paints it. Most runs' middles pass through it,
    // so the search starts there.
    const PixelRect pixel{p.x, p.y, p.x, p.y};
    const ChordSelection::Runs through =
        selection_.pair_crossing(m, spans_, pixel, selection_slack);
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
            ++counts_.chords_offered;
            const ChordSelection::Chord chord = selection_.pair_chord(m, c);
            const int x1 = x_[chord.from];
            const int y1 = y_[chord.from];
            const int x2 = x_[chord.to];
            const int y2 = y_[chord.to];
            if (pen_.hands_to_library(x1, y1, x2, y2)) {
                // Beyond the path's known range: the library draws it, whole.
                pen_.line(x1, y1, x2, y2);
            } else if (line_path::lands(x1, y1, x2, y2, pixel)) {
                // The chord paints this pixel: a line of one pixel stores just that.
                pen_.line(p.x, p.y, p.x, p.y, coverage_, pixel);
                return true;
            }
        }
    }
    return false;
}

ChordSelection::Runs FigureDraw::select(int m) {
    if (coverage_.built()) {
        uncovered_ = coverage_.open_bounds();
    }
    if (!clipped_) {
        // The library writes wherever a chord runs.
        return selection_.pair_all(m, spans_);
    }
    const ChordSelection::Runs chords = selection_.pair_crossing(m, spans_, uncovered_,
                                                                 selection_slack);
    check_dropped(m, chords);
    return chords;
}

void FigureDraw::offer(const ChordSelection::Chord& chord) {
    ++counts_.chords_offered;
    const int x1 = x_[chord.from];
    const int y1 = y_[chord.from];
    const int x2 = x_[chord.to];
    const int y2 = y_[chord.to];
    if (!coverage_.built()) {
        pen_.line(x1, y1, x2, y2, core_.covered(), core_.hole());
        probe_if_due();
        return;
    }
    // No slack: the path never strays more than half a pixel from the segment across its longer
    // axis, and the test allows a whole pixel. Beyond the exact range of the library's arithmetic
    // its path is not the one this rests on, and the pen hands such a chord to it whole.
    if (!pen_.hands_to_library(x1, y1, x2, y2) && !coverage_.near_open_block(x1, y1, x2, y2)) {
        return;
    }
    pen_.line(x1, y1, x2, y2, coverage_, uncovered_);
}

void FigureDraw::probe_if_due() {
    if (pen_.counts().pixels_written < next_probe_) {
        return;
    }
    next_probe_ += probe_every_;
    // What the pen has written since the last probe may let the core grow.
    core_.grow(target_, pen_.bytes_per_pixel(), pen_.value());
    ++counts_.probes;
    if (CoverageMask::looks_covered(target_, pen_.clip(), pen_.bytes_per_pixel(), pen_.value(),
                                    hole_)) {
        coverage_.build(target_, pen_.clip(), pen_.bytes_per_pixel(), pen_.value());
        ++counts_.coverage_builds;
    }
}

bool FigureDraw::lands_nowhere_in(const ChordSelection::Chord& chord, const PixelRect& rect) const {
    // Where the pen hands a chord to the library its path is not known here: it passes.
    const int x1 = x_[chord.from];
    const int y1 = y_[chord.from];
    const int x2 = x_[chord.to];
    const int y2 = y_[chord.to];
    return pen_.hands_to_library(x1, y1, x2, y2) || !line_path::lands(x1, y1, x2, y2, rect);
}

void FigureDraw::check_unsettled(int m, const Pixel& p) const {
#ifndef NDEBUG
    // A far pixel that settle() left: no chord of the circle paints it.
    for (long c = 0; c < selection_.pair_count(m); ++c) {
        assert(lands_nowhere_in(selection_.pair_chord(m, c), {p.x, p.y, p.x, p.y}));
    }
#else
    (void)m;
    (void)p;
#endif
}

void FigureDraw::check_dropped(int m, const ChordSelection::Runs& chords) const {
#ifndef NDEBUG
    // A sample of the chords the selection drops: none may land where a pixel is uncovered.
    const int partner = n_ - m;
    const long count = selection_.pair_count(m);
    const long step = count / 16 + 1;
    for (long c = step / 2; c < count; c += step) {
        const int span = c < partner ? m : partner;
        if (chords.holds(c) || !spans_.holds(span)) {
            continue;
        }
        assert(lands_nowhere_in(selection_.pair_chord(m, c), uncovered_));
    }
#else
    (void)m;
    (void)chords;
#endif
}
