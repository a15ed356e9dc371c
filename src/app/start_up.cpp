#include "app/start_up.h"

#include "app/fixed_line.h"
#include "app/stop_signals.h"

#include <allegro.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// Every failure path below builds its line in a FixedLine and never allocates: it has to work when
// memory is what ran out, and the X connection's handlers run in the library's threads, where a
// std::bad_alloc would abort the process instead of ending it with the line.

namespace {

constexpr int mode_width = 640;
constexpr int mode_height = 480;
constexpr int fallback_colour_depth = 32;
constexpr int failure_status = -1;
constexpr char out_of_memory_line[] = "Cannot go on: out of memory";

// Our own messages, as opposed to the library's error text, name what failed and add the
// library's explanation when it has one.
FixedLine explained(const char* what) {
    FixedLine line(what);
    if (allegro_error[0] != '\0') {
        line << ": " << allegro_error;
    }
    return line;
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
FixedLine why_the_library_did_not_start() {
    const char* const name = std::getenv("DISPLAY");
    if (name == nullptr) {
        return FixedLine("Cannot open a window: DISPLAY is not set");
    }
    if (name[0] == '\0') {
        return FixedLine("Cannot open a window: DISPLAY is empty");
    }
    if (!display_accepts_connections()) {
        FixedLine line("Cannot open the X display ");
        line << name
             << ": no X server is running there, or it refused the connection (for example, a "
                "missing or wrong X authority)";
        return line;
    }
    return explained("Cannot start the Allegro library");
}

// Once the process has lost its display there is nothing left to show and no Esc to wait for.
// Xlib's own handlers end the process with exit(), from whichever of the library's threads met
// the loss, while the frame loop may still be drawing: the library's shut-down then races the
// frame and can abort. These say what happened and end the process at once instead; the library's
// shut-down would only talk to a display that is gone.
[[noreturn]] void end_after_losing(FixedLine& line) {
    line.write_to(STDERR_FILENO);
    _exit(failure_status);
}

int on_lost_connection(Display* display) {
    // Xlib also gives up on the connection when it cannot allocate, its own memory or its
    // connection library's; it sets ENOMEM first, and then the server is not to blame.
    const bool out_of_memory = errno == ENOMEM;
    FixedLine line;
    if (out_of_memory) {
        line << out_of_memory_line << " for the connection to the X display ";
    } else {
        line << "Lost the connection to the X display ";
    }
    line << DisplayString(display);
    end_after_losing(line);
}

int on_refused_request(Display* display, XErrorEvent* error) {
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    FixedLine line;
    // The program's window is the only thing it has the server draw into, so a drawable that
    // has stopped existing is the window, destroyed by someone else.
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        line << "The window was destroyed (the X display " << DisplayString(display)
             << " reports " << text << ")";
    } else {
        line << "Cannot go on: the X display " << DisplayString(display)
             << " refused a request (" << text << ")";
    }
    end_after_losing(line);
}

// allegro_message allocates two buffers of 4 KiB (ALLEGRO_MESSAGE_SIZE, in the library's
// internal header) and writes to them unchecked.
bool the_library_can_show_a_message() {
    constexpr std::size_t message_size = 4096;
    void* const text = std::malloc(message_size);
    void* const converted = std::malloc(message_size);
    const bool there = text != nullptr && converted != nullptr;
    std::free(converted);
    std::free(text);
    return there;
}

}  // namespace

void fail(const char* message) {
    // Where the library cannot show a dialog (no display, no xmessage) it prints the message
    // on standard output. An error belongs on standard error, and the program has nothing else
    // to say, so from here on standard output is standard error.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    StopSignals::release();
    // Memory just found free is still there a moment later unless one of the library's threads
    // takes it first; without it, a line of our own beats a crash inside the library.
    if (the_library_can_show_a_message()) {
        allegro_message("%s", message);
    } else {
        FixedLine(message).write_to(STDERR_FILENO);
    }
    std::exit(failure_status);
}

void end_out_of_memory() {
    FixedLine(out_of_memory_line).write_to(STDERR_FILENO);
    std::exit(failure_status);
}

void start_up() {
    // Before the library opens the display, so that no moment of the run is left to Xlib's
    // defaults.
    XSetIOErrorHandler(on_lost_connection);
    XSetErrorHandler(on_refused_request);

    if (allegro_init() != 0) {
        fail(why_the_library_did_not_start().terminated());
    }

    int depth = desktop_color_depth();
    if (depth == 0) {
        depth = fallback_colour_depth;
    }
    set_color_depth(depth);

    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, mode_width, mode_height, 0, 0) != 0) {
        fail(allegro_error);
    }

    install_timer();
    // Esc is the only way out of the frame loop: without a keyboard the run could never end.
    if (install_keyboard() != 0) {
        fail(explained("Cannot install the keyboard").terminated());
    }
    install_mouse();
}

void shut_down() {
    clear_keybuf();
}
