#include "app/program_figure.h"
#include "app/start_up.h"
#include "app/stop_signals.h"
#include "app/stopwatch.h"
#include "figure/checked_draw.h"
#include "figure/pulsing_polygon.h"
#include "gradient/gradient_background.h"

#include <allegro.h>

#include <new>

namespace {

constexpr int rest_ms = 10;

// Runs frames until Esc is held or a stop signal arrives, and shuts down. Returns the signal
// that ended the run, or 0 for Esc. The scene lives only here, so it is gone when this returns.
int run(BITMAP* back_buffer, PolygonDraw draw_polygon, const StopSignals& stop_signals) {
    GradientBackground background;
    Stopwatch stopwatch;
    PulsingPolygon polygon = program_figure(SCREEN_W, SCREEN_H);
    stopwatch.start();

    int stop_signal = 0;
    while (!key[KEY_ESC] && (stop_signal = stop_signals.take_pending()) == 0) {
        stopwatch.sample();
        background.update();
        polygon.update();
        background.draw(back_buffer);
        (polygon.*draw_polygon)(back_buffer);
        blit(back_buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
        clear_bitmap(back_buffer);
        rest(rest_ms);
    }

    shut_down();
    return stop_signal;
}

}  // namespace

int main() {
    const StopSignals stop_signals;  // before the library starts its threads
    start_up();
    stop_signals.keep_ignored();

    // Lives until the process ends; the library's own shut-down releases it.
    BITMAP* const back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (back_buffer == nullptr) {
        fail("Cannot create the back buffer\n");
    }

    int stop_signal = 0;
    // Left uncaught, a failed allocation would end the process with an abort and a core dump;
    // caught here, after the scene is gone, it ends with a line, like any other failure.
    try {
        // The fast chords for the whole run if they paint what this library's `line` paints.
        const PolygonDraw draw_polygon = checked_polygon_draw(bitmap_color_depth(back_buffer));
        stop_signal = run(back_buffer, draw_polygon, stop_signals);
    } catch (const std::bad_alloc&) {
        end_out_of_memory();
    }

    if (stop_signal != 0) {
        // The library shuts down between frames, as it does at exit after Esc; then the
        // process ends by the signal, so that whoever sent it sees it obeyed.
        allegro_exit();
        StopSignals::end_by(stop_signal);
    }
    return 0;
}
END_OF_MAIN()
