#pragma once

#include "frames.h"
#include "program.h"
#include "screen.h"
#include "x_server.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using std::chrono::milliseconds;

// A work directory and an X server of their own for one run of the program, and the program
// itself once launched. Everything is stopped, by PID, when the session goes, program first.
class Session {
public:
    enum class Display { own, unset, without_server };

    struct Launch {
        Display display = Display::own;
        std::string path = "/usr/local/bin:/usr/bin:/bin";
        std::vector<std::string> extra_environment;
        // Runs the program through this command (e.g. a shell that sets up its signals first);
        // the program's path is its last argument.
        std::vector<std::string> through;
        // Preloads the fault library to count the frames the program blits from its back buffer
        // (live: frames_drawn()) and the library's `line` calls on it (in draw_log() once the
        // program has shut down): see faults.h.
        bool count_draws = false;
    };

    explicit Session(const XServerOptions& server = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void launch(const Launch& how);
    void launch() { launch(Launch{}); }

    Program& program() { return *program_; }
    XServer& server() { return server_; }
    const std::string& work_dir() const { return work_dir_; }

    // With the draws counted: where the counts are written when the program shuts down, and the
    // frames it has blitted so far (throws unless counted).
    std::string draw_log() const { return work_dir_ + "/draws"; }
    long frames_drawn() const;

    // Waits, within the bound, until the program has blitted the given number of frames; throws
    // if it ends first or the bound passes. The draws must be counted.
    void wait_for_frames(long frames, milliseconds bound);

    // The program's window, once it is mapped; throws if none appears within the bound.
    WindowInfo wait_for_window(milliseconds bound);

    // The first frame seen on screen (polled every few milliseconds, so usually the very first
    // one), and the time from starting the program to it; throws past the bound.
    struct FirstFrame {
        milliseconds after;
        long k;
    };
    FirstFrame wait_for_first_frame(milliseconds bound);

    // The program's whole window as the server shows it.
    std::optional<Image> grab_window();

    // A frame on screen with the program frozen, and the time from starting the program to the
    // freeze: no less than the time the program had to reach that frame.
    struct FrozenFrame {
        FrameMatch frame;
        milliseconds after;
    };

    // Freezes the program (SIGSTOP) with a whole frame on screen that `wanted` accepts, and
    // leaves it frozen. It thaws the program and tries again a little later only when the grab
    // says nothing against the program: the window still changed while the program was stopped,
    // it shows two successive frames torn apart, or its frame is not the one wanted. A steady
    // grab that matches no frame is the program's fault: nullopt at once. Nullopt too after the
    // given number of tries. Either way the program is then running, and last_mismatch() says why.
    std::optional<FrozenFrame> freeze_on_frame(
        int tries, const std::function<bool(const FrameMatch&)>& wanted = nullptr);

    // Why freeze_on_frame last gave up on a grab.
    const std::string& last_mismatch() const { return last_mismatch_; }

    // Holds Esc until the program ends or the bound passes, then lets go of it. With the draws
    // counted, returns the frames the program blitted after the press had reached the X server
    // (the program's own measure of how soon it took the key, whatever the machine's load);
    // otherwise -1.
    long hold_escape_until_exit(milliseconds bound);

private:
    // Two grabs in a row that agree, of a window whose program is stopped; nullopt if the
    // window still changes after a bounded wait.
    std::optional<Image> steady_grab();

    // Stops a wait as soon as the program has ended, saying how and what it wrote.
    void throw_if_ended(const std::string& while_waiting_for);

    std::string work_dir_;
    long* frames_ = nullptr;  // the fault library's count of frames, mapped, when counted
    XServer server_;
    std::optional<Program> program_;
    unsigned long window_ = 0;
    std::string last_mismatch_;
};
