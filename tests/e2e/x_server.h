#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct _XDisplay;

// A file in Xauthority's format holding the cookie for every display, for XAUTHORITY or -auth.
// The caller removes it.
std::string write_authority_file(const std::vector<unsigned char>& cookie);

// An Xvfb of our own, on whichever display number the server finds free, so that the suite never
// touches a desktop and tests can run side by side. Stopped by its PID when the object goes.
struct XServerOptions {
    int depth = 24;
    // An MIT-MAGIC-COOKIE-1 for the server to demand of every client (-auth); none when empty.
    std::vector<unsigned char> cookie = {};
    // Left to reset whenever its last client leaves, as an X server does unless told -noreset;
    // the test then keeps no connection of its own to it (display() is null).
    bool resets = false;
};

class XServer {
public:
    explicit XServer(const XServerOptions& options = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", as DISPLAY wants it.
    const std::string& name() const { return name_; }
    // The test's own client connection to this server.
    _XDisplay* display() const { return display_; }

    // Ends the server with the signal while its clients are connected, as a crash or a killed
    // session would. The test's own connection is closed first: Xlib ends a client that loses
    // its server.
    void kill_with(int signal);

private:
    void stop();

    pid_t pid_ = -1;
    std::string name_;
    std::string log_path_;
    std::string auth_path_;
    _XDisplay* display_ = nullptr;
};
