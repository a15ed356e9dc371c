// What the start-up leaves in charge of the X connection: its protocol errors and its loss. In a
// run only the window's destruction and the server's end can be brought about from outside, and
// the server reports the first as BadDrawable, so the rest are met here: real requests that the
// server refuses, and a connection that stops hearing from it, each in a process of its own,
// which the handler must end with one line and status 255. Every allocation is refused first: the
// handlers run when memory may be what ran out, and in the library's threads, where an exception
// would abort the process instead.
#include "refused_allocations.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// After GoogleTest: Xlib's macros (None, Bool, Status...) would break its headers.
#include <X11/Xlib.h>

namespace {

// An id that this connection has reserved but never used: no window, pixmap or anything else.
XID unused_id(Display* display) { return XAllocID(display); }

void destroy_a_missing_window(Display* display) { XDestroyWindow(display, unused_id(display)); }

void draw_on_a_missing_drawable(Display* display) {
    XFillRectangle(display, unused_id(display), DefaultGC(display, DefaultScreen(display)), 0, 0,
                   1, 1);
}

void make_an_empty_pixmap(Display* display) {
    XCreatePixmap(display, DefaultRootWindow(display), 0, 0,
                  static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))));
}

void free_a_missing_pixmap(Display* display) { XFreePixmap(display, unused_id(display)); }

struct RefusedRequest {
    const char* name;
    void (*send)(Display*);
    int error_code;
    bool names_the_window;
};
void PrintTo(const RefusedRequest& request, std::ostream* out) { *out << request.name; }

// The line the handler must write: a missing window or drawable can only be the program's own
// window, destroyed by someone else; anything else is a request the server refused.
std::string expected_line(Display* display, const RefusedRequest& request) {
    char text[256] = "";
    XGetErrorText(display, request.error_code, text, sizeof text);
    const std::string server = std::string("the X display ") + DisplayString(display);
    if (request.names_the_window) {
        return "The window was destroyed (" + server + " reports " + text + ")\n";
    }
    return "Cannot go on: " + server + " refused a request (" + text + ")\n";
}

class XConnectionTest : public testing::Test {
protected:
    void SetUp() override {
        // The process runs the library's threads: a forked child could inherit a lock held by one
        // of them, so each error is met in a fresh run of this binary instead.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no X display to send requests to";
    }

    void TearDown() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    Display* display_ = nullptr;
};

class ProtocolError : public XConnectionTest,
                      public testing::WithParamInterface<RefusedRequest> {};

TEST_P(ProtocolError, EndsTheProcessWithOneLineAndStatus255) {
    const RefusedRequest& request = GetParam();
    EXPECT_EXIT(
        {
            refuse_allocations();
            request.send(display_);
            XSync(display_, False);
            // Xlib's default handler would have ended the process with exit(1) already; any
            // handler that returns lets the process go on to here.
            std::exit(0);
        },
        testing::ExitedWithCode(255), testing::Eq(expected_line(display_, request)));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, ProtocolError,
    testing::Values(RefusedRequest{"BadWindow", destroy_a_missing_window, BadWindow, true},
                    RefusedRequest{"BadDrawable", draw_on_a_missing_drawable, BadDrawable, true},
                    RefusedRequest{"BadValue", make_an_empty_pixmap, BadValue, false},
                    RefusedRequest{"BadPixmap", free_a_missing_pixmap, BadPixmap, false}),
    [](const auto& p) { return std::string(p.param.name); });

// The server's replies stop reaching the connection, which Xlib then gives up on, with errno as
// the failing step left it: Xlib sets ENOMEM when it could not allocate, and then the server is
// not to blame.
TEST_F(XConnectionTest, ALostConnectionEndsTheProcessWithOneLineAndStatus255) {
    const std::string display = DisplayString(display_);
    const struct {
        const char* name;
        int error;
        std::string line;
    } cases[] = {
        {"the server gone", 0, "Lost the connection to the X display " + display + "\n"},
        {"Xlib out of memory", ENOMEM,
         "Cannot go on: out of memory for the connection to the X display " + display + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                shutdown(ConnectionNumber(display_), SHUT_RD);
                refuse_allocations();
                errno = c.error;
                XSync(display_, False);
                std::exit(0);
            },
            testing::ExitedWithCode(255), testing::Eq(c.line));
    }
}

}  // namespace
