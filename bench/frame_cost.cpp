// Advances the program's scene through a long run offline (memory back buffer, no blit, no
// rest) and times the work of its frames twice: with the program's draws and with the plain
// draws (the library calls the design describes). Writes one line per timed frame for plotting,
// and prints, for either kind of draw, where a frame's work first outgrows the program's 10 ms
// rest and what a run shows after one minute, ten minutes, one, six and 24 hours; for the
// program's draws also the slowest timed frame of the first hour and of the whole run. As in the
// program, each frame's figure is drawn over that frame's gradient, whose pixels decide how much
// of the figure's work can be passed over.
//
//   polypulse_frame_cost [frames [output]]          (defaults: 42000, frame-cost.dat)
//
// Which frames it draws and times, and how a frame that is not drawn counts for a run's length,
// is set out in docs/frame-cost.md ("A long run"), with what it measured; the constants below are
// that schedule.
//
// Times are the thread's processor time, which other work on a shared machine inflates far less
// than the wall clock; on an idle machine the two agree. A line on standard error every five
// seconds tells how far the run has got.
//
// Needs an X display for the graphics mode (the gradient reads the screen size).
#include "app/start_up.h"
#include "program_scene.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Microseconds of this thread's processor time.
double thread_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

constexpr double rest_us = 10000.0;
constexpr int repeats = 3;
constexpr double every_frame_until_us = 20000.0;
constexpr double every_10th_until_us = 500000.0;
constexpr long hour_s = 3600;
constexpr long day_s = 24 * hour_s;  // how long a run is followed (at most 8.64 M frames)
constexpr long stride_past_frames = 100;
constexpr long stride_past_hour = 1000;

// The parts of one frame's work, in microseconds: the fastest of its timings.
struct Parts {
    double gradient = 1e300;
    double polygon = 1e300;
    double clear = 1e300;
};

// One timed frame.
struct Sample {
    long frame;
    int vertices;
    double work_us;  // updates, both draws and the clear
};

template <class DrawGradient, class DrawPolygon>
Parts timed_draws(BITMAP* back_buffer, int times, DrawGradient gradient, DrawPolygon polygon) {
    Parts best;
    for (int r = 0; r < times; ++r) {
        const double t0 = thread_us();
        gradient(back_buffer);
        const double t1 = thread_us();
        polygon(back_buffer);
        const double t2 = thread_us();
        clear_bitmap(back_buffer);
        const double t3 = thread_us();
        best.gradient = std::min(best.gradient, t1 - t0);
        best.polygon = std::min(best.polygon, t2 - t1);
        best.clear = std::min(best.clear, t3 - t2);
    }
    return best;
}

// A run of one kind of draw as its samples tell it: the frames between two samples are taken
// to cost what a straight line between them says, and every frame rests 10 ms.
class Timeline {
public:
    void add(const Sample& sample) {
        const long from = samples_.empty() ? 1 : samples_.back().frame + 1;
        for (long f = from; f <= sample.frame; ++f) {
            elapsed_us_ +=
                interpolated(samples_.empty() ? nullptr : &samples_.back(), sample, f) + rest_us;
        }
        samples_.push_back(sample);
        ends_us_.push_back(elapsed_us_);
    }

    double seconds() const { return elapsed_us_ * 1e-6; }
    std::size_t size() const { return samples_.size(); }
    double median_of_last(std::size_t count) const {
        const std::size_t from = samples_.size() > count ? samples_.size() - count : 0;
        return median(from, samples_.size(), any_parity);
    }

    struct Moment {
        bool reached;
        long frame;
        int vertices;
        // Of the timed frames nearest it: the mean work, and the median work of those with an
        // even and an odd vertex count (NaN: none), in ms.
        double work_ms;
        double even_ms;
        double odd_ms;
    };

    // Where the run stands after `seconds`.
    Moment after(double seconds) const {
        const auto end = std::lower_bound(ends_us_.begin(), ends_us_.end(), seconds * 1e6);
        if (end == ends_us_.end()) {
            return {false, samples_.empty() ? 0 : samples_.back().frame, 0, 0.0, 0.0, 0.0};
        }
        const auto i = static_cast<std::size_t>(end - ends_us_.begin());
        double elapsed_us = i > 0 ? ends_us_[i - 1] : 0.0;
        const long from = i > 0 ? samples_[i - 1].frame + 1 : 1;
        long frame = samples_[i].frame;
        for (long f = from; f <= samples_[i].frame; ++f) {
            const Sample* const previous = i > 0 ? &samples_[i - 1] : nullptr;
            elapsed_us += interpolated(previous, samples_[i], f) + rest_us;
            if (elapsed_us >= seconds * 1e6) {
                frame = f;
                break;
            }
        }
        constexpr std::size_t half = 10;  // samples either side
        const std::size_t first = i > half ? i - half : 0;
        const std::size_t last = std::min(size(), i + half + 1);
        return {true,
                frame,
                samples_[i].vertices,
                mean(first, last) * 1e-3,
                median(first, last, 0) * 1e-3,
                median(first, last, 1) * 1e-3};
    }

