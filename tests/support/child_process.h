#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>
#include <time.h>

namespace halcyr::testing {

// Starts a program with an argument list (no shell), stdin from `stdin_path`,
// stderr into `stderr_path` and stdout into `stdout_path`. Returns the pid, or -1.
pid_t spawn_program(const std::vector<std::string>& args, const std::string& stderr_path,
    const std::vector<std::string>& extra_env = {}, const std::string& stdin_path = "/dev/null",
    const std::string& stdout_path = "/dev/null");

// As spawn_program, with exactly `env` (NAME=value entries) and nothing
// inherited, as a service manager starts a service; stdin from /dev/null.
pid_t spawn_with_environment(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& stderr_path,
    const std::string& stdout_path = "/dev/null");

// SIGTERM, then SIGKILL if it has not gone within five seconds. Returns the exit status.
int end_program(pid_t pid);

// The id of a process that ran and is gone (a child that ended at once).
pid_t ended_process_id();

// True when the process has exited; its status in `status`.
bool has_exited(pid_t pid, int* status = nullptr);

// A line protocol client on a Unix socket: one command, one reply line.
class LineClient {
public:
    LineClient() = default;
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool connect(const std::string& path);
    bool connected() const { return m_fd >= 0; }
    void close();
    // The reply without its newline; empty when none came within five seconds.
    std::string command(const std::string& line);

private:
    int m_fd = -1;
    std::string m_pending;
};

// Polls `condition` until it holds or `timeout` passes.
template<typename F>
bool eventually(F condition, std::chrono::milliseconds timeout)
{
    auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (condition())
            return true;
        struct timespec ts { 0, 20'000'000 };
        nanosleep(&ts, nullptr);
    }
    return condition();
}

}
