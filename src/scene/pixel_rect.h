#pragma once

// A rectangle of pixels, inclusive on every side; empty when right < left or bottom < top.
struct PixelRect {
    int left;
    int top;
    int right;
    int bottom;
};
