/*
 * Starts child processes, waits for them with a time limit, ends them, and reads their state and
 * output. The PID returned by spawn links the calls: it goes to wait_for_exit, which polls and
 * turns the raw wait status into an ExitStatus, or to end_child, which builds on that wait and
 * falls back to SIGKILL. Once either has reaped the child, the PID is no longer the caller's:
 * another wait on it fails, and a signal could reach an unrelated process.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// The pointers borrow the strings' own buffers, so the strings must outlive the result and stay
// unchanged while it is in use. The closing null marks the end of the array for exec, and an empty
// list gives just that null.
std::vector<char*> pointers_to(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) {
        pointers.push_back(const_cast<char*>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

ExitStatus decode(int status) {
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace

pid_t spawn(const SpawnRequest& request) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, request.stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, request.stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (request.dup_to_3 >= 0) {
        // File actions run in the order they were added, so descriptors 0 to 2 have already been
        // replaced when this copy is made; dup_to_3 has to be a descriptor above those.
        posix_spawn_file_actions_adddup2(&actions, request.dup_to_3, 3);
    }

    // The test process's Allegro installs signal handlers and its threads may block signals;
    // children start from the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv = pointers_to(request.argv);
    std::vector<char*> envp = pointers_to(request.environment);
    pid_t pid = -1;
    // The call returns its error number instead of setting errno, hence strerror(error) below.
    // With inherit_environment set, request.environment is not used at all, not merged.
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(),
                                   request.inherit_environment ? environ : envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + request.argv[0] + ": " + std::strerror(error));
    }
    return pid;
}

std::string ExitStatus::describe() const {
    std::ostringstream text;
    if (exited) {
        text << "exit status " << code;
    } else {
        text << "killed by signal " << signal << " (" << strsignal(signal) << ")";
    }
    return text.str();
}

std::optional<ExitStatus> wait_for_exit(pid_t pid, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        // Polling comes before the deadline check, so a bound of zero still looks once and reaps a
        // child that has already ended. An interrupted call counts as "still running" and is
        // retried until the deadline.
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            return decode(status);
        }
        if (reaped < 0 && errno != EINTR) {
            throw std::runtime_error("waitpid failed: " + std::string(std::strerror(errno)));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void end_child(pid_t pid, std::chrono::milliseconds grace) {
    kill(pid, SIGCONT);  // a frozen child would not act on SIGTERM
    kill(pid, SIGTERM);
    if (!wait_for_exit(pid, grace)) {
        kill(pid, SIGKILL);
        int status = 0;
        // This wait may block, since SIGKILL can be neither caught nor ignored.
        waitpid(pid, &status, 0);
    }
}

char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may hold spaces; the state follows the last ')'.
    const auto close = line.rfind(')');
    // For "42 (my prog) S 1" the last ')' is at index 11, so the state is at 13, past the space.
    // If the file cannot be opened, the line stays empty and the result is '\0'.
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '\0';
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that is missing or empty gives an empty string, not an exception.
    content << in.rdbuf();
    return content.str();
}
