#include "app/start_up.h"

#include "app/stop_signals.h"

#include <allegro.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int mode_width = 640;
constexpr int mode_height = 480;
constexpr int fallback_color_depth = 32;
constexpr int failure_status = -1;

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

// Whether the display that DISPLAY names accepts a connection. Xlib prints its own reason when
// it does not; it has already printed it once for the library's attempt, so this second attempt
// is kept quiet.
bool display_accepts_connections() {
    std::fflush(stderr);
    const int saved_stderr = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_stderr >= 0 && null >= 0) {
        dup2(null, STDERR_FILENO);
    }
    Display* const display = XOpenDisplay(nullptr);
    if (saved_stderr >= 0 && null >= 0) {
        dup2(saved_stderr, STDERR_FILENO);
    }
    if (null >= 0) {
        close(null);
    }
    if (saved_stderr >= 0) {
        close(saved_stderr);
    }
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

// The library gives no reason when it cannot start; the usual one is the display, which can be
// told apart from the rest.
std::string why_the_library_did_not_start() {
    const char* const name = std::getenv("DISPLAY");
    if (name == nullptr) {
        return "Cannot open a window: DISPLAY is not set\n";
    }
    if (name[0] == '\0') {
        return "Cannot open a window: DISPLAY is empty\n";
    }
    if (!display_accepts_connections()) {
        return std::string("Cannot open the X display ") + name +
               ": no X server is running there, or it refused the connection (for example, a "
               "missing or wrong X authority)\n";
    }
    return explained("Cannot start the Allegro library");
}

// Once the process has lost its display there is nothing left to show and no Esc to wait for.
// Xlib's own handlers end the process with exit(), from whichever of the library's threads met
// the loss, while the frame loop may still be drawing: the library's shut-down then races the
// frame and can abort. These say what happened and end the process at once instead; the library's
// shut-down would only talk to a display that is gone.
[[noreturn]] void end_after_losing(const std::string& message) {
    const std::string line = message + "\n";
    // A raw write: another thread may hold the stream locks.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    _exit(failure_status);
}

int on_lost_connection(Display* display) {
    end_after_losing(std::string("Lost the connection to the X display ") +
                     DisplayString(display));
}

int on_refused_request(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    const std::string server = std::string("the X display ") + DisplayString(display);
    // The program's window is the only thing it has the server draw into, so a drawable that
    // has stopped existing is the window, destroyed by someone else.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        end_after_losing("The window was destroyed (" + server + " reports " + text + ")");
    }
    end_after_losing("Cannot go on: " + server + " refused a request (" + text + ")");
}

}  // namespace

void fail(const char* message) {
    // Where the library cannot show a dialog (no display, no xmessage) it prints the message
    // on standard output. An error belongs on standard error, and the program has nothing else
    // to say, so from here on standard output is standard error.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    StopSignals::release();
    allegro_message("%s", message);
    std::exit(failure_status);
}

void start_up() {
    // Before the library opens the display, so that no moment of the run is left to Xlib's
    // defaults.
    XSetIOErrorHandler(on_lost_connection);
    XSetErrorHandler(on_refused_request);

    if (allegro_init() != 0) {
        fail(why_the_library_did_not_start().c_str());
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
