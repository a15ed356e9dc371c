#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// A display whose "server" takes each connection and closes it before answering the connection's
// set-up, as an X server does while it resets after its last client has left.
//
// It listens on the display's abstract socket, where Xlib looks first. After the given number of
// hang-ups it stops listening, and Xlib then goes on to the display's socket file: made a link to
// another server's, that reaches the other server, as a client reaches a server that has finished
// resetting. Without one, every connection is hung up on (or finds nothing once it stops).
//
// It takes a display number nothing else uses and holds that number's lock file, so that no Xvfb
// started meanwhile takes it; the lock, the link and the listener go with the object.
class HangingUpDisplay {
public:
    static constexpr int always = -1;

    // `hang_ups` connections hung up on, or `always`; `then` is a server's name (":N") to link the
    // display's socket file to, or empty. Each connection is closed `after` it is taken, once
    // what the client sent by then has been read.
    HangingUpDisplay(int hang_ups, const std::string& then,
                     std::chrono::milliseconds after = std::chrono::milliseconds(0));
    ~HangingUpDisplay();
    HangingUpDisplay(const HangingUpDisplay&) = delete;
    HangingUpDisplay& operator=(const HangingUpDisplay&) = delete;

    // ":N", as DISPLAY wants it.
    const std::string& name() const { return name_; }

    // How many connections it has hung up on so far.
    int hung_up() const { return hung_up_.load(); }

    // The time from the first hang-up to the last so far.
    std::chrono::milliseconds hanging_up_for() const;

private:
    void serve(int hang_ups, std::chrono::milliseconds after);

    std::string name_;
    std::string lock_path_;
    std::string link_path_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};  // written to when the object goes: the thread's cue to end
    std::atomic<int> hung_up_{0};
    std::atomic<std::chrono::steady_clock::rep> first_{0};
    std::atomic<std::chrono::steady_clock::rep> last_{0};
    std::thread thread_;
};
