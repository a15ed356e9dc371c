#include "app/start_up.h"

#include "app/display_check.h"
#include "app/fixed_line.h"
#include "app/stop_signals.h"

#include <allegro.h>
#include <xalleg.h>
#include <X11/Xlib.h>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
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

// The window's WM_CLASS, its instance name and class: a desktop matches them with the menu entry
// (packaging/polypulse.desktop names the class), where the library's own would be shared by every
// program on it.
constexpr char window_instance[] = "polypulse";
constexpr char window_class[] = "Polypulse";

// A server that hangs up is resetting after its last client left, which takes it moments: it is
// looked at again this far apart, until it has hung up this often. The library's start is tried
// this often while the display accepts: a failed start can be followed by one that works.
constexpr int display_hang_ups = 8;
constexpr timespec reset_pause{0, 200'000'000};
constexpr int library_start_attempts = 3;

// Our own messages, as opposed to the library's error text, name what failed and add the
// library's explanation when it has one.
FixedLine explained(const char* what) {
    FixedLine line(what);
    if (allegro_error[0] != '\0') {
        line << ": " << allegro_error;
    }
    return line;
}

// The library gives no reason when it cannot start; the usual one is the display, which can be
// told apart from the rest.
FixedLine why_the_library_did_not_start(DisplayState display) {
    const char* const name = std::getenv("DISPLAY");
    FixedLine line("Cannot open the X display ");
    line << (name == nullptr ? "" : name);
    switch (display) {
        case DisplayState::unset:
            return FixedLine("Cannot open a window: DISPLAY is not set");
        case DisplayState::empty:
            return FixedLine("Cannot open a window: DISPLAY is empty");
        case DisplayState::accepts:
            return explained("Cannot start the Allegro library");
        case DisplayState::hangs_up:
            line << ": the X server closed the connection during set-up, as it does while it "
                    "resets; try again";
            return line;
        case DisplayState::lacks_screen:
            line << ": the X server there has no screen " << display_screen(name);
            return line;
        case DisplayState::unreachable:
            break;
    }
    line << ": no X server is running there, or it refused the connection (for example, a "
            "missing or wrong X authority)";
    return line;
}

// Starts the library, once more when the display accepts a moment after a failed start: an X
// server that resets after its last client has gone hangs up on a client that comes meanwhile,
// and takes it a moment later.
void start_the_library() {
    if (allegro_init() == 0) {
        return;
    }
    // Holds a connection once the display answers one, until the library has started, so that
    // the server cannot reset under the library's next try.
    DisplayCheck display;
    int hang_ups = 0;
    for (int starts = 1;;) {
        const DisplayState state = display.look();
        if (state == DisplayState::hangs_up && ++hang_ups < display_hang_ups) {
            nanosleep(&reset_pause, nullptr);
            continue;
        }
        if (state != DisplayState::accepts || starts == library_start_attempts) {
            fail(why_the_library_did_not_start(state).terminated());
        }
        allegro_exit();
        if (allegro_init() == 0) {
            return;
        }
        ++starts;
    }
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

// In the library's dialog process (xmessage), between its fork and its exec: the dialog gets
// SIGTERM when the program's main thread, which forked it and waits for it, ends. However the
// program ends, even by SIGKILL, which nothing can catch, the dialog ends with it instead of
// staying on screen with no program behind it. (Lost only if the program ends in the
// microseconds before this runs.) The dialog gets SIGPIPE back, too, as any program expects it.
void end_with_the_program() {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    signal(SIGPIPE, SIG_DFL);
}

// After a failure's line, exit() still runs the library's shut-down, which talks to the X server
// once more: it destroys the window and, for the window's icon, asks for colours and waits for the
// answers. Under a tight address-space limit that wait has been seen to last for ever. So the
// shut-down gets this long, and then the process ends without it, with the failure's status.
constexpr unsigned shut_down_bound_s = 2;

void end_the_shut_down(int) { _exit(failure_status); }

// The failure's line is said: whatever the X connection meets from here on, in the library's
// shut-down or in one of its threads, is part of this ending and must not add a second line.
int end_quietly(Display*) { _exit(failure_status); }
int ignore_refused_request(Display*, XErrorEvent*) { return 0; }

[[noreturn]] void end_after_the_line() {
    // The library prints a message it cannot show in a dialog through stdio, which exit() would
    // flush only after the shut-down: a shut-down cut short would lose it.
    std::fflush(stdout);
    XSetIOErrorHandler(end_quietly);
    XSetErrorHandler(ignore_refused_request);
    struct sigaction bound {};
    bound.sa_handler = end_the_shut_down;
    sigaction(SIGALRM, &bound, nullptr);
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    // The library's threads block every signal, so the alarm comes to this thread, which runs
    // the shut-down.
    pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
    alarm(shut_down_bound_s);
    std::exit(failure_status);
}

}  // namespace

void fail(const char* message) {
    // Where the library cannot show a dialog (no display, no xmessage) it prints the message
    // on standard output. An error belongs on standard error, and the program has nothing else
    // to say, so from here on standard output is standard error.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    StopSignals::release();
    // The only process the program starts is the dialog, from here on.
    pthread_atfork(nullptr, nullptr, end_with_the_program);
    // Memory just found free is still there a moment later unless one of the library's threads
    // takes it first; without it, a line of our own beats a crash inside the library.
    if (the_library_can_show_a_message()) {
        allegro_message("%s", message);
    } else {
        FixedLine(message).write_to(STDERR_FILENO);
    }
    end_after_the_line();
}

void end_out_of_memory() {
    FixedLine(out_of_memory_line).write_to(STDERR_FILENO);
    end_after_the_line();
}

void start_up() {
    // A server that closes the connection (resetting, or gone) makes the next write to it raise
    // SIGPIPE, whose default ends the process without a word. Ignored, the write fails instead,
    // and Xlib reports the closed connection, which the start-up and the handlers below tell.
    signal(SIGPIPE, SIG_IGN);
    // Before the library opens the display, so that no moment of the run is left to Xlib's
    // defaults.
    XSetIOErrorHandler(on_lost_connection);
    XSetErrorHandler(on_refused_request);

    // Before the library starts: it reads the names when it starts, and keeps them through a
    // failed start.
    xwin_set_window_name(window_instance, window_class);
    start_the_library();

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