    // The sampled frame with the most work among those that end within the first `seconds` of
    // the run (none: no sample does).
    const Sample* slowest_within(double seconds) const {
        const Sample* slowest = nullptr;
        for (std::size_t i = 0; i < samples_.size() && ends_us_[i] <= seconds * 1e6; ++i) {
            if (slowest == nullptr || samples_[i].work_us > slowest->work_us) {
                slowest = &samples_[i];
            }
        }
        return slowest;
    }

    // The first sampled frame whose work exceeds the rest (0: none).
    long first_over_rest() const {
        for (const Sample& s : samples_) {
            if (s.work_us > rest_us) {
                return s.frame;
            }
        }
        return 0;
    }

private:
    // The work of `frame`, which lies after `previous` (none: the first sample) and up to
    // `next`.
    static double interpolated(const Sample* previous, const Sample& next, long frame) {
        if (previous == nullptr) {
            return next.work_us;
        }
        const double share = static_cast<double>(frame - previous->frame) /
                             static_cast<double>(next.frame - previous->frame);
        return previous->work_us + share * (next.work_us - previous->work_us);
    }

    static constexpr int any_parity = -1;

    // Of samples [from, to), those whose vertex count % 2 is `parity` (any_parity: all); NaN
    // when there are none.
    double median(std::size_t from, std::size_t to, int parity) const {
        std::vector<double> work;
        for (std::size_t i = from; i < to; ++i) {
            if (parity == any_parity || samples_[i].vertices % 2 == parity) {
                work.push_back(samples_[i].work_us);
            }
        }
        if (work.empty()) {
            return std::nan("");
        }
        const auto middle = work.begin() + static_cast<long>(work.size() / 2);
        std::nth_element(work.begin(), middle, work.end());
        return *middle;
    }

    double mean(std::size_t from, std::size_t to) const {
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            sum += samples_[i].work_us;
        }
        return to > from ? sum / static_cast<double>(to - from) : 0.0;
    }

    std::vector<Sample> samples_;
    std::vector<double> ends_us_;  // seconds, in microseconds, at the end of each sample
    double elapsed_us_ = 0.0;
};

