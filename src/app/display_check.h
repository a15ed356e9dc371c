#pragma once

struct _XDisplay;

// What the X display that DISPLAY names does with a new connection. The library gives no reason
// when it cannot start; this tells the usual ones apart, so that the message can say which, and
// the start-up can tell a display worth another try.
enum class DisplayState {
    unset,           // DISPLAY is not set
    empty,           // DISPLAY is set to nothing
    accepts,         // a connection opens: the display is not what stopped the library
    lacks_screen,    // a connection opens, but the server has no screen of the number DISPLAY
                     // names
    hangs_up,        // the server takes a connection and closes it before answering its set-up,
                     // as an X server does while it resets after its last client has gone
    unreachable,     // no server there, or one that refuses the connection
};

// Looks at the display as a client would, and keeps the first connection that the server answers
// for as long as the object lives. An X server that has no client left resets, and hangs up on
// whoever connects meanwhile; the look's own connection, closed again, would bring that about
// under the library's next try, or under the next look. Held, it keeps the server as it is.
//
// Nothing here allocates but Xlib: it runs on the way to a failure message, where memory may be
// what ran out.
class DisplayCheck {
public:
    DisplayCheck() = default;
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // What the display does now. Once a connection is held, its answer stands. Xlib's own
    // complaints are kept off standard error: it has already made them once, for the library's
    // attempt.
    DisplayState look();

private:
    _XDisplay* display_ = nullptr;  // Xlib's connection, once one opens
    int answered_ = -1;             // the probe's connection, once the server answers one
};

// The screen number in DISPLAY ("5" in ":0.5"), or "" when it names none.
const char* display_screen(const char* name);
