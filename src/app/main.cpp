#include "app/start_up.h"
#include "app/stopwatch.h"
#include "scene/chord_pen_check.h"
#include "scene/gradient_background.h"
#include "scene/pulsing_polygon.h"

#include <allegro.h>

namespace {

constexpr int initial_radius = 100;
constexpr double max_radius_share_of_height = 0.4;
constexpr int initial_vertex_count = 10;
constexpr int rest_ms = 10;

}  // namespace

int main() {
    start_up();

    // Lives until the process ends; the library's own shut-down releases it.
    BITMAP* const back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (back_buffer == nullptr) {
        fail("Cannot create the back buffer\n");
    }
    // The fast chords for the whole run if they paint what this library's `line` paints.
    const PolygonDraw draw_polygon = checked_polygon_draw(bitmap_color_depth(back_buffer));

    GradientBackground background;
    Stopwatch stopwatch;
    PulsingPolygon polygon(SCREEN_W / 2, SCREEN_H / 2, initial_radius,
                           static_cast<int>(SCREEN_H * max_radius_share_of_height),
                           initial_vertex_count);
    stopwatch.start();

    while (!key[KEY_ESC]) {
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
    return 0;
}
END_OF_MAIN()
