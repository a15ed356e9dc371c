/*
 * Reads from an X server what a test needs to see: which top-level windows are showing, their
 * pixels and their class. Each query sets up an XErrorTrap first and checks it before trusting the
 * reply, since a window can vanish between two requests; the result is then empty. A grab copies
 * Xlib's image into an Image that owns its pixels, splitting each one by the channel masks sent
 * with it, so nothing returned depends on Xlib's memory.
 */
#include "screen.h"

#include "x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <stdexcept>

std::ostream& operator<<(std::ostream& out, Rgb c) {
    // Without int{}, the 8-bit channels would print as characters.
    return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

std::vector<WindowInfo> viewable_top_level_windows(Display* display) {
    std::vector<WindowInfo> found;
    XErrorTrap trap(display);  // a window may go between the query and its attributes
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // InputOnly windows are passed over because they have no pixels to grab.
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.c_class == InputOutput) {
            found.push_back({children[i], attributes.width, attributes.height, attributes.depth});
        }
    }
    XFree(children);
    // One error discards the whole list, even windows already found, so an empty result can also
    // mean that a window went during the walk; a polling caller simply asks again.
    if (trap.caught_error()) {
        found.clear();
    }
    return found;
}

namespace {

std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // With a green mask of 0x7e0, pixel 0xffff gives 0x7e0, and shifting by the mask's 5 trailing
    // zeros leaves 63. The mask must not be zero, or the shift would be as wide as the type; more
    // than 8 bits would not fit the result.
    return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PixelFormat& format) {
    // std::hex stays set on the stream, so std::dec restores it for whatever the caller prints
    // next.
    return out << "depth " << format.depth << " (" << format.bits_per_pixel
               << " bits per pixel, masks " << std::hex << format.red_mask << " "
               << format.green_mask << " " << format.blue_mask << std::dec << ")";
}

Rgb decoded(unsigned long pixel, const PixelFormat& format) {
    return {channel(pixel, format.red_mask), channel(pixel, format.green_mask),
            channel(pixel, format.blue_mask)};
}

std::optional<Image> grab(Display* display, unsigned long window, int x, int y, int width,
                          int height) {
    XErrorTrap trap(display);
    // The rectangle must lie wholly inside the window: X answers one that reaches outside with an
    // error, not a clipped image.
    XImage* ximage = XGetImage(display, window, x, y, static_cast<unsigned int>(width),
                               static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    if (ximage == nullptr || trap.caught_error()) {
        if (ximage != nullptr) {
            XDestroyImage(ximage);
        }
        return std::nullopt;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.format = {ximage->depth, ximage->bits_per_pixel, ximage->red_mask, ximage->green_mask,
                    ximage->blue_mask};
    for (const unsigned long mask : {image.format.red_mask, image.format.green_mask,
                                     image.format.blue_mask}) {
        // Checked before any pixel is decoded, as channel() relies on it. This throws instead of
        // returning nullopt because the visual would be the same on every retry.
        if (mask == 0 || std::popcount(mask) > 8) {
            XDestroyImage(ximage);
            throw std::runtime_error("a channel of the window's visual has no bits or more than 8");
        }
    }
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // XGetPixel hides the image's byte order and row padding. Rows form the outer loop
            // because Image::at computes y * width + x.
            image.pixels.push_back(decoded(XGetPixel(ximage, column, row), image.format));
        }
    }
    XDestroyImage(ximage);
    return image;
}

std::optional<WindowClass> window_class(Display* display, unsigned long window) {
    XErrorTrap trap(display);
    // Zeroed so that the cleanup below can test both pointers even when the call fills in nothing.
    XClassHint hint{};
    const Status found = XGetClassHint(display, window, &hint);
    std::optional<WindowClass> name;
    if (found != 0 && !trap.caught_error() && hint.res_name != nullptr &&
        hint.res_class != nullptr) {
        // Copies both strings, which lets the originals be freed below whether or not a class was
        // found.
        name = WindowClass{hint.res_name, hint.res_class};
    }
    if (hint.res_name != nullptr) {
        XFree(hint.res_name);
    }
    if (hint.res_class != nullptr) {
        XFree(hint.res_class);
    }
    return name;
}
