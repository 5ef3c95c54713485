#pragma once

#include "support/child_process.h"
#include "support/temp_folder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator and waits until its device and socket exist.
    bool start(const std::vector<std::string>& extra_args = {});
    void stop();

    // Sends one control command; returns the reply line.
    std::string command(const std::string& line) { return m_control.command(line); }
    std::vector<LoggedFrame> frames() const;
    // Waits until `count` more frames have come in than had when it was
    // called: a poll cycle's worth of time each, however loaded the machine.
    // What did not happen within them did not happen in `count` polls.
    bool wait_for_frames(std::size_t count);
    // The 300 status bytes the simulator reports now.
    std::vector<std::uint8_t> image();

    const std::string& device() const { return m_device; }
    const std::string& control_socket() const { return m_socket; }
    const std::string& folder() const { return m_folder; }

private:
    pid_t m_pid = -1;
    LineClient m_control;
    std::optional<TempFolder> m_temp;
    std::string m_folder;
    std::string m_device;
    std::string m_socket;
    std::string m_frame_log;
};

std::string hex(const std::vector<std::uint8_t>& bytes);

// Whether a request frame carries this parameter item (id, count, bytes).
bool carries_item(const LoggedFrame& frame, std::uint16_t id, const std::vector<std::uint8_t>& value);

}
