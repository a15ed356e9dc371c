// Advances the program's scene through a long run offline (memory back buffer, no blit, no
// rest) and times each part of its frames. Writes one line per timed frame for plotting and
// prints where a frame's work first outgrows the program's 10 ms rest.
//
//   polypulse_frame_cost [frames [output [stride]]]     (defaults: 20000, frame-cost.dat, 10)
//
// Every frame is advanced. Until the frames cost several times the rest, every frame is also
// drawn, three times over, and the fastest of each part counts: a frame is timed once per run,
// so a stall of the machine would otherwise pass for the scene's cost. From there on only every
// stride-th frame is drawn, once, since by the end a single frame takes most of a second and the
// picture would not change. Drawing changes nothing in the scene, so the frames left undrawn do
// not alter the run.
//
// Needs an X display for the graphics mode (the gradient reads the screen size).
#include "app/start_up.h"
#include "program_scene.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

constexpr double rest_us = 10000.0;
// Frames around one, for a median that a single slow frame (the machine's doing, not the
// scene's) cannot move. Odd, so that the frame sits in the middle.
constexpr std::size_t window = 101;
// Every frame, each drawn this many times, until the trailing median passes the bound below.
constexpr int repeats = 3;
constexpr double full_resolution_until_us = 5 * rest_us;

double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<long>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

struct Timed {
    long frame;
    double work_us;
};

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 20000;
    const std::string output = argc > 2 ? argv[2] : "frame-cost.dat";
    const long stride = argc > 3 ? std::atol(argv[3]) : 10;
    if (frames <= 0 || stride <= 0) {
        std::fprintf(stderr, "usage: %s [frames [output [stride]]]\n", argv[0]);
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
                 "work_us\n");

    ProgramScene scene;
    clear_bitmap(back_buffer);
    std::vector<Timed> timed;
    bool every_frame = true;
    const Clock::time_point start = Clock::now();
    while (scene.frame < frames) {
        const Clock::time_point t0 = Clock::now();
        scene.advance();
        const Clock::time_point t1 = Clock::now();
        if (!every_frame && scene.frame % stride != 0) {
            continue;
        }
        const double update = microseconds(t0, t1);
        double gradient = 1e300;
        double polygon = 1e300;
        double clear = 1e300;
        for (int r = 0; r < (every_frame ? repeats : 1); ++r) {
            const Clock::time_point t2 = Clock::now();
            scene.background.draw(back_buffer);
            const Clock::time_point t3 = Clock::now();
            scene.polygon.draw(back_buffer);
            const Clock::time_point t4 = Clock::now();
            clear_bitmap(back_buffer);
            const Clock::time_point t5 = Clock::now();
            gradient = std::min(gradient, microseconds(t2, t3));
            polygon = std::min(polygon, microseconds(t3, t4));
            clear = std::min(clear, microseconds(t4, t5));
        }

        const double work = update + gradient + polygon + clear;
        timed.push_back({scene.frame, work});
        std::fprintf(out, "%ld %d %ld %.2f %.1f %.1f %.1f %.1f %.1f\n", scene.frame,
                     scene.polygon.vertex_count(), chord_count(scene.polygon.vertex_count()),
                     static_cast<double>(scene.polygon.radius()), update, gradient, polygon,
                     clear, work);

        if (every_frame && timed.size() >= window) {
            std::vector<double> last;
            for (auto it = timed.end() - static_cast<long>(window); it != timed.end(); ++it) {
                last.push_back(it->work_us);
            }
            if (median(last) > full_resolution_until_us) {
                every_frame = false;
                std::fprintf(out, "# from frame %ld on, every %ld-th frame is drawn, once\n",
                             scene.frame + 1, stride);
            }
        }
    }
    std::fclose(out);

    long first_over = 0;
    long first_median_over = 0;
    const std::size_t half = window / 2;
    for (std::size_t i = 0; i < timed.size(); ++i) {
        if (first_over == 0 && timed[i].work_us > rest_us) {
            first_over = timed[i].frame;
        }
        if (first_median_over == 0 && i >= half && i + half < timed.size()) {
            std::vector<double> around;
            for (std::size_t k = i - half; k <= i + half; ++k) {
                around.push_back(timed[k].work_us);
            }
            if (median(around) > rest_us) {
                first_median_over = timed[i].frame;
            }
        }
    }
    std::printf("%ld frames advanced and %zu of them timed in %.0f s; written to %s\n", frames,
                timed.size(),
                std::chrono::duration<double>(Clock::now() - start).count(), output.c_str());
    std::printf("the figure ends with %d vertices (%ld chords)\n", scene.polygon.vertex_count(),
                chord_count(scene.polygon.vertex_count()));
    std::printf("first frame whose work exceeds the 10 ms rest: %ld\n", first_over);
    std::printf("first frame around which the median of %zu frames exceeds it: %ld\n", window,
                first_median_over);
    return 0;
}
END_OF_MAIN()
