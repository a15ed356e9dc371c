#include "screen.h"

#include "x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

std::ostream& operator<<(std::ostream& out, Rgb c) {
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
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.c_class == InputOutput) {
            found.push_back({children[i], attributes.width, attributes.height, attributes.depth});
        }
    }
    XFree(children);
    if (trap.caught_error()) {
        found.clear();
    }
    return found;
}

namespace {

std::uint8_t component(unsigned long pixel, unsigned long mask) {
    // 8 bits per component at depth 24; the shift comes from the mask, not from a guess.
    return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
}

}  // namespace

std::optional<Image> grab(Display* display, unsigned long window, int x, int y, int width,
                          int height) {
    XErrorTrap trap(display);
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
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(ximage, column, row);
            image.pixels.push_back({component(pixel, ximage->red_mask),
                                    component(pixel, ximage->green_mask),
                                    component(pixel, ximage->blue_mask)});
        }
    }
    XDestroyImage(ximage);
    return image;
}
