/*
 * Runs one program as a child process for the lifetime of a Program object and looks into it
 * through signals and /proc. The constructor starts it, and the first successful wait stores the
 * exit status in exit_, which later waits and the destructor consult. The queries read /proc
 * afresh on each call, so they describe the process at that moment and need it to be still there.
 */
#include "program.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

Program::Program(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment, const std::string& work_dir)
    : stdout_path_(work_dir + "/stdout"), stderr_path_(work_dir + "/stderr") {
    SpawnRequest request;
    request.argv = command;
    request.environment = environment;
    request.stdout_path = stdout_path_;
    request.stderr_path = stderr_path_;
    // Taken before the spawn, so times measured from started() include the cost of starting the
    // process.
    started_ = std::chrono::steady_clock::now();
    pid_ = spawn(request);
}

Program::~Program() {
    // A stored status means the child is already reaped and its PID may belong to another process,
    // so it must not be signalled.
    if (!exit_) {
        end_child(pid_, std::chrono::seconds(2));
    }
}

std::optional<ExitStatus> Program::wait_for_exit(std::chrono::milliseconds bound) {
    if (!exit_) {
        // A child can be reaped only once; keeping the status lets running() and repeated waits
        // ask again without a failing waitpid.
        exit_ = ::wait_for_exit(pid_, bound);
    }
    return exit_;
}

void Program::freeze() {
    kill(pid_, SIGSTOP);
    const auto deadline = std::chrono::steady_clock::now() + hang_bound;
    // SIGSTOP takes effect some time after kill returns, so the state is polled until it reads
    // 'T'.
    for (char state = process_state(pid_); state != 'T'; state = process_state(pid_)) {
        if (state == 'Z' || state == '\0') {
            throw std::runtime_error("the program ended while it was to be frozen");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the program did not stop within " +
                                     std::to_string(hang_bound.count()) + " ms of SIGSTOP");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Program::thaw() { kill(pid_, SIGCONT); }

std::string Program::threads() const {
    const std::string task_dir = "/proc/" + std::to_string(pid_) + "/task";
    std::string text = "threads:";
    std::error_code error;
    // With the error code, a task directory that cannot be opened gives an empty loop and the bare
    // heading.
    for (const auto& task : std::filesystem::directory_iterator(task_dir, error)) {
        const std::string tid = task.path().filename().string();
        const auto first_line = [&](const char* file) {
            std::ifstream in(task.path() / file);
            std::string line;
            std::getline(in, line);
            return line;
        };
        // A thread ID works here as a PID does, because /proc/TID/stat can be opened for a single
        // thread.
        text += "\n  " + tid + " " + first_line("comm") + " state " +
                process_state(static_cast<pid_t>(std::stol(tid))) + " in " + first_line("wchan");
    }
    return text;
}

// The value of a field of /proc/PID/status, after its name and colon.
std::string Program::status_field(const std::string& name) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The match must start at column 0 and include the colon, so a name that is only the
        // beginning of a longer field's name does not match. The rest keeps its leading blanks and
        // any unit, as in "\t 1234 kB"; the callers' stream extraction skips the blanks and stops
        // before the unit.
        if (line.rfind(name + ":", 0) == 0) {
            return line.substr(name.size() + 1);
        }
    }
    throw std::runtime_error("no " + name + " for the program");
}

long Program::resident_kib() const {
    std::istringstream fields(status_field("VmRSS"));
    long kib = -1;
    fields >> kib;
    return kib;
}

bool Program::ignores(int signal) const {
    // A hexadecimal mask in which signal n is bit n - 1.
    std::istringstream fields(status_field("SigIgn"));
    unsigned long long mask = 0;
    fields >> std::hex >> mask;
    if (fields.fail()) {
        throw std::runtime_error("unreadable SigIgn for the program");
    }
    // For signal 13 and mask 0x1000, shifting right by 12 leaves 1, so the signal is ignored. The
    // signal must be from 1 to 64 to keep the shift in range.
    return (mask >> (signal - 1) & 1u) != 0;
}
