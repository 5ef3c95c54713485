#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>
#include <time.h>

namespace halcyr::testing {

// One frame from dryer-sim's --log-frames file.
struct LoggedFrame {
    double time = 0; // seconds since the simulator started
    std::vector<std::uint8_t> bytes;
};

// dryer-sim running as a separate process on a pseudo-terminal, with its
// control socket and frame log in a private temporary folder.
class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator and waits until its device and socket exist.
    bool start(const std::vector<std::string>& extra_args = {});
    void stop();

    // Sends one control command; returns the reply line without its newline,
    // or an empty string when no reply came.
    std::string command(const std::string& line);

    std::vector<LoggedFrame> frames() const;

    const std::string& device() const { return m_device; }
    const std::string& folder() const { return m_folder; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_control = -1;
    std::string m_folder;
    std::string m_device;
    std::string m_socket;
    std::string m_frame_log;
};

std::string hex(const std::vector<std::uint8_t>& bytes);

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
