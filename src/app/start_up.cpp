#include "app/start_up.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int mode_width = 640;
constexpr int mode_height = 480;
constexpr int fallback_color_depth = 32;

// Our own messages, as opposed to the library's error text, name what failed and add the
// library's explanation when it has one.
std::string explained(const char* what) {
    std::string text = what;
    if (allegro_error[0] != '\0') {
        text += ": ";
        text += allegro_error;
    }
    return text + "\n";
}

}  // namespace

void fail(const char* message) {
    allegro_message("%s", message);
    std::exit(-1);
}

void start_up() {
    if (allegro_init() != 0) {
        // With no system driver allegro_message would print to standard output; an error
        // belongs on standard error.
        std::fputs(explained("Cannot start the Allegro library (no X display?)").c_str(), stderr);
        std::exit(-1);
    }

    int depth = desktop_color_depth();
    if (depth == 0) {
        depth = fallback_color_depth;
    }
    set_color_depth(depth);

    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, mode_width, mode_height, 0, 0) != 0) {
        fail(allegro_error);
    }

    install_timer();
    // Esc is the only way out of the frame loop: without a keyboard the run could never end.
    if (install_keyboard() != 0) {
        fail(explained("Cannot install the keyboard").c_str());
    }
    install_mouse();
}

void shut_down() {
    clear_keybuf();
}
