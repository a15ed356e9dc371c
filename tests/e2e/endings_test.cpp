// Every way a run can end besides Esc: a stop signal, a stop signal while a failed start-up
// shows its message, a stop signal that the program was started with ignored, the X server going
// away, the window destroyed by another client, a server that refuses the connection, a library
// that cannot start. What these guard against are races with the frame loop (the library
// shutting down from a signal handler or from Xlib's exit while a frame is drawn), so the racy
// cases run several times, each at a moment drawn at random; the seed is in the failure message.
#include "faults.h"
#include "hanging_up_display.h"
#include "input.h"
#include "session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the program says of a display that hung up on every try.
constexpr const char* hung_up_reason =
    ": the X server closed the connection during set-up, as it does while it resets; try again";

using namespace std::chrono_literals;

constexpr int racy_runs = 8;

class RandomMoments {
public:
    RandomMoments() : seed_(std::random_device{}()), engine_(seed_) {}

    milliseconds between(milliseconds low, milliseconds high) {
        return milliseconds(
            std::uniform_int_distribution<long>(low.count(), high.count())(engine_));
    }

    std::vector<unsigned char> cookie() {
        std::vector<unsigned char> bytes(16);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(std::uniform_int_distribution<int>(0, 255)(engine_));
        }
        return bytes;
    }

    std::string trace() const { return "random seed " + std::to_string(seed_); }

private:
    unsigned seed_;
    std::mt19937 engine_;
};

