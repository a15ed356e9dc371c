#pragma once

#include <algorithm>

// One pixel, by its column and row.
struct Pixel {
    int x;
    int y;

    bool operator==(const Pixel&) const = default;
};

// A rectangle of pixels, inclusive on every side; empty when right < left or bottom < top.
struct PixelRect {
    int left;
    int top;
    int right;
    int bottom;

    bool operator==(const PixelRect&) const = default;

    bool empty() const { return right < left || bottom < top; }
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    // Every pixel of this one lies in `outer` (so does every pixel of an empty one).
    bool within(const PixelRect& outer) const {
        return empty() || (left >= outer.left && top >= outer.top && right <= outer.right &&
                           bottom <= outer.bottom);
    }
    static PixelRect of(const Pixel& p) { return {p.x, p.y, p.x, p.y}; }
    PixelRect intersection(const PixelRect& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
};
