#include "session.h"

#include "faults.h"
#include "input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#ifndef POLYPULSE_BINARY
#error "POLYPULSE_BINARY must name the program under test"
#endif
#ifndef FAULT_LIBRARY
#error "FAULT_LIBRARY must name the library preloaded to count the program's draws"
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::string make_work_dir() {
    char name[] = "/tmp/polypulse-e2e-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return name;
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A display with no server: neither the socket nor the lock file of a running one. Xvfb's
// -displayfd takes the lowest free number, so numbers this high stay unused while tests run.
std::string display_without_server() {
    for (int n = 999; n > 900; --n) {
        const std::string number = std::to_string(n);
        if (!exists("/tmp/.X11-unix/X" + number) && !exists("/tmp/.X" + number + "-lock")) {
            return ":" + number;
        }
    }
    throw std::runtime_error("no unused display number");
}

// A file of one `long`, zero, for the fault library to keep its count of frames in, mapped to
// read it.
long* map_frame_counter(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, sizeof(long)) != 0) {
        throw std::runtime_error("cannot make " + path);
    }
    void* const mapped = mmap(nullptr, sizeof(long), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) {
        throw std::runtime_error("cannot map " + path);
    }
    return static_cast<long*>(mapped);
}

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// How far to look for the frame on screen t after the start. Every frame rests 10 ms, so the
// program can show no later frame than t / 10 ms + 1 (which the tests check). The search goes ten
// times as far, so that the frame of a program that skips its rest is still found and reported
// as too fast, not as no frame at all: a frame of a whole-window blit and a full-screen gradient
// takes more than a millisecond.
long frames_to_search(milliseconds t) { return static_cast<long>(t / milliseconds(1)) + 10; }

}  // namespace

Session::Session(const XServerOptions& server)
    : work_dir_(make_work_dir()), server_(server) {}

Session::~Session() {
    program_.reset();
    if (frames_ != nullptr) {
        munmap(frames_, sizeof(long));
    }
    std::error_code ignored;
    std::filesystem::remove_all(work_dir_, ignored);
}

void Session::launch(const Launch& how) {
    std::vector<std::string> environment = {
        // The library reads ~/.allegrorc; a developer's own must not change the run.
        "HOME=" + work_dir_,
        "PATH=" + how.path,
        // For the sanitizer build's program (other builds ignore them). The fault cases
        // preload a library ahead of the ASan runtime, which ASan would otherwise refuse.
        "ASAN_OPTIONS=verify_asan_link_order=0",
        "UBSAN_OPTIONS=print_stacktrace=1",
    };
    if (how.display == Display::own) {
        // Set up before the program starts: it takes a server of its own and some time, which
        // must not count towards the program's start-up.
        prepare_renderer();
        environment.push_back("DISPLAY=" + server_.name());
    } else if (how.display == Display::without_server) {
        environment.push_back("DISPLAY=" + display_without_server());
    }
    if (how.count_draws) {
        frames_ = map_frame_counter(work_dir_ + "/frames");
        environment.insert(environment.end(),
                           {"LD_PRELOAD=" FAULT_LIBRARY,
                            std::string(draw_log_variable) + "=" + draw_log(),
                            std::string(frame_counter_variable) + "=" + work_dir_ + "/frames"});
    }
    environment.insert(environment.end(), how.extra_environment.begin(),
                       how.extra_environment.end());
    std::vector<std::string> command = how.through;
    command.push_back(POLYPULSE_BINARY);
    program_.emplace(command, environment, work_dir_);
}

long Session::frames_drawn() const {
    if (frames_ == nullptr) {
        throw std::logic_error("the program's draws are not counted");
    }
    return std::atomic_ref<long>(*frames_).load(std::memory_order_acquire);
}

