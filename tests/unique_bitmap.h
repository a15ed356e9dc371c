#pragma once

#include <allegro.h>

#include <memory>

struct BitmapDeleter {
    void operator()(BITMAP* bitmap) const { destroy_bitmap(bitmap); }
};

// A library bitmap that the test owns.
using UniqueBitmap = std::unique_ptr<BITMAP, BitmapDeleter>;
