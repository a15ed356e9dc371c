#pragma once

// What the end-to-end tests compare the window with. A grab of the window (screen.h) is matched
// with frames that the test draws itself, pixel for pixel in the pixel format the server stores;
// a grab that matches none is either the program's fault or a torn grab (below), and
// Session::freeze_on_frame (session.h) decides which and whether to grab again. The frames are
// read back from the server with XGetImage rather than `xwd -root`, which at 15 and 16 bits shows
// a window that has a colormap of its own in the wrong colours.

#include "screen.h"

#include <optional>
#include <string>

// Expected frames, drawn by the test itself with the scene classes through the plain library
// calls. The scene reads the screen size, so the test process sets a 640 x 480 windowed mode of
// its own, on an X server of its own started like the program's (24-bit), and starts up as the
// program does. Each frame is drawn into a memory bitmap in the pixel format of the image it is
// compared with (see frames.cpp). Called lazily by everything below; like the program, it ends
// the process with the library's message if the mode cannot be set.
void prepare_renderer();

struct ProgramScene;

// The scene as the program draws it into its back buffer, decoded in the given pixel format as
// a grab of a window in that format is.
Image expected_frame(const ProgramScene& scene, const PixelFormat& format);

struct FrameMatch {
    long k = 0;
    int vertex_count = 0;
    bool figure_leaves_screen = false;  // some vertex lies outside 640 x 480
};

// The first frame in which some vertex of the figure lies outside 640 x 480.
long first_frame_leaving_the_window();

// The frame k in [0, max_k] that equals the 640 x 480 image pixel for pixel (frame 0 being the
// scene as constructed, which the program should never show). Frames are tried only where the
// image's first column and row agree with that frame's gradient. On no match, *why says how
// close the nearest candidate came.
std::optional<FrameMatch> matching_frame(const Image& shown, long max_k, std::string* why);

// The earlier frame k, when the 640 x 480 image is frames k and k + 1 (either one first), one
// above the other, meeting in one row that may hold pixels of both: what a grab shows when the
// server copied the window from the program's shared image while the program was writing the
// next frame into it. A wrong frame, whose faults spread over the picture, is not mistaken for
// this.
std::optional<long> torn_frame(const Image& shown, long max_k);

// The first frame k in [0, max_k] whose gradient a grab of the first column (1 x 480) holds,
// chords aside: a cheap sign that a frame has reached the window, and which one.
std::optional<long> frame_of_first_column(const Image& first_column, long max_k);
