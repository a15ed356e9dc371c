/*
 * Acts on a window through Xlib from the test's own connection. Key presses and releases share one
 * path: the keysym name becomes a keycode, XTEST fakes the event, and a sync waits for the server.
 * The other calls address a window by its id, and three of them hold an XErrorTrap while they do.
 */
#include "input.h"

#include "x_errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace {

KeyCode key_code(Display* display, const std::string& keysym) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        throw std::runtime_error("the X server has no XTEST extension");
    }
    const KeySym sym = XStringToKeysym(keysym.c_str());
    // Zero is no valid keycode, so it stands for both an unknown name and a keysym that no key
    // carries. Modifiers are ignored: "A" gives the same key as "a".
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
        throw std::runtime_error("no key for keysym " + keysym);
    }
    return code;
}

void send_key(Display* display, const std::string& keysym, bool down) {
    XTestFakeKeyEvent(display, key_code(display, keysym), down ? True : False, CurrentTime);
    // Xlib buffers requests; without this the event could wait unsent while the caller watches for
    // its effect.
    XSync(display, False);
}

}  // namespace

void press_key(Display* display, const std::string& keysym) { send_key(display, keysym, true); }

void release_key(Display* display, const std::string& keysym) {
    send_key(display, keysym, false);
}

void focus(Display* display, unsigned long window) {
    XErrorTrap trap(display);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
}

bool accepts_close_requests(Display* display, unsigned long window) {
    XErrorTrap trap(display);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool listed = false;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            listed = listed || protocols[i] == delete_window;
        }
        // The list is Xlib's allocation, made only when the call succeeds.
        XFree(protocols);
    }
    return listed && !trap.caught_error();
}

void request_close(Display* display, unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XErrorTrap trap(display);
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
}

void destroy_window(Display* display, unsigned long window) {
    XDestroyWindow(display, window);
    XSync(display, False);
}
