#include "x_server.h"

#include "process.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace {

// Reads the display number that Xvfb writes to -displayfd once it accepts connections.
std::string read_display_number(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + hang_bound;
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

// One entry that matches every display: the server loads all the entries of its -auth file
// whatever their display, and a client takes an entry of family "wild" for any server.
std::string write_authority_file(const std::vector<unsigned char>& cookie) {
    char path[] = "/tmp/polypulse-e2e-auth-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    close(fd);
    std::string record;
    const auto counted = [&record](const std::string& bytes) {
        record += static_cast<char>(bytes.size() >> 8);
        record += static_cast<char>(bytes.size() & 0xff);
        record += bytes;
    };
    record += "\xff\xff";  // FamilyWild
    counted("");            // address
    counted("");            // display number
    counted("MIT-MAGIC-COOKIE-1");
    counted(std::string(cookie.begin(), cookie.end()));
    std::ofstream(path, std::ios::binary) << record;
    return path;
}

XServer::XServer(const XServerOptions& options) {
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
    // -noreset: left to itself, the server resets when its last client leaves and hangs up on a
    // client that connects meanwhile, such as a program started as the one before it ended.
    request.argv = {"Xvfb", "-displayfd", "3", "-screen", "0",
                    "1024x768x" + std::to_string(options.depth), "-nolisten", "tcp"};
    if (!options.resets) {
        request.argv.insert(request.argv.begin() + 3, "-noreset");
    }
    if (!options.cookie.empty()) {
        auth_path_ = write_authority_file(options.cookie);
        request.argv.insert(request.argv.end(), {"-auth", auth_path_});
    }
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
        throw std::runtime_error("Xvfb did not start within " +
                                 std::to_string(hang_bound.count()) + " ms:\n" + log);
    }
    name_ = ":" + number;

    static const char cookie_name[] = "MIT-MAGIC-COOKIE-1";
    if (!options.cookie.empty()) {
        XSetAuthorization(const_cast<char*>(cookie_name), sizeof cookie_name - 1,
                          reinterpret_cast<char*>(const_cast<unsigned char*>(options.cookie.data())),
                          static_cast<int>(options.cookie.size()));
    }
    display_ = XOpenDisplay(name_.c_str());
    if (!options.cookie.empty()) {
        XSetAuthorization(nullptr, 0, nullptr, 0);  // back to XAUTHORITY for later connections
    }
    if (display_ == nullptr) {
        stop();
        throw std::runtime_error("cannot connect to our own Xvfb at " + name_);
    }
    if (options.resets) {
        // The server's last client leaves: it resets now, as it will after every client.
        XCloseDisplay(display_);
        display_ = nullptr;
    }
}

XServer::~XServer() { stop(); }

void XServer::kill_with(int signal) {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (pid_ > 0) {
        kill(pid_, signal);
        if (!wait_for_exit(pid_, std::chrono::seconds(5))) {
            end_child(pid_, std::chrono::seconds(1));
        }
        pid_ = -1;
    }
}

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
    if (!auth_path_.empty()) {
        unlink(auth_path_.c_str());
    }
}
