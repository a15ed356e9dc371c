#pragma once

// Starts the library, sets the desktop's colour depth and the windowed 640 x 480 mode and
// installs the timer, keyboard and mouse. Returns only when all of that worked; otherwise it
// shows what failed and ends the process with status -1.
void start_up();

// Empties the keyboard buffer, where every key but Esc has been piling up during the run.
void shut_down();

// Shows the message and ends the process with status -1.
[[noreturn]] void fail(const char* message);

// Says that memory has run out and ends the process with status -1, without allocating.
[[noreturn]] void end_out_of_memory();
