#pragma once

#include <string>

struct _XDisplay;

// What a user does to the window: keys through the XTEST extension, as if typed on the
// server's keyboard, and what a window manager would ask of it.

// Presses or releases the key of an X keysym name ("Escape", "space", "Return", "Left", "a").
// Throws if the server lacks XTEST or the keysym has no key.
void press_key(_XDisplay* display, const std::string& keysym);
void release_key(_XDisplay* display, const std::string& keysym);

// Gives the window the keyboard focus, as a window manager does for the window a user picks.
void focus(_XDisplay* display, unsigned long window);

// Whether the window lists WM_DELETE_WINDOW in WM_PROTOCOLS. Only then does a window manager
// ask it to close (otherwise it would kill the client outright).
bool accepts_close_requests(_XDisplay* display, unsigned long window);

// The request a window manager sends when its close button is clicked: a WM_PROTOCOLS client
// message carrying WM_DELETE_WINDOW.
void request_close(_XDisplay* display, unsigned long window);

// Destroys the window from the test's own connection, as a misbehaving client or a window
// manager's "destroy" action can.
void destroy_window(_XDisplay* display, unsigned long window);
