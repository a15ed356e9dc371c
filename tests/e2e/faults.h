#pragma once

// Names the start-up step that the fault library, preloaded into the program, makes fail.
inline constexpr char fault_variable[] = "POLYPULSE_E2E_FAULT";

// The error texts the fault library leaves in allegro_error. The "%%" would turn into "%" if a
// text were ever used as a printf-style format. The mode's text ends with a newline because
// Allegro's X message code adds one to a text that lacks it; with its own, the text shown must be
// byte for byte this one.
inline constexpr char injected_mode_error[] =
    "No 640x480 mode today (100%% injected by the e2e tests)\n";
inline constexpr char injected_init_error[] = "No system driver today (injected by the e2e tests)";
inline constexpr char injected_keyboard_error[] = "No keyboard today (injected by the e2e tests)";

// What the fault library writes to standard error if the program draws after a failed step.
inline constexpr char drew_after_failure[] =
    "fault library: the program drew after a failed start-up step\n";

// Names a file where the fault library notes, a line each and in order, the program's shut-down
// ("shut_down", its one call of clear_keybuf) and the library's ("allegro_exit").
inline constexpr char ending_log_variable[] = "POLYPULSE_E2E_ENDING_LOG";

// Names a file where the fault library notes, when the program shuts down, how many frames it
// blitted from its back buffer and how many of the library's `line` calls drew on that buffer,
// as "<frames> frames, <lines> lines".
inline constexpr char draw_log_variable[] = "POLYPULSE_E2E_DRAW_LOG";

// Names a file, at least a `long` long, that the fault library maps and in which it keeps the
// number of frames blitted from the back buffer so far, stored with release order after each
// blit, for the test to read while the program runs.
inline constexpr char frame_counter_variable[] = "POLYPULSE_E2E_FRAME_COUNTER";

// Names where the fault library refuses every allocation of C++ code, as if memory had run out:
// "everywhere", or "library_threads" (every thread but the main one, where the library's input
// thread meets a lost connection).
inline constexpr char refuse_allocations_variable[] = "POLYPULSE_E2E_REFUSE_ALLOCATIONS";

// Names what the library's shut-down (allegro_exit, which exit() runs too) does instead of its
// work: "hangs", waiting for ever as the library's own has been seen to wait for an X reply that
// never came; or "loses_the_connection", meeting the X connection's loss as if the server had
// gone, which the program's handler for it then hears.
inline constexpr char shut_down_variable[] = "POLYPULSE_E2E_SHUT_DOWN";

// Names a number of milliseconds that every writev() of the program waits before it writes:
// Xlib's connection library writes with it, once it has found the connection open, so a server
// that closes a connection a moment after taking it has closed it before that write.
inline constexpr char slow_writes_variable[] = "POLYPULSE_E2E_SLOW_WRITES";
