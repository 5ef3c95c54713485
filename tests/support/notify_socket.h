#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <sys/types.h>

namespace halcyr::testing {

// The service manager's end of NOTIFY_SOCKET: a datagram socket that takes
// the states a notify service sends (READY=1, WATCHDOG=1, ...) with the pid
// of the process that sent each.
class NotifySocket {
public:
    struct Message {
        std::string state;
        pid_t sender = -1;
        std::chrono::steady_clock::time_point at;
    };

    explicit NotifySocket(std::string path);
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool ok() const { return m_fd >= 0; }
    const std::string& path() const { return m_path; }
    // The next message, or nothing within `timeout`.
    std::optional<Message> receive(std::chrono::milliseconds timeout);

private:
    std::string m_path;
    int m_fd = -1;
};

}
