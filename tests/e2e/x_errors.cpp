/*
 * Keeps the latest X error code in one process-wide variable, which every trap shares and resets.
 */
#include "x_errors.h"

#include <atomic>

namespace {

std::atomic<int> last_error{0};

int record(Display*, XErrorEvent* event) {
    last_error = event->error_code;
    return 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    last_error = 0;
    previous_ = XSetErrorHandler(record);
}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

bool XErrorTrap::caught_error() {
    // Errors arrive asynchronously; without this round trip, a failed request could go unseen.
    XSync(display_, False);
    return last_error != 0;
}
