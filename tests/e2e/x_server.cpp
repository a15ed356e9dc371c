#include "x_server.h"

#include "process.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace {

constexpr auto start_bound = std::chrono::seconds(10);

// Reads the display number that Xvfb writes to -displayfd once it accepts connections.
std::string read_display_number(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + start_bound;
    std::string number;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) {
            break;
        }
        char c = 0;
        if (read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
    return {};
}

}  // namespace

XServer::XServer(int depth) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    char log_template[] = "/tmp/polypulse-e2e-xvfb-XXXXXX";
    const int log_fd = mkstemp(log_template);
    if (log_fd >= 0) {
        close(log_fd);
        log_path_ = log_template;
    }

    SpawnRequest request;
    request.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x" + std::to_string(depth),
                    "-nolisten", "tcp"};
    request.inherit_environment = true;
    request.dup_to_3 = fds[1];
    request.stdout_path = "/dev/null";
    request.stderr_path = log_path_.empty() ? "/dev/null" : log_path_;
    pid_ = spawn(request);
    close(fds[1]);

    const std::string number = pid_ > 0 ? read_display_number(fds[0]) : std::string();
    close(fds[0]);
    if (number.empty()) {
        const std::string log = log_path_.empty() ? std::string() : read_file(log_path_);
        stop();
        throw std::runtime_error("Xvfb did not start within 10 s:\n" + log);
    }
    name_ = ":" + number;

    display_ = XOpenDisplay(name_.c_str());
    if (display_ == nullptr) {
        stop();
        throw std::runtime_error("cannot connect to our own Xvfb at " + name_);
    }
}

XServer::~XServer() { stop(); }

void XServer::stop() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (pid_ > 0) {
        end_child(pid_, std::chrono::seconds(5));
        pid_ = -1;
    }
    if (!log_path_.empty()) {
        unlink(log_path_.c_str());
    }
}