// The program's end within the bound; a failure (not an exception) if it hangs.
ExitStatus ending_of(Program& program) {
    const auto status = program.wait_for_exit(hang_bound);
    if (!status) {
        ADD_FAILURE() << "still running " << hang_bound.count() << " ms later: it hangs; "
                      << program.threads();
        return {};
    }
    EXPECT_FALSE(!status->exited && (status->signal == SIGABRT || status->signal == SIGSEGV))
        << status->describe() << "; standard error:\n" << program.standard_error();
    EXPECT_EQ(program.standard_output(), "");
    return *status;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

// --- Stop signals ----------------------------------------------------------------------------

struct StopSignal {
    const char* name;
    int number;
};
void PrintTo(const StopSignal& signal, std::ostream* out) { *out << signal.name; }

class EndedBySignal : public testing::TestWithParam<StopSignal> {};

// Sent at any moment from start-up to well into the frames, the signal ends the run between two
// frames, and the process then ends by that same signal, so that its parent sees the usual
// status (130 after Ctrl+C, 143 after kill), without a word on either stream. Once the window is
// up, the program is known to be past its start and must first shut down as after Esc, and then
// have the library shut down; a signal that comes sooner may find the process still loading,
// where its default action is the right one.
TEST_P(EndedBySignal, EndsTheProcessByThatSignalAtAnyMoment) {
    const int signal = GetParam().number;
    RandomMoments moments;
    SCOPED_TRACE(moments.trace());
    for (int run = 0; run < racy_runs; ++run) {
        Session session;
        const std::string ending_log = session.work_dir() + "/ending";
        Session::Launch how;
        how.extra_environment = {"LD_PRELOAD=" FAULT_LIBRARY,
                                 std::string(ending_log_variable) + "=" + ending_log};
        session.launch(how);
        const milliseconds after = moments.between(0ms, 1500ms);
        SCOPED_TRACE("sent " + std::to_string(after.count()) + " ms after the start");
        std::this_thread::sleep_until(session.program().started() + after);
        const bool window_up = !viewable_top_level_windows(session.server().display()).empty();
        kill(session.program().pid(), signal);

        const ExitStatus status = ending_of(session.program());
        EXPECT_TRUE(!status.exited && status.signal == signal) << status.describe();
        EXPECT_EQ(session.program().standard_error(), "");
        if (window_up) {
            EXPECT_EQ(read_file(ending_log), "shut_down\nallegro_exit\n");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, EndedBySignal,
                         testing::Values(StopSignal{"Interrupt", SIGINT},
                                         StopSignal{"Terminate", SIGTERM},
                                         StopSignal{"HangUp", SIGHUP},
                                         StopSignal{"Quit", SIGQUIT}),
                         [](const auto& p) { return std::string(p.param.name); });

// A start-up that fails shows its message and waits for the dialog to close (the library runs
// `xmessage` and waits for it). Ctrl+C, or `kill` of the job, must still end the program, by that
// signal, and the dialog with it: both are in the job's process group, which the signal reaches.
// So must a signal sent to the program's process alone, as `kill PID` sends it, even one that
// cannot be caught: the dialog belongs to the program and ends with it, however it ends. Here the
// graphics mode fails (injected), and the dialog is a stand-in that stays up until it is ended, as
// a real one does until its button is pressed.
struct DialogEnding {
    const char* name;
    int signal;
    bool to_group;  // or to the program's process alone
};
void PrintTo(const DialogEnding& ending, std::ostream* out) { *out << ending.name; }

class FailedStartUpEndedBySignal : public testing::TestWithParam<DialogEnding> {};

// A stand-in for xmessage that notes its PID and waits.
std::string install_waiting_xmessage(const std::string& dir) {
    const std::string bin = dir + "/bin";
    std::filesystem::create_directories(bin);
    std::ofstream script(bin + "/xmessage");
    script << "#!/bin/sh\n"
           << "echo $$ > '" << bin << "/pid.new' && mv '" << bin << "/pid.new' '" << bin
           << "/pid'\n"
           << "exec sleep 60\n";
    script.close();
    std::filesystem::permissions(bin + "/xmessage", std::filesystem::perms::owner_all);
    return bin;
}

// Gone, or ended and waiting to be reaped by whichever process adopted it.
bool has_ended(pid_t pid) {
    const char state = process_state(pid);
    return state == '\0' || state == 'Z';
}

// The stand-in dialog's PID, once it has started; throws if the program ends or the bound passes
// first.
pid_t wait_for_dialog(Program& program, const std::string& bin) {
    const auto deadline = std::chrono::steady_clock::now() + hang_bound;
    for (;;) {
        const std::string pid = read_file(bin + "/pid");
        if (!pid.empty()) {
            return static_cast<pid_t>(std::stol(pid));
        }
        if (const auto status = program.wait_for_exit(0ms)) {
            throw std::runtime_error("the program ended (" + status->describe() +
                                     ") before its message was shown; standard error:\n" +
                                     program.standard_error());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("no message shown within " +
                                     std::to_string(hang_bound.count()) + " ms");
        }
        std::this_thread::sleep_for(5ms);
    }
}

// Ends a dialog that outlived the test's program, so that a failing case leaves nothing behind.
struct DialogCleanUp {
    pid_t pid = -1;
    ~DialogCleanUp() {
        if (pid > 0 && !has_ended(pid)) {
            kill(pid, SIGKILL);
        }
    }
};

TEST_P(FailedStartUpEndedBySignal, EndsTheProgramAndItsMessageWindow) {
    const int signal = GetParam().signal;
    Session session;
    const std::string bin = install_waiting_xmessage(session.work_dir());
    Session::Launch how;
    how.path = bin + ":" + how.path;
    how.extra_environment = {"LD_PRELOAD=" FAULT_LIBRARY, std::string(fault_variable) + "=mode"};
    // A process group of its own, led by the program, as a shell's job control gives a job.
    how.through = {"setsid"};
    session.launch(how);
    DialogCleanUp dialog;
    dialog.pid = wait_for_dialog(session.program(), bin);

    kill(GetParam().to_group ? -session.program().pid() : session.program().pid(), signal);

    const ExitStatus status = ending_of(session.program());
    EXPECT_TRUE(!status.exited && status.signal == signal) << status.describe();
    EXPECT_EQ(session.program().standard_error(), "");
    const auto deadline = std::chrono::steady_clock::now() + hang_bound;
    while (!has_ended(dialog.pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(has_ended(dialog.pid)) << "the message window is still up";
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, FailedStartUpEndedBySignal,
                         testing::Values(DialogEnding{"Interrupt", SIGINT, true},
                                         DialogEnding{"Terminate", SIGTERM, true},
                                         DialogEnding{"TerminateTheProgramAlone", SIGTERM, false},
                                         DialogEnding{"KillTheProgramAlone", SIGKILL, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// When the process first ignores the signal; fails the test if it does not within the bound.
std::chrono::steady_clock::time_point wait_until_ignored(Program& program, int signal) {
    const auto bound = std::chrono::steady_clock::now() + hang_bound;
    while (!program.ignores(signal) && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(program.ignores(signal)) << "the shell never set its trap";
    return std::chrono::steady_clock::now();
}

// A background job of a script starts with SIGINT ignored; it must stay ignored (the library's
// start-up installs a handler of its own over it), and Esc must still end the run with 0. By the
// first frame it must be ignored again: the library's handler, left blocked, would change nothing
// while frames run, but a start-up that fails after it (at the back buffer) hands the signals back
// before its message, and an interrupt would then end the program after all.
TEST(ProgramRun, KeepsRunningThroughAnInterruptItWasStartedToIgnore) {
    RandomMoments moments;
    SCOPED_TRACE(moments.trace());
    for (int run = 0; run < racy_runs / 2; ++run) {
        Session session;
        Session::Launch how;
        how.through = {"/bin/sh", "-c", "trap '' INT; exec \"$0\""};
        session.launch(how);
        // An interrupt that reaches the shell before its trap ends the shell, not the program:
        // the moments count from when the interrupt is ignored.
        const auto ignored_since = wait_until_ignored(session.program(), SIGINT);
        for (const milliseconds after : {moments.between(0ms, 600ms), moments.between(600ms, 1200ms)}) {
            std::this_thread::sleep_until(ignored_since + after);
            kill(session.program().pid(), SIGINT);
        }
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(session.program().running()) << session.program().standard_error();

        session.wait_for_window(hang_bound);
        session.wait_for_first_frame(hang_bound);
        EXPECT_TRUE(session.program().ignores(SIGINT)) << "once frames are on screen";
        session.hold_escape_until_exit(hang_bound);
        const ExitStatus status = ending_of(session.program());
        EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
        EXPECT_EQ(session.program().standard_error(), "");
    }
}

// --- The display going away ------------------------------------------------------------------

// One line on standard error that names what happened, and status 255: never Xlib's exit(1)
// from the library's input thread racing the frame loop into an abort.
void expect_one_line_and_255(Program& program, const std::string& names) {
    const ExitStatus status = ending_of(program);
    EXPECT_TRUE(status.exited && status.code == 255) << status.describe();
    const std::vector<std::string> lines = lines_of(program.standard_error());
    ASSERT_EQ(lines.size(), 1u) << program.standard_error();
    EXPECT_NE(lines[0].find(names), std::string::npos) << lines[0];
}

struct ServerEnd {
    const char* name;
    int signal;
};
void PrintTo(const ServerEnd& end, std::ostream* out) { *out << end.name; }

class LosingTheServer : public testing::TestWithParam<ServerEnd> {};

TEST_P(LosingTheServer, EndsWithOneMessageAndStatus255) {
    RandomMoments moments;
    SCOPED_TRACE(moments.trace());
    for (int run = 0; run < racy_runs; ++run) {
        Session session;
        session.launch();
        session.wait_for_window(hang_bound);
        const std::string display = session.server().name();
        std::this_thread::sleep_for(moments.between(0ms, 1000ms));
        session.server().kill_with(GetParam().signal);

        expect_one_line_and_255(session.program(),
                                "Lost the connection to the X display " + display);
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramRun, LosingTheServer,
                         testing::Values(ServerEnd{"Terminated", SIGTERM},
                                         ServerEnd{"Killed", SIGKILL}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ProgramRun, EndsWithOneMessageAndStatus255WhenItsWindowIsDestroyed) {
    RandomMoments moments;
    SCOPED_TRACE(moments.trace());
    for (int run = 0; run < racy_runs / 2; ++run) {
        Session session;
        session.launch();
        const WindowInfo window = session.wait_for_window(hang_bound);
        std::this_thread::sleep_for(moments.between(0ms, 1000ms));
        destroy_window(session.server().display(), window.id);

        expect_one_line_and_255(session.program(), "The window was destroyed");
    }
}

// --- Start-up that cannot reach the display --------------------------------------------------

// Each message says what is wrong; none blames a display that is not the cause.
TEST(ProgramRun, StartUpMessagesSayWhatFailed) {
    // Where DISPLAY points when the case does not set it itself.
    enum class Display { as_set, screen_it_lacks, hanging_up };
    struct Case {
        const char* name;
        Session::Display display;
        std::vector<std::string> environment;
        std::string message;  // for the cases that name a display, what follows its name
        Display points = Display::as_set;
    };
    const std::string no_server_prefix = "Cannot open the X display :";
    const std::string no_server_causes =
        ": no X server is running there, or it refused the connection (for example, a missing "
        "or wrong X authority)";
    const Case cases[] = {
        {"unset", Session::Display::unset, {}, "Cannot open a window: DISPLAY is not set"},
        {"empty", Session::Display::unset, {"DISPLAY="}, "Cannot open a window: DISPLAY is empty"},
        {"no server", Session::Display::without_server, {}, ""},
        {"the library alone", Session::Display::own,
         {"LD_PRELOAD=" FAULT_LIBRARY, std::string(fault_variable) + "=init",
          // Where the library cannot show a dialog, the text goes to standard error.
          "PATH=/nonexistent"},
         std::string("Cannot start the Allegro library: ") + injected_init_error},
        {"a screen the server lacks", Session::Display::unset, {},
         ": the X server there has no screen 5", Display::screen_it_lacks},
        {"a server that keeps hanging up", Session::Display::unset, {},
         hung_up_reason, Display::hanging_up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        std::optional<HangingUpDisplay> hanging_up;
        Session::Launch how;
        how.display = c.display;
        how.extra_environment = c.environment;
        std::string display;
        if (c.points == Display::screen_it_lacks) {
            display = session.server().name() + ".5";
        } else if (c.points == Display::hanging_up) {
            display = hanging_up.emplace(HangingUpDisplay::always, "").name();
        }
        if (!display.empty()) {
            how.extra_environment.push_back("DISPLAY=" + display);
        }
        session.launch(how);
        const ExitStatus status = ending_of(session.program());
        EXPECT_TRUE(status.exited && status.code == 255) << status.describe();
        const std::string error = session.program().standard_error();
        if (!display.empty()) {
            EXPECT_EQ(error, "Cannot open the X display " + display + c.message + "\n");
        } else if (c.message.empty()) {
            EXPECT_EQ(error.rfind(no_server_prefix, 0), 0u) << error;
            EXPECT_NE(error.find(no_server_causes + "\n"), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, c.message + "\n");
        }
    }
}

// An X server that resets once its last client has gone (Xvfb, unless told -noreset) hangs up on
// a client that connects meanwhile: a program started just as another one ended meets that. The
// server takes connections again a moment later, and the program must then start as usual.
TEST(ProgramRun, StartsWhenTheServerHungUpOnItWhileResetting) {
    Session session;
    HangingUpDisplay display(1, session.server().name());
    Session::Launch how;
    how.display = Session::Display::unset;
    how.extra_environment = {"DISPLAY=" + display.name()};
    session.launch(how);
    session.wait_for_window(hang_bound);
    session.hold_escape_until_exit(hang_bound);
    const ExitStatus status = ending_of(session.program());
    EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
    EXPECT_EQ(session.program().standard_error(), "");
    EXPECT_EQ(display.hung_up(), 1) << "the program never met the hang-up";
}

// The same for any number of hang-ups in a row. The stand-in hangs up on the first H
// connections and then leaves the display to a real Xvfb: for as many hang-ups as the manual page
// says the program rides out, it must then start as usual; past them it must say that the server
// hung up, and to try again, however many of its connections met the hang-ups and whichever of
// them was the first to be served. Before it gives up it has given the server the time to reset
// that the manual page promises: the pauses between its tries add up to more than a second.
// For odd H the stand-in closes each connection a moment after taking it, when the program has
// sent its set-up and waits for the answer, and finds the connection's end instead; for even H
// at once, when the program's sending fails.
TEST(ProgramRun, RidesOutAResettingServersHangUpsUpToItsLimit) {
    constexpr int ridden_out = 8;
    constexpr milliseconds given_to_reset{1000};
    for (int hang_ups = 0; hang_ups <= 12; ++hang_ups) {
        SCOPED_TRACE(std::to_string(hang_ups) + " hang-ups");
        Session session;
        HangingUpDisplay display(hang_ups, session.server().name(),
                                 milliseconds(hang_ups % 2 == 1 ? 20 : 0));
        Session::Launch how;
        how.display = Session::Display::unset;
        how.extra_environment = {"DISPLAY=" + display.name()};
        session.launch(how);
        if (hang_ups <= ridden_out) {
            try {
                session.wait_for_window(hang_bound);
                session.hold_escape_until_exit(hang_bound);
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
            const ExitStatus status = ending_of(session.program());
            EXPECT_TRUE(status.exited && status.code == 0) << status.describe();
            EXPECT_EQ(session.program().standard_error(), "");
            EXPECT_EQ(display.hung_up(), hang_ups) << "the program never met every hang-up";
        } else {
            const ExitStatus status = ending_of(session.program());
            EXPECT_TRUE(status.exited && status.code == 255) << status.describe();
            EXPECT_EQ(session.program().standard_error(),
                      "Cannot open the X display " + display.name() + hung_up_reason + "\n");
            EXPECT_GE(display.hanging_up_for(), given_to_reset);
        }
    }
}

// A server that hangs up can close the connection between the program's look at it and its
// write to it: here it closes each connection 20 ms after taking it, and each of the program's
// writes waits 100 ms. The write must fail and be told, not end the program by SIGPIPE without a
// word.
TEST(ProgramRun, SaysTheServerHungUpWhenItWritesToTheClosedConnection) {
    Session session;
    HangingUpDisplay display(HangingUpDisplay::always, "", milliseconds(20));
    Session::Launch how;
    how.display = Session::Display::unset;
    how.extra_environment = {"DISPLAY=" + display.name(), "LD_PRELOAD=" FAULT_LIBRARY,
                             std::string(slow_writes_variable) + "=100"};
    session.launch(how);
    const ExitStatus status = ending_of(session.program());
    EXPECT_TRUE(status.exited && status.code == 255) << status.describe();
    EXPECT_EQ(session.program().standard_error(),
              "Cannot open the X display " + display.name() + hung_up_reason + "\n");
}

// On a server that resets, with no other client, the library's own connection to a screen the
// server lacks is answered and closed, and the server resets: the program's look at the display
// that follows must still find the missing screen, time after time, not a server that is gone.
TEST(ProgramRun, TellsAMissingScreenOnAServerThatResets) {
    Session session(XServerOptions{.resets = true});
    for (int run = 0; run < 40; ++run) {
        const std::string screen = run % 2 == 0 ? "1" : "5";
        const std::string display = session.server().name() + "." + screen;
        SCOPED_TRACE("run " + std::to_string(run) + ", DISPLAY=" + display);
        Session::Launch how;
        how.display = Session::Display::unset;
        how.extra_environment = {"DISPLAY=" + display};
        session.launch(how);
        const ExitStatus status = ending_of(session.program());
        EXPECT_TRUE(status.exited && status.code == 255) << status.describe();
        EXPECT_EQ(session.program().standard_error(),
                  "Cannot open the X display " + display + ": the X server there has no screen " +
                      screen + "\n");
    }
}

// --- No memory left ---------------------------------------------------------------------------

// Each failure the program can meet still ends with its line and 255 when memory has run out,
// never with an abort: the fault library refuses every C++ allocation where the failure is met
// (the X connection's loss is met in the library's input thread).
TEST(ProgramRun, EveryFailureSaysItsLineWithNoMemoryLeft) {
    struct Case {
        const char* name;
        const char* failing_step;  // none when empty
        const char* refused;       // where allocations are refused
        bool server_lost;
        std::string line;  // for a lost server, the line names its display
    };
    const Case cases[] = {
        {"the library", "init", "everywhere", false,
         std::string("Cannot start the Allegro library: ") + injected_init_error},
        {"the mode", "mode", "everywhere", false,
         std::string(injected_mode_error, sizeof injected_mode_error - 2)},
        {"the keyboard", "keyboard", "everywhere", false,
         std::string("Cannot install the keyboard: ") + injected_keyboard_error},
        {"the back buffer", "back_buffer", "everywhere", false, "Cannot create the back buffer"},
        {"the scene", "", "everywhere", false, "Cannot go on: out of memory"},
        {"the X connection", "", "library_threads", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        Session::Launch how;
        how.extra_environment = {"LD_PRELOAD=" FAULT_LIBRARY,
                                 std::string(fault_variable) + "=" + c.failing_step,
                                 std::string(refuse_allocations_variable) + "=" + c.refused};
        // Without xmessage, the library's message goes to standard error.
        how.path = "/nonexistent";
        session.launch(how);
        if (c.server_lost) {
            session.wait_for_first_frame(hang_bound);
            const std::string display = session.server().name();
            session.server().kill_with(SIGKILL);
            expect_one_line_and_255(session.program(),
                                    "Lost the connection to the X display " + display);
            continue;
        }
        const ExitStatus status = ending_of(session.program());
        EXPECT_TRUE(status.exited && status.code == 255) << status.describe();
        EXPECT_EQ(session.program().standard_error(), c.line + "\n");
    }
}

// --- The ending after a failure -------------------------------------------------------------

// Once a failure has said its line, exit() runs the library's shut-down, which talks to the X
// server again. Whatever it does there, waiting for ever for an answer or finding the connection
// gone, the process ends with 255 and the failure's one line: not a hang, and no second line.
TEST(ProgramRun, EndsWithTheFailuresLineWhateverTheShutDownDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> fault;
        const char* shut_down;
        std::string line;
    };
    const Case cases[] = {
        {"the mode, then a hang", {std::string(fault_variable) + "=mode"}, "hangs",
         std::string(injected_mode_error, sizeof injected_mode_error - 2)},
        {"the mode, then a lost connection", {std::string(fault_variable) + "=mode"},
         "loses_the_connection", std::string(injected_mode_error, sizeof injected_mode_error - 2)},
        {"the back buffer, then a lost connection", {std::string(fault_variable) + "=back_buffer"},
         "loses_the_connection", "Cannot create the back buffer"},
        {"no memory for the scene, then a hang",
         {std::string(refuse_allocations_variable) + "=everywhere"}, "hangs",
         "Cannot go on: out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        Session::Launch how;
        how.extra_environment = c.fault;
        how.extra_environment.insert(how.extra_environment.end(),
                                     {"LD_PRELOAD=" FAULT_LIBRARY,
                                      std::string(shut_down_variable) + "=" + c.shut_down});
        how.path = "/nonexistent";  // the message on standard error, with no dialog to wait for
        session.launch(how);
        const ExitStatus status = ending_of(session.program());
        EXPECT_TRUE(status.exited && status.code == 255) << status.describe();
        EXPECT_EQ(session.program().standard_error(), c.line + "\n");
    }
}

// A server that demands a cookie the program does not hold: Xlib prints the server's reason
// itself, once, for the library's attempt (the program's own second attempt, which tells a
// refusing server from a missing one, is kept quiet), and the program's own line names the
// display and the likely causes.
TEST(ProgramRun, ARefusedConnectionIsNotCalledAMissingDisplay) {
    RandomMoments moments;
    Session session(XServerOptions{.cookie = moments.cookie()});
    const std::string wrong = write_authority_file(moments.cookie());
    Session::Launch how;
    how.extra_environment = {"XAUTHORITY=" + wrong};
    session.launch(how);
    const ExitStatus status = ending_of(session.program());
    std::remove(wrong.c_str());

    EXPECT_TRUE(status.exited && status.code == 255) << status.describe();
    const std::vector<std::string> lines = lines_of(session.program().standard_error());
    ASSERT_EQ(lines.size(), 2u) << session.program().standard_error();
    const std::string ours = "Cannot open the X display " + session.server().name() +
                             ": no X server is running there, or it refused the connection "
                             "(for example, a missing or wrong X authority)";
    EXPECT_FALSE(lines[0].empty());
    EXPECT_NE(lines[0], ours) << "no line from Xlib before the program's";
    EXPECT_EQ(lines[1], ours);
}

}  // namespace
