#pragma once

#include "link/link_state.h"
#include "link/poll_cycle.h"
#include "platform/poll_event.h"
#include "platform/serial_port.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace halcyr::link {

// The link thread and the port it owns.
class Link {
public:
    explicit Link(LinkState& state, LinkListener* listener = nullptr);
    ~Link();

    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Opens the port and starts the link thread. False when the port cannot
    // be opened: no thread runs, the watchdog runs down and the panel shows
    // the link as lost. The reason is kept in error().
    bool start_link(const std::string& port_path);
    bool start_link(std::unique_ptr<platform::SerialTransport> port);

    // Wakes the link thread for one poll cycle. Does nothing before start.
    void signal_poll();

    // Ends the thread and closes the port; the panel itself relies on process exit.
    void stop();

    bool running() const { return m_thread.joinable(); }
    const std::string& error() const { return m_error; }

private:
    void run();

    LinkState& m_state;
    LinkListener* m_listener;
    std::unique_ptr<platform::SerialTransport> m_port;
    std::unique_ptr<PollCycle> m_cycle;
    platform::PollEvent m_poll_event;
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
    std::string m_error;
};

}