// A time in ms, or a dash where there is none.
std::string ms_text(double ms) {
    if (std::isnan(ms)) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

// Frames a second of a frame with this much work and the rest.
double frames_a_second(double work_us) {
    return 1e6 / (work_us + rest_us);
}

void print_moments(const char* name, const Timeline& run) {
    std::printf("%s: first timed frame whose work exceeds the 10 ms rest: %ld\n", name,
                run.first_over_rest());
    const struct {
        const char* label;
        double seconds;
    } moments[] = {{"1 minute", 60.0},
                   {"10 minutes", 600.0},
                   {"1 hour", hour_s},
                   {"6 hours", 6.0 * hour_s},
                   {"24 hours", day_s}};
    for (const auto& m : moments) {
        const Timeline::Moment at = run.after(m.seconds);
        if (at.reached) {
            std::printf("%s: after %s, frame %ld (%d vertices): work %.2f ms a frame, %.1f "
                        "frames a second with the rest (the 21 timed frames nearest: mean; "
                        "median of even vertex counts %s, of odd %s)\n",
                        name, m.label, at.frame, at.vertices, at.work_ms,
                        frames_a_second(at.work_ms * 1e3), ms_text(at.even_ms).c_str(),
                        ms_text(at.odd_ms).c_str());
        } else {
            std::printf("%s: after %s, beyond frame %ld (the last timed)\n", name, m.label,
                        at.frame);
        }
    }
}

// The slowest frame a viewer sees in the first `seconds` of a run, as far as the timed frames
// tell.
void print_slowest(const char* name, const Timeline& run, long seconds, const char* label) {
    const Sample* const slowest = run.slowest_within(static_cast<double>(seconds));
    if (slowest == nullptr) {
        return;
    }
    const std::string within =
        run.seconds() >= static_cast<double>(seconds)
            ? std::string("within the first ") + label
            : "of the run (only " + std::to_string(std::lround(run.seconds())) + " s long)";
    std::printf("%s: slowest timed frame %s: frame %ld (%d vertices), work %.2f ms, %.1f frames a "
                "second with the 10 ms rest\n",
                name, within.c_str(), slowest->frame, slowest->vertices, slowest->work_us * 1e-3,
                frames_a_second(slowest->work_us));
}

std::string stride_name(long stride) {
    return stride == 1 ? "every frame" : "every " + std::to_string(stride) + "th frame";
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 42000;
    const std::string output = argc > 2 ? argv[2] : "frame-cost.dat";
    if (frames <= 0) {
        std::fprintf(stderr, "usage: %s [frames [output]]\n", argv[0]);
        return 2;
    }
    start_up();  // the program's own mode: the gradient reads the screen size
    BITMAP* const back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    std::FILE* const out = std::fopen(output.c_str(), "w");
    if (back_buffer == nullptr || out == nullptr) {
        std::fprintf(stderr, "cannot create the back buffer or %s\n", output.c_str());
        return 1;
    }
    std::fprintf(out,
                 "# frame vertices chords radius update_us gradient_us polygon_us clear_us "
                 "work_us plain_gradient_us plain_polygon_us plain_work_us  (NaN: not timed)\n");

    ProgramScene scene;
    clear_bitmap(back_buffer);
    Timeline drawn;  // the program's draws
    Timeline plain;  // the plain draws
    long stride = 1;            // of the program's draws
    long plain_stride = 1;
    const auto start = std::chrono::steady_clock::now();
    auto next_progress = start + std::chrono::seconds(5);
    const auto seconds_since_start = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The 10 ms rest bounds a day's frames, whatever the draws cost.
    while (scene.frame < frames || drawn.seconds() < day_s) {
        const double t0 = thread_us();
        scene.advance();
        const double update = thread_us() - t0;
        const bool past_end = scene.frame > frames;
        const long wanted_stride = drawn.seconds() >= hour_s ? std::max(stride, stride_past_hour)
                                   : past_end                ? stride_past_frames
                                                             : stride;
        if (wanted_stride != stride) {
            stride = wanted_stride;
            std::fprintf(out, "# from frame %ld on, the program's draws %s\n", scene.frame,
                         stride_name(stride).c_str());
        }
        const bool time_plain = !past_end && scene.frame % plain_stride == 0;
        if (scene.frame % stride != 0 && !time_plain) {
            continue;
        }

        const Parts parts = timed_draws(
            back_buffer, repeats, [&](BITMAP* b) { scene.background.draw(b); },
            [&](BITMAP* b) { scene.polygon.draw(b); });
        const double work = update + parts.gradient + parts.polygon + parts.clear;
        const int n = scene.polygon.vertex_count();
        drawn.add({scene.frame, n, work});
        std::fprintf(out, "%ld %d %ld %.2f %.1f %.1f %.1f %.1f %.1f", scene.frame, n,
                     chord_count(n), static_cast<double>(scene.polygon.radius()), update,
                     parts.gradient, parts.polygon, parts.clear, work);
        if (time_plain) {
            const Parts p = timed_draws(
                back_buffer, plain_stride == 1 ? repeats : 1,
                [&](BITMAP* b) { scene.background.draw_with_library(b); },
                [&](BITMAP* b) { scene.polygon.draw_with_library(b); });
            const double plain_work = update + p.gradient + p.polygon + parts.clear;
            plain.add({scene.frame, n, plain_work});
            std::fprintf(out, " %.1f %.1f %.1f\n", p.gradient, p.polygon, plain_work);

            const double typical = plain.median_of_last(21);
            const long wanted = typical < every_frame_until_us  ? 1
                                : typical < every_10th_until_us ? 10
                                                                : 100;
            if (wanted > plain_stride) {
                plain_stride = wanted;
                stride = 10;
                std::fprintf(out, "# from frame %ld on, the plain draws %s, the program's %s\n",
                             scene.frame + 1, stride_name(plain_stride).c_str(),
                             stride_name(stride).c_str());
            }
        } else {
            std::fprintf(out, " NaN NaN NaN\n");
        }

        if (std::chrono::steady_clock::now() >= next_progress) {
            next_progress += std::chrono::seconds(5);
            std::fprintf(stderr, "frame %ld, %d vertices, %.0f s elapsed; timing %s%s\n",
                         scene.frame, n, seconds_since_start(),
                         past_end ? "the program's draws " : "the plain draws ",
                         stride_name(past_end ? stride : plain_stride).c_str());
        }
    }
    std::fclose(out);

    std::printf("%ld frames advanced in %.0f s; %zu timed with the program's draws, %zu with the "
                "plain draws; written to %s\n",
                scene.frame, seconds_since_start(), drawn.size(), plain.size(), output.c_str());
    std::printf("the figure ends with %d vertices (%ld chords)\n", scene.polygon.vertex_count(),
                chord_count(scene.polygon.vertex_count()));
    print_moments("program", drawn);
    print_slowest("program", drawn, hour_s, "hour");
    print_slowest("program", drawn, day_s, "24 hours");
    print_moments("plain", plain);
    return 0;
}
END_OF_MAIN()
