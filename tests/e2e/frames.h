#pragma once

#include "screen.h"

#include <optional>
#include <string>

// Expected frames, drawn by the test itself with the scene classes. They read the screen size,
// so the test process sets a 640 x 480 windowed mode of its own, on an X server of its own
// started like the program's (24-bit), and starts up as the program does, which gives it the
// program's pixel format. Called lazily by everything below; like the program, it ends the
// process with the library's message if the mode cannot be set.
void prepare_renderer();

struct FrameMatch {
    long k = 0;
    int vertex_count = 0;
    bool figure_leaves_screen = false;  // some vertex lies outside 640 x 480
};

// The frame k in [0, max_k] that equals the 640 x 480 image pixel for pixel (frame 0 being the
// scene as constructed, which the program should never show). Frames are tried only where the
// image's first column and row agree with that frame's gradient. On no match, *why says how
// close the nearest candidate came.
std::optional<FrameMatch> matching_frame(const Image& shown, long max_k, std::string* why);

// The first frame k in [0, max_k] whose gradient a grab of the first column (1 x 480) holds,
// chords aside: a cheap sign that a frame has reached the window, and which one.
std::optional<long> frame_of_first_column(const Image& first_column, long max_k);
