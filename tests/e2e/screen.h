#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

struct _XDisplay;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, Rgb c);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row after row
    Rgb at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

struct WindowInfo {
    unsigned long id = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
};

// Mapped top-level windows of the server, children of the root in stacking order. Each test
// gives the program a server of its own, so anything found here is the program's.
std::vector<WindowInfo> viewable_top_level_windows(_XDisplay* display);

// A rectangle of the window as the server holds it, each pixel split into r, g, b with the
// masks of the window's visual; nullopt if the window has gone.
std::optional<Image> grab(_XDisplay* display, unsigned long window, int x, int y, int width,
                          int height);
