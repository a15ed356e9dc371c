#pragma once

#include "process.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The built program (the command's first word, or the program it runs), run as a separate process with exactly the environment given, its
// standard output and error captured in files.
class Program {
public:
    Program(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            const std::string& work_dir);
    // Ends the program if it is still running, so that no failed test leaves it behind.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    std::chrono::steady_clock::time_point started() const { return started_; }

    // The exit status, once the program has ended within the bound.
    std::optional<ExitStatus> wait_for_exit(std::chrono::milliseconds bound);
    bool running() { return !wait_for_exit(std::chrono::milliseconds(0)); }

    // SIGSTOP, returning once the kernel reports the process stopped; and SIGCONT.
    void freeze();
    void thaw();

    // Each thread's name, state and the kernel function it waits in, from /proc: what a hung
    // program is doing.
    std::string threads() const;

    // Resident set size from /proc, in KiB.
    long resident_kib() const;

    // Whether the process ignores the signal (its disposition is SIG_IGN), from /proc.
    bool ignores(int signal) const;

    std::string standard_output() const { return read_file(stdout_path_); }
    std::string standard_error() const { return read_file(stderr_path_); }

private:
    std::string status_field(const std::string& name) const;

    pid_t pid_ = -1;
    std::chrono::steady_clock::time_point started_;
    std::optional<ExitStatus> exit_;
    std::string stdout_path_;
    std::string stderr_path_;
};
