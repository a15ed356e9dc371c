// The built program, run as a user runs it: its own process in its own X server, driven only
// through the keyboard and the window manager's requests, judged by the window's pixels, its
// exit status and what it writes.
#include "faults.h"
#include "input.h"
#include "session.h"

#include "program_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The suite's measurements, shown in its output and kept in GoogleTest's XML report.
void report(const std::string& what, long value, const std::string& unit) {
    std::cout << "[ measured ] " << what << ": " << value << " " << unit << std::endl;
    testing::Test::RecordProperty(what, std::to_string(value));
}

// Every frame ends with a 10 ms rest, so t after the start no frame later than t / 10 ms + 1
// can be on screen (the first frame has no rest before it). A program that skips or shortens its
// rest shows later ones. `after` is measured once the frame is on screen, from just before the
// program's process was started, so it never falls short of the program's own time.
constexpr auto rest_per_frame = 10ms;

void expect_no_faster_than_its_rests(const std::string& which, long k, milliseconds after) {
    EXPECT_LE(k, after / rest_per_frame + 1)
        << which << " frame " << k << " was on screen " << after.count()
        << " ms after the start: more frames than a 10 ms rest each allows";
}

// Esc is looked at once a frame, at the frame's top, and a run whose top finds it held ends before
// another frame. Once the X server has taken the press, the program still blits the frame it is
// drawing, and those it draws before the library's input thread has the key from the server (it
// polls the connection between its own sleeps); never more than 1 here, idle or with both cores
// kept busy beside the suite, in either build. Counted in the run's own frames, the bound holds
// however slowly a loaded machine or a sanitizer build makes them; an Esc that is taken ten frames
// late goes past it. The process must then end, within a bound that only a hang exceeds, with
// status 0 and not a word.
constexpr long frames_after_escape = 4;

void expect_escape_ends_the_run(Session& session) {
    const long frames = session.hold_escape_until_exit(hang_bound);
    const auto status = session.program().wait_for_exit(0ms);
    ASSERT_TRUE(status) << "still running " << hang_bound.count() << " ms after Esc was pressed, "
                        << frames << " frames later";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    report("frames blitted after Esc was pressed", frames, "");
    EXPECT_LE(frames, frames_after_escape);
    EXPECT_EQ(session.program().standard_output(), "");
    EXPECT_EQ(session.program().standard_error(), "");
}

// A launch with the draws counted (Session::Launch::count_draws), as every run that Esc ends has.
Session::Launch counting_draws() {
    Session::Launch how;
    how.count_draws = true;
    return how;
}

// 1 and 8. Start and stop, and the start-up time: from starting the process to the first frame
// on screen, reported rather than judged (only a hang-sized bound applies).
TEST(ProgramRun, OpensItsWindowShowsFramesAndHoldingEscEndsItWithStatusZero) {
    Session session;
    session.launch(counting_draws());
    const WindowInfo window = session.wait_for_window(hang_bound);
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    const Session::FirstFrame first = session.wait_for_first_frame(hang_bound);
    report("start-up to first frame", static_cast<long>(first.after.count()), "ms");
    expect_no_faster_than_its_rests("the first", first.k, first.after);

    expect_escape_ends_the_run(session);
}

