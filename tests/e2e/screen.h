#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct _XDisplay;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, Rgb c);

// How the server stores a pixel of the window: its depth, bits per pixel and where each channel
// lies. At 15 and 16 bits the channels keep 5 or 6 bits, not 8.
struct PixelFormat {
    int depth = 0;
    int bits_per_pixel = 0;
    unsigned long red_mask = 0;
    unsigned long green_mask = 0;
    unsigned long blue_mask = 0;
    bool operator==(const PixelFormat&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PixelFormat& format);

// A pixel split into its channels as the format stores them (5 bits of red at 16 bits, not a
// level scaled to 0-255), so that two pixels decode alike exactly when they are the same pixel.
Rgb decoded(unsigned long pixel, const PixelFormat& format);

struct Image {
    int width = 0;
    int height = 0;
    PixelFormat format;
    std::vector<Rgb> pixels;  // row after row, decoded with the format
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

// A rectangle of the window as the server holds it, each pixel decoded with the format of the
// window's visual; nullopt if the window has gone.
std::optional<Image> grab(_XDisplay* display, unsigned long window, int x, int y, int width,
                          int height);

// The window's WM_CLASS: its instance name and its class, which a desktop matches with a menu
// entry's StartupWMClass; nullopt if the window has none or has gone.
struct WindowClass {
    std::string name;
    std::string class_name;
};
std::optional<WindowClass> window_class(_XDisplay* display, unsigned long window);
