#include "app/display_check.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Nothing here allocates but Xlib: it runs on the way to a failure message, where memory may be
// what ran out.

namespace {

// How long a server may take to answer a connection's set-up before it counts as answering: one
// that neither answers nor hangs up is not resetting.
constexpr int set_up_answer_ms = 2000;

// Standard error sent to /dev/null for as long as the object lives.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~QuietStandardError() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

// The number of screens of the display, or -1 when it cannot be opened.
int screens_of(const char* name) {
    const QuietStandardError quiet;
    Display* const display = XOpenDisplay(name);
    if (display == nullptr) {
        return -1;
    }
    const int screens = ScreenCount(display);
    XCloseDisplay(display);
    return screens;
}

// The display's name and number, the parts of "host:number.screen".
struct DisplayName {
    char host[256] = "";
    char number[16] = "";

    explicit DisplayName(const char* name) {
        const char* const colon = std::strrchr(name, ':');
        if (colon == nullptr || static_cast<std::size_t>(colon - name) >= sizeof host) {
            return;
        }
        std::memcpy(host, name, static_cast<std::size_t>(colon - name));
        host[colon - name] = '\0';
        std::size_t size = 0;
        for (const char* digit = colon + 1; *digit >= '0' && *digit <= '9'; ++digit) {
            if (size + 1 < sizeof number) {
                number[size++] = *digit;
            }
        }
        number[size] = '\0';
    }

    // A display on this machine, reached through its socket in /tmp/.X11-unix.
    bool local() const {
        return number[0] != '\0' && (host[0] == '\0' || std::strcmp(host, "unix") == 0);
    }
};

// A connection to the local display's socket where Xlib makes it: the abstract name first (the
// file's path after a '\0'), then the file. -1 when neither takes it.
int connect_locally(const char* number) {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/.X11-unix/X%s", number);
    const std::size_t path_size = std::strlen(path);
    for (const bool abstract : {true, false}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path, path_size);
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path_size);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            return fd;
        }
        close(fd);
    }
    return -1;
}

// Whether the local display's server takes a connection and then closes it without answering its
// set-up. Xlib cannot say: it fails the same way as for no server at all. So this sends the
// set-up itself, the first twelve bytes of the X protocol with no authorisation: any answer, a
// refusal included, means the server is up.
bool hangs_up_during_set_up(const char* number) {
    const int fd = connect_locally(number);
    if (fd < 0) {
        return false;
    }
    // Most significant byte first ('B'), protocol 11.0, no authorisation name or data.
    const unsigned char set_up[12] = {'B', 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0};
    const ssize_t sent = send(fd, set_up, sizeof set_up, MSG_NOSIGNAL);
    bool hung_up = sent != static_cast<ssize_t>(sizeof set_up);
    if (!hung_up) {
        pollfd answer{fd, POLLIN, 0};
        if (poll(&answer, 1, set_up_answer_ms) == 1) {
            unsigned char first = 0;
            hung_up = recv(fd, &first, 1, 0) <= 0;
        }
    }
    close(fd);
    return hung_up;
}

}  // namespace

const char* display_screen(const char* name) {
    const char* const colon = std::strrchr(name, ':');
    const char* const dot = colon == nullptr ? nullptr : std::strchr(colon, '.');
    return dot == nullptr ? "" : dot + 1;
}

DisplayState check_display() {
    const char* const name = std::getenv("DISPLAY");
    if (name == nullptr) {
        return DisplayState::unset;
    }
    if (name[0] == '\0') {
        return DisplayState::empty;
    }
    if (screens_of(name) >= 0) {
        return DisplayState::accepts;
    }
    // The display without its screen number: Xlib takes screen 0 then.
    const char* const screen = display_screen(name);
    if (screen[0] != '\0') {
        char whole[512];
        std::snprintf(whole, sizeof whole, "%.*s", static_cast<int>(screen - 1 - name), name);
        const int screens = screens_of(whole);
        if (screens >= 0 && std::atoi(screen) >= screens) {
            return DisplayState::lacks_screen;
        }
    }
    const DisplayName parts(name);
    if (parts.local() && hangs_up_during_set_up(parts.number)) {
        return DisplayState::hangs_up;
    }
    return DisplayState::unreachable;
}
