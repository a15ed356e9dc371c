#pragma once

// What the X display that DISPLAY names does with a new connection. The library gives no reason
// when it cannot start; this tells the usual ones apart, so that the message can say which, and
// the start-up can tell a display worth another try.
enum class DisplayState {
    unset,           // DISPLAY is not set
    empty,           // DISPLAY is set to nothing
    accepts,         // a connection opens: the display is not what stopped the library
    hangs_up,        // the server takes a connection and closes it before answering its set-up,
                     // as an X server does while it resets after its last client has gone
    lacks_screen,    // the server answers, but has no screen of the number DISPLAY names
    unreachable,     // no server there, or one that refuses the connection
};

// Connects to the display, as a client would, and says what happened. Xlib's own complaints are
// kept off standard error: it has already made them once, for the library's attempt.
DisplayState check_display();

// The screen number in DISPLAY ("5" in ":0.5"), or "" when it names none.
const char* display_screen(const char* name);
