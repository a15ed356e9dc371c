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

namespace {

// How long a server may take to answer a connection's set-up: one that neither answers nor hangs
// up in that time is not resetting, and no client would get further with it.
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

// What became of the twelve bytes that begin a connection, sent to the local display's socket.
struct SetUpProbe {
    bool hung_up = false;  // the server took the connection and closed it without a word
    int answered = -1;     // the connection, when the server answered it
};

// Xlib cannot say why a connection failed: a server that hangs up fails it the same way as no
// server at all. So this sends the set-up itself, with no authorisation: any answer, a refusal
// included, means the server is up; a closed connection (recv() finding its end), that it is
// resetting.
SetUpProbe probe_set_up(const char* number) {
    SetUpProbe probe;
    const int fd = connect_locally(number);
    if (fd < 0) {
        return probe;
    }
    // Most significant byte first ('B'), protocol 11.0, no authorisation name or data.
    const unsigned char set_up[12] = {'B', 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0};
    if (send(fd, set_up, sizeof set_up, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof set_up)) {
        probe.hung_up = true;
    } else {
        pollfd answer{fd, POLLIN, 0};
        if (poll(&answer, 1, set_up_answer_ms) == 1) {
            unsigned char first = 0;
            if (recv(fd, &first, 1, 0) == 1) {
                probe.answered = fd;
                return probe;
            }
            probe.hung_up = true;
        }
    }
    close(fd);
    return probe;
}

Display* open_quietly(const char* name) {
    const QuietStandardError quiet;
    return XOpenDisplay(name);
}

}  // namespace

const char* display_screen(const char* name) {
    const char* const colon = std::strrchr(name, ':');
    const char* const dot = colon == nullptr ? nullptr : std::strchr(colon, '.');
    return dot == nullptr ? "" : dot + 1;
}

DisplayCheck::~DisplayCheck() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
    if (answered_ >= 0) {
        close(answered_);
    }
}

DisplayState DisplayCheck::look() {
    const char* const name = std::getenv("DISPLAY");
    if (name == nullptr) {
        return DisplayState::unset;
    }
    if (name[0] == '\0') {
        return DisplayState::empty;
    }
    const char* const screen = display_screen(name);
    if (display_ == nullptr) {
        // A server on this machine is asked first: a connection it hangs up on is told apart,
        // and one it answers is held, so that it cannot reset before Xlib's connects.
        const DisplayName parts(name);
        if (parts.local() && answered_ < 0) {
            const SetUpProbe probe = probe_set_up(parts.number);
            if (probe.hung_up) {
                return DisplayState::hangs_up;
            }
            if (probe.answered < 0) {
                return DisplayState::unreachable;
            }
            answered_ = probe.answered;
        }
        // Without its screen number, so that a missing screen is told by the count of screens
        // (Xlib takes screen 0 then) rather than by a connection that fails.
        char whole[512];
        const int before_screen =
            screen[0] == '\0' ? static_cast<int>(std::strlen(name))
                              : static_cast<int>(screen - 1 - name);
        std::snprintf(whole, sizeof whole, "%.*s", before_screen, name);
        display_ = open_quietly(whole);
        if (display_ == nullptr) {
            return DisplayState::unreachable;
        }
    }
    if (screen[0] != '\0' && std::atoi(screen) >= ScreenCount(display_)) {
        return DisplayState::lacks_screen;
    }
    return DisplayState::accepts;
}
