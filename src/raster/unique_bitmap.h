#pragma once

#include <allegro.h>

#include <memory>

struct BitmapDeleter {
    void operator()(BITMAP* bitmap) const { destroy_bitmap(bitmap); }
};

// A library bitmap owned by its holder, destroyed with it.
using UniqueBitmap = std::unique_ptr<BITMAP, BitmapDeleter>;
