#pragma once

#include <X11/Xlib.h>

// Xlib's default error handler ends the process. Around calls that can meet a window the
// program has just destroyed (it may exit at any moment), errors are caught instead.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    bool caught_error();

private:
    Display* display_;
    XErrorHandler previous_;
};