void Session::wait_for_frames(long frames, milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (frames_drawn() < frames) {
        throw_if_ended("frame " + std::to_string(frames));
        if (Clock::now() > deadline) {
            throw std::runtime_error("frame " + std::to_string(frames) + " not drawn within " +
                                     std::to_string(bound.count()) + " ms (at frame " +
                                     std::to_string(frames_drawn()) + ")");
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
}

void Session::throw_if_ended(const std::string& while_waiting_for) {
    if (const auto status = program_->wait_for_exit(milliseconds(0))) {
        throw std::runtime_error("the program ended (" + status->describe() +
                                 ") while waiting for " + while_waiting_for +
                                 "; its standard error:\n" + program_->standard_error());
    }
}

WindowInfo Session::wait_for_window(milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
        throw_if_ended("its window");
        const std::vector<WindowInfo> windows = viewable_top_level_windows(server_.display());
        if (windows.size() == 1) {
            window_ = windows.front().id;
            return windows.front();
        }
        if (windows.size() > 1) {
            throw std::runtime_error("the program mapped more than one top-level window");
        }
        if (Clock::now() > deadline) {
            throw std::runtime_error("no window within " + std::to_string(bound.count()) + " ms");
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
}

Session::FirstFrame Session::wait_for_first_frame(milliseconds bound) {
    const auto deadline = program_->started() + bound;
    while (Clock::now() < deadline) {
        throw_if_ended("a frame");
        if (window_ == 0) {
            const std::vector<WindowInfo> windows = viewable_top_level_windows(server_.display());
            window_ = windows.size() == 1 ? windows.front().id : 0;
        }
        if (window_ != 0) {
            const auto column = grab(server_.display(), window_, 0, 0, 1, 480);
            const milliseconds seen_after = since(program_->started());
            const auto k = column ? frame_of_first_column(*column, frames_to_search(seen_after))
                                  : std::nullopt;
            if (k) {
                return {seen_after, *k};
            }
        }
        std::this_thread::sleep_for(milliseconds(2));
    }
    throw std::runtime_error("no frame on screen within " + std::to_string(bound.count()) +
                             " ms of the start");
}

std::optional<Image> Session::grab_window() {
    if (window_ == 0) {
        wait_for_window(hang_bound);
    }
    return grab(server_.display(), window_, 0, 0, 640, 480);
}

std::optional<Image> Session::steady_grab() {
    // Requests the program sent before it stopped may still be on their way through the server.
    std::optional<Image> shown = grab_window();
    for (int settle = 0; settle < 10 && shown; ++settle) {
        std::this_thread::sleep_for(milliseconds(15));
        std::optional<Image> again = grab_window();
        if (again && again->pixels == shown->pixels) {
            return again;
        }
        shown = std::move(again);
    }
    return std::nullopt;
}

std::optional<Session::FrozenFrame> Session::freeze_on_frame(
    int tries, const std::function<bool(const FrameMatch&)>& wanted) {
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) {
            // Later, at a varying point of the frame.
            program_->thaw();
            std::this_thread::sleep_for(milliseconds(20 + 37 * attempt % 150));
        }
        throw_if_ended("a frame to freeze on");
        program_->freeze();
        const milliseconds after = since(program_->started());
        const std::optional<Image> shown = steady_grab();
        if (!shown) {
            last_mismatch_ = "the window kept changing for 150 ms after the program stopped";
            continue;
        }
        std::string why;
        if (const auto match = matching_frame(*shown, frames_to_search(after), &why)) {
            if (!wanted || wanted(*match)) {
                return FrozenFrame{*match, after};
            }
            last_mismatch_ = "frame " + std::to_string(match->k) + " was not the one wanted";
            continue;
        }
        // The server may have copied the window from the program's shared image while the
        // program was writing the next frame into it; the copy then stays as it is.
        if (const auto torn = torn_frame(*shown, frames_to_search(after))) {
            last_mismatch_ = "the window was torn between frames " + std::to_string(*torn) +
                             " and " + std::to_string(*torn + 1);
            continue;
        }
        last_mismatch_ = "the stopped program's window, steady, shows no frame: " + why;
        break;
    }
    program_->thaw();
    return std::nullopt;
}

long Session::hold_escape_until_exit(milliseconds bound) {
    if (window_ != 0) {
        focus(server_.display(), window_);
    }
    // Returns once the server has taken the press. Frames blitted before the count is read are
    // not counted against the program, however long the test itself takes to read it.
    press_key(server_.display(), "Escape");
    const long at_press = frames_ != nullptr ? frames_drawn() : -1;
    program_->wait_for_exit(bound);
    release_key(server_.display(), "Escape");
    return frames_ != nullptr ? frames_drawn() - at_press : -1;
}
