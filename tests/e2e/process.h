#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Child processes of the suite: started with posix_spawn (the test process runs Allegro's
// threads, so no plain fork), always reaped, and every wait bounded.

// The bound on every wait for what a child does at once or soon (the program's window, its first
// frame, its end, its message; an X server's start): not a measure of speed, since a loaded
// machine can starve the program and its X server for seconds and a sanitizer build is several
// times slower, but a sign that it hangs. What the program promises about time is judged in its
// own frames instead (see Session::hold_escape_until_exit).
inline constexpr std::chrono::milliseconds hang_bound{15000};

struct SpawnRequest {
    std::vector<std::string> argv;  // argv[0] is looked up on the test's PATH
    std::vector<std::string> environment;
    bool inherit_environment = false;
    int dup_to_3 = -1;  // handed to the child as its descriptor 3 when set
    std::string stdout_path = "/dev/null";
    std::string stderr_path = "/dev/null";
};

// The child's PID; throws when it cannot be started.
pid_t spawn(const SpawnRequest& request);

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // exit status when exited
    int signal = 0;       // signal number otherwise
    std::string describe() const;
};

// Reaps the child if it ends within the bound; nullopt if it is still running then.
std::optional<ExitStatus> wait_for_exit(pid_t pid, std::chrono::milliseconds bound);

// Asks a child to end (SIGTERM), then kills it if it has not ended within the grace period,
// and reaps it either way.
void end_child(pid_t pid, std::chrono::milliseconds grace);

// The state letter of /proc/PID/stat ('T' when stopped, 'Z' when ended but not yet reaped), or
// '\0' once the process is gone.
char process_state(pid_t pid);

std::string read_file(const std::string& path);
