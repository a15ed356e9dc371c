#include "app/start_up.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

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
    // Where the library cannot show a dialog (no display, no xmessage) it prints the message
    // on standard output. An error belongs on standard error, and the program has nothing else
    // to say, so from here on standard output is standard error.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    allegro_message("%s", message);
    std::exit(-1);
}

void start_up() {
    if (allegro_init() != 0) {
        fail(explained("Cannot start the Allegro library (no X display?)").c_str());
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
