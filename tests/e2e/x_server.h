#pragma once

#include <sys/types.h>

#include <string>

struct _XDisplay;

// An Xvfb of our own at the given depth (24-bit unless asked), on whichever display number the
// server finds free, so that the suite never touches a desktop and tests can run side by side.
// Stopped by its PID when the object goes.
class XServer {
public:
    explicit XServer(int depth = 24);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", as DISPLAY wants it.
    const std::string& name() const { return name_; }
    // The test's own client connection to this server.
    _XDisplay* display() const { return display_; }

private:
    void stop();

    pid_t pid_ = -1;
    std::string name_;
    std::string log_path_;
    _XDisplay* display_ = nullptr;
};