// The value of a key in the main group of a desktop entry; empty when it has none.
std::string desktop_entry_value(const std::string& path, const std::string& key) {
    std::ifstream entry(path);
    std::string line;
    std::string group;
    while (std::getline(entry, line)) {
        if (line.starts_with("[")) {
            group = line;
        } else if (group == "[Desktop Entry]" && line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

// A desktop ties a window to the menu entry that started it (its taskbar button, its icon) by
// the entry's StartupWMClass, which must be the class the window really has, or else by the
// window's instance name against the entry's own name. Both are the program's, not the library's,
// which every program on the library would share.
TEST(ProgramRun, ItsWindowHasTheClassThatItsDesktopEntryNames) {
    const std::string named = desktop_entry_value(DESKTOP_ENTRY, "StartupWMClass");
    ASSERT_NE(named, "") << DESKTOP_ENTRY << " names no StartupWMClass";
    Session session;
    session.launch(counting_draws());
    const WindowInfo window = session.wait_for_window(hang_bound);
    session.wait_for_first_frame(hang_bound);
    const auto found = window_class(session.server().display(), window.id);
    ASSERT_TRUE(found) << "the window has no WM_CLASS";
    EXPECT_EQ(found->class_name, named);
    EXPECT_EQ(found->name, "polypulse");

    expect_escape_ends_the_run(session);
}

// 2. What is on screen is a real frame, at the common 24 bits per pixel and at 16.
//
// The window is compared, pixel for pixel, with frame k drawn by the test: the scene after k
// updates of both objects, the gradient drawn and then the chords. An equal picture is possible
// only if the program draws in that order (the gradient covers every pixel, so chords drawn
// first would vanish), advances each object exactly once a frame (a missing or doubled update
// of one object pairs a gradient and a figure of different frames, which no k reproduces), and
// blits the whole buffer to the window's origin (a shifted, partial or scaled blit leaves pixels
// of no frame). The first frame on screen must already be advanced (k >= 1): an object drawn
// before its update would show the scene as constructed, frame 0, first. Late in the run the
// figure reaches past the window's edges, so the clipped chords are checked too. At 16 bits the
// levels are packed into 5, 6 and 5 bits, so the bands fall elsewhere, and the window's pixels
// are compared as the server stores them.
class ShownFrames : public testing::TestWithParam<int> {};

TEST_P(ShownFrames, AreWholeFramesOfTheSceneEarlyAndOnceTheFigureOutgrowsTheWindow) {
    const int depth = GetParam();
    Session session(XServerOptions{.depth = depth});
    session.launch(counting_draws());
    const WindowInfo window = session.wait_for_window(hang_bound);
    ASSERT_EQ(window.depth, depth) << "the program did not take the server's depth";
    const Session::FirstFrame first = session.wait_for_first_frame(hang_bound);
    EXPECT_GE(first.k, 1) << "the first frame seen is the scene as constructed";

    const auto early = session.freeze_on_frame(20);
    ASSERT_TRUE(early) << session.last_mismatch();
    EXPECT_GE(early->frame.k, 1);
    expect_no_faster_than_its_rests("the early", early->frame.k, early->after);
    report("early frame k", early->frame.k, "");
    session.program().thaw();

    // Some way into the stretch where the figure reaches past the window's edges, however slowly
    // the frames come.
    session.wait_for_frames(first_frame_leaving_the_window() + 100, hang_bound);
    const auto later = session.freeze_on_frame(
        40, [](const FrameMatch& frame) { return frame.figure_leaves_screen; });
    ASSERT_TRUE(later) << session.last_mismatch();
    EXPECT_GT(later->frame.k, early->frame.k);
    expect_no_faster_than_its_rests("the later", later->frame.k, later->after);
    report("later frame k", later->frame.k, "");
    report("later frame vertices", later->frame.vertex_count, "");
    report("later frame frozen after", static_cast<long>(later->after.count()), "ms");
    session.program().thaw();

    expect_escape_ends_the_run(session);
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, ShownFrames, testing::Values(24, 16),
                         [](const auto& p) { return std::to_string(p.param) + "Bits"; });

// The figure is drawn with the chord pen, which paints only where the chords land, and not with
// one library `line` per chord, which walks every chord whose bounding box meets the buffer:
// both paint the same pixels, so no frame shows the difference, but a run with the plain draw is
// hundreds of times slower once the figure is large. The program keeps to the fast draw when the
// start-up check finds the pen equal to the running library at the screen's depth, so the case
// runs at 24 bits (a 32-bit buffer) and at 16. The fault library counts, until the program shuts
// down, its frames and the library's `line` calls on its back buffer: frames, and no such call.
class FigureDraw : public testing::TestWithParam<int> {};

// What the fault library counted, once the program has shut down; fails the test if it counted
// nothing.
struct CountedCalls {
    long frames = -1;
    long lines = -1;
};
CountedCalls counted_draws(const Session& session) {
    const std::string text = read_file(session.draw_log());
    CountedCalls counts;
    EXPECT_EQ(std::sscanf(text.c_str(), "%ld frames, %ld lines", &counts.frames, &counts.lines), 2)
        << "no counts from the fault library: \"" << text << "\"";
    return counts;
}

TEST_P(FigureDraw, IsTheChordPenNotTheLibrarysLine) {
    Session session(XServerOptions{.depth = GetParam()});
    session.launch(counting_draws());
    session.wait_for_first_frame(hang_bound);
    expect_escape_ends_the_run(session);

    const CountedCalls counts = counted_draws(session);
    EXPECT_GE(counts.frames, 1);
    EXPECT_EQ(counts.lines, 0) << "the library's line drew on the back buffer in "
                               << counts.frames << " frames";
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, FigureDraw, testing::Values(24, 16),
                         [](const auto& p) { return std::to_string(p.param) + "Bits"; });

// On an 8-bit desktop makecol is a search of the palette, and the gradient asks it for every
// pixel unless it keeps a table of the answers. Frames a second in the first seconds of a run,
// where the gradient is most of a frame's work, at 8 bits beside 24: runs of each in turn, their
// frames counted by the fault library and timed from the window's mapping to the program's exit.
// Reported rather than judged (the draw's own cost is measured in bench/); what is judged is that
// the program runs at 8 bits and ends cleanly.
TEST(ProgramRun, ReportsItsFramesASecondEarlyInARunAt8BitsBesideThoseAt24) {
    constexpr auto run_for = 3s;
    std::vector<double> rates_at_8;
    std::vector<double> rates_at_24;
    for (int depth : {24, 8, 24, 8}) {
        SCOPED_TRACE(testing::Message() << depth << " bits");
        Session session(XServerOptions{.depth = depth});
        session.launch(counting_draws());
        const WindowInfo window = session.wait_for_window(hang_bound);
        ASSERT_EQ(window.depth, depth) << "the program did not take the server's depth";
        const auto mapped = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(run_for);
        expect_escape_ends_the_run(session);
        const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - mapped;

        const long frames = counted_draws(session).frames;
        ASSERT_GE(frames, 1);
        (depth == 8 ? rates_at_8 : rates_at_24).push_back(static_cast<double>(frames) / ran.count());
    }
    const auto mean = [](const std::vector<double>& rates) {
        return std::accumulate(rates.begin(), rates.end(), 0.0) / static_cast<double>(rates.size());
    };
    report("frames a second early in a run at 24 bits", std::lround(mean(rates_at_24)), "");
    report("frames a second early in a run at 8 bits", std::lround(mean(rates_at_8)), "");
    report("frames a second at 8 bits against 24", std::lround(100 * mean(rates_at_8) / mean(rates_at_24)),
           "%");
}

// 3 and 4. What must change nothing: keys other than Esc, and the window manager's request to
// close the window (the program installs no close handler). The program must keep running and
// keep showing frames of the untouched scene, later ones than before, and Esc must still end it.
struct Disregarded {
    const char* name;
    std::function<void(Session&, const WindowInfo&)> act;
};
void PrintTo(const Disregarded& input, std::ostream* out) { *out << input.name; }

void hold_each_key(Session& session, const WindowInfo& window) {
    focus(session.server().display(), window.id);
    // Each is held across several frames, so that a frame loop reading it could not miss it.
    for (const char* key : {"a", "q", "x", "space", "Return", "Left", "Right", "Up", "Down"}) {
        press_key(session.server().display(), key);
        session.wait_for_frames(session.frames_drawn() + 5, hang_bound);
        release_key(session.server().display(), key);
    }
}

void ask_to_close(Session& session, const WindowInfo& window) {
    // Otherwise a window manager would not ask at all, and the case would prove nothing.
    ASSERT_TRUE(accepts_close_requests(session.server().display(), window.id));
    request_close(session.server().display(), window.id);
    session.wait_for_frames(session.frames_drawn() + 20, hang_bound);
}

class DisregardedInput : public testing::TestWithParam<Disregarded> {};

TEST_P(DisregardedInput, KeepsTheProgramRunningAndAnimating) {
    Session session;
    session.launch(counting_draws());
    const WindowInfo window = session.wait_for_window(hang_bound);
    session.wait_for_first_frame(hang_bound);
    const auto before = session.freeze_on_frame(20);
    ASSERT_TRUE(before) << session.last_mismatch();
    expect_no_faster_than_its_rests("the", before->frame.k, before->after);
    session.program().thaw();

    GetParam().act(session, window);

    ASSERT_TRUE(session.program().running());
    EXPECT_EQ(viewable_top_level_windows(session.server().display()).size(), 1u);
    const auto after = session.freeze_on_frame(20);
    ASSERT_TRUE(after) << session.last_mismatch();
    EXPECT_GT(after->frame.k, before->frame.k);
    expect_no_faster_than_its_rests("the later", after->frame.k, after->after);
    session.program().thaw();

    expect_escape_ends_the_run(session);
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, DisregardedInput,
                         testing::Values(Disregarded{"OtherKeys", hold_each_key},
                                         Disregarded{"CloseRequest", ask_to_close}),
                         [](const auto& p) { return std::string(p.param.name); });

// 5. No display: the library cannot start, and the program says so on standard error and ends
// with -1 (255) at once.
struct MissingDisplay {
    const char* name;
    Session::Display display;
};
void PrintTo(const MissingDisplay& missing, std::ostream* out) { *out << missing.name; }

class WithoutDisplay : public testing::TestWithParam<MissingDisplay> {};

TEST_P(WithoutDisplay, OneMessageOnStandardErrorAndStatus255AtOnce) {
    Session session;
    Session::Launch how;
    how.display = GetParam().display;
    session.launch(how);

    const auto status = session.program().wait_for_exit(hang_bound);
    ASSERT_TRUE(status) << "still running " << hang_bound.count() << " ms after the start";
    EXPECT_TRUE(status->exited && status->code == 255) << status->describe();
    EXPECT_EQ(session.program().standard_output(), "");

    const std::string message = session.program().standard_error();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_TRUE(message.size() > 1 && message.back() == '\n') << message;
    std::string lower = message;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(lower.find("display"), std::string::npos) << "does not name the cause: " << message;
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, WithoutDisplay,
                         testing::Values(MissingDisplay{"Unset", Session::Display::unset},
                                         MissingDisplay{"NoServerThere",
                                                        Session::Display::without_server}),
                         [](const auto& p) { return std::string(p.param.name); });

// 6. A step of start-up fails (injected by the preloaded fault library, see faults.cpp): the
// graphics mode, the keyboard (Esc could never end the run) or the back buffer. The library
// shows a message by running `xmessage` from PATH and waiting for its button; without an
// xmessage it prints the text, which the program sends to standard error. The graphics mode's
// message is exactly the library's error text; the others say what failed. Either way the
// status is 255 and nothing is drawn (the fault library reports any drawing on standard error).
struct StartUpFault {
    const char* name;
    const char* step;
    bool xmessage_on_path;
    std::string message;
};
void PrintTo(const StartUpFault& fault, std::ostream* out) { *out << fault.name; }

class StartUpFailure : public testing::TestWithParam<StartUpFault> {};

// An xmessage that keeps its arguments, one file per call, and answers as its OK button does
// (the library takes any other status for a dialog that could not be shown).
std::string install_recording_xmessage(const std::string& dir) {
    const std::string bin = dir + "/bin";
    std::filesystem::create_directories(bin + "/calls");
    std::ofstream script(bin + "/xmessage");
    script << "#!/bin/sh\n"
           << "printf '%s\\0' \"$@\" > \"$(mktemp '" << bin << "/calls/call.XXXXXX')\"\n"
           << "exit 101\n";
    script.close();
    std::filesystem::permissions(bin + "/xmessage", std::filesystem::perms::owner_all);
    return bin;
}

std::vector<std::vector<std::string>> recorded_calls(const std::string& bin) {
    std::vector<std::vector<std::string>> calls;
    for (const auto& entry : std::filesystem::directory_iterator(bin + "/calls")) {
        std::vector<std::string> args;
        std::string arg;
        std::ifstream in(entry.path(), std::ios::binary);
        while (std::getline(in, arg, '\0')) {
            args.push_back(arg);
        }
        calls.push_back(args);
    }
    return calls;
}

TEST_P(StartUpFailure, ShowsOneMessageAndEndsWithStatus255WithoutDrawing) {
    const StartUpFault& fault = GetParam();
    Session session;
    Session::Launch how;
    how.extra_environment = {"LD_PRELOAD=" FAULT_LIBRARY, std::string(fault_variable) + "=" + fault.step};
    std::string bin;
    if (fault.xmessage_on_path) {
        bin = install_recording_xmessage(session.work_dir());
        how.path = bin + ":" + how.path;
    } else {
        const std::string empty = session.work_dir() + "/empty";
        std::filesystem::create_directory(empty);
        how.path = empty;
    }
    session.launch(how);

    const auto status = session.program().wait_for_exit(hang_bound);
    ASSERT_TRUE(status) << "still running " << hang_bound.count() << " ms after the start";
    EXPECT_TRUE(status->exited && status->code == 255) << status->describe();
    EXPECT_EQ(session.program().standard_output(), "");
    if (fault.xmessage_on_path) {
        const auto calls = recorded_calls(bin);
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_FALSE(calls[0].empty());
        EXPECT_EQ(calls[0].back(), fault.message);  // the text is xmessage's last argument
        EXPECT_EQ(session.program().standard_error(), "");
    } else {
        EXPECT_EQ(session.program().standard_error(), fault.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ProgramRun, StartUpFailure,
    testing::Values(
        StartUpFault{"ModeThroughXmessage", "mode", true, injected_mode_error},
        StartUpFault{"ModeOnStandardError", "mode", false, injected_mode_error},
        StartUpFault{"KeyboardThroughXmessage", "keyboard", true,
                     std::string("Cannot install the keyboard: ") + injected_keyboard_error + "\n"},
        StartUpFault{"BackBufferOnStandardError", "back_buffer", false,
                     "Cannot create the back buffer\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// 7. A long run: 20 s, over a thousand frames (each costs more than the last as the figure
// gains vertices), without an invalid access, undefined behaviour or leak
// (in the sanitizer build the program carries ASan and UBSan, which report on standard error
// and end it with a non-zero status), and without memory that grows with the frames. Between two
// moments the only memory the program may add is that of the polygon's vertex arrays, which it
// replaces each time the figure gains a vertex.
std::size_t vertex_array_bytes_allocated(long from_k, long to_k) {
    ProgramRun run;
    std::size_t bytes = 0;
    while (run.frame < to_k) {
        const int before = run.polygon.vertex_count();
        run.advance();
        if (run.frame > from_k && run.polygon.vertex_count() != before) {
            bytes += 2 * sizeof(int) * static_cast<std::size_t>(run.polygon.vertex_count());
        }
    }
    return bytes;
}

TEST(ProgramRun, LongRunIsCleanAndItsMemoryDoesNotGrowWithTheFrames) {
    Session session;
    session.launch(counting_draws());
    session.wait_for_first_frame(hang_bound);
    const auto started = session.program().started();

    std::this_thread::sleep_until(started + 5s);
    const auto first = session.freeze_on_frame(20);
    ASSERT_TRUE(first) << session.last_mismatch();
    expect_no_faster_than_its_rests("the 5 s", first->frame.k, first->after);
    const long first_kib = session.program().resident_kib();
    session.program().thaw();

    std::this_thread::sleep_until(started + 20s);
    const auto second = session.freeze_on_frame(20);
    ASSERT_TRUE(second) << session.last_mismatch();
    expect_no_faster_than_its_rests("the 20 s", second->frame.k, second->after);
    const long second_kib = session.program().resident_kib();
    session.program().thaw();

    report("frame k at 5 s", first->frame.k, "");
    report("frame k at 20 s", second->frame.k, "");
    report("resident at 5 s", first_kib, "KiB");
    report("resident at 20 s", second_kib, "KiB");

    // Resident memory moves by whole pages, and in the sanitizer build ASan holds back every
    // block freed by the library's X threads (which allocate as they poll the server) for
    // later use-after-free checks: some 250 KiB over these 15 s, against a few KiB without it.
    // Hence the fixed allowance. A leaked bitmap, or half a kilobyte a frame over the thousand
    // or so frames between the two moments, goes past it.
    const long allowance_kib =
        512 + static_cast<long>(vertex_array_bytes_allocated(first->frame.k, second->frame.k) /
                                1024);
    EXPECT_LE(second_kib - first_kib, allowance_kib);

    expect_escape_ends_the_run(session);
}

}  // namespace
