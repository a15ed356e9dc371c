#include "hanging_up_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

std::string socket_file(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

// The abstract socket Xlib tries before the socket file: the file's path after a '\0'.
int listen_abstract(int number) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket_file(number);
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// X servers' own lock file: the owner's PID in ten columns. This process's, which is alive, so
// that an Xvfb does not take the lock for a stale one.
bool take_lock(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) {
        return false;
    }
    char pid[16];
    const int size = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
    const bool written = write(fd, pid, static_cast<std::size_t>(size)) == size;
    close(fd);
    return written;
}

}  // namespace

HangingUpDisplay::HangingUpDisplay(int hang_ups, const std::string& then,
                                   std::chrono::milliseconds after) {
    if (pipe2(stop_, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    // Below the numbers that Session's display without a server takes, far above those Xvfb's
    // -displayfd hands out while the tests run.
    for (int number = 899; number > 800 && listener_ < 0; --number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const std::string file = socket_file(number);
        if (access(file.c_str(), F_OK) == 0 || !take_lock(lock)) {
            continue;
        }
        const int listener = listen_abstract(number);
        const bool linked = listener >= 0 &&
            (then.empty() ||
             symlink(socket_file(std::stoi(then.substr(1))).c_str(), file.c_str()) == 0);
        if (!linked) {
            if (listener >= 0) {
                close(listener);
            }
            unlink(lock.c_str());
            continue;
        }
        listener_ = listener;
        lock_path_ = lock;
        link_path_ = then.empty() ? "" : file;
        name_ = ":" + std::to_string(number);
    }
    if (listener_ < 0) {
        close(stop_[0]);
        close(stop_[1]);
        throw std::runtime_error("no unused display number to hang up on");
    }
    thread_ = std::thread(&HangingUpDisplay::serve, this, hang_ups, after);
}

HangingUpDisplay::~HangingUpDisplay() {
    if (thread_.joinable()) {
        [[maybe_unused]] const ssize_t written = write(stop_[1], "", 1);
        thread_.join();
    }
    for (const int fd : {listener_, stop_[0], stop_[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (!link_path_.empty()) {
        unlink(link_path_.c_str());
    }
    unlink(lock_path_.c_str());
}

std::chrono::milliseconds HangingUpDisplay::hanging_up_for() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::duration(last_.load() - first_.load()));
}

void HangingUpDisplay::serve(int hang_ups, std::chrono::milliseconds after) {
    while (hang_ups == always || hung_up_.load() < hang_ups) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (waits[1].revents != 0) {
            return;
        }
        if ((waits[0].revents & POLLIN) != 0) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                std::this_thread::sleep_for(after);
                // What the client has sent by now is read, as a server reads a set-up before it
                // decides: the client then finds the connection's end, not a reset one.
                char set_up[64];
                while (recv(client, set_up, sizeof set_up, MSG_DONTWAIT) > 0) {
                }
                close(client);
                const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
                if (hung_up_.load() == 0) {
                    first_.store(now);
                }
                last_.store(now);
                ++hung_up_;
            }
        }
    }
    // Done hanging up: from now on a connection to the abstract socket is refused.
    close(listener_);
    listener_ = -1;
}
