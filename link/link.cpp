/*
 * Runs one link thread that sleeps on a poll event and runs one poll cycle each time it is woken.
 * start_link hands the thread a port and a fresh PollCycle built on it, and stop sets the stop
 * flag, wakes the thread, joins it, then destroys the cycle before the port.
 */
#include "link/link.h"

#include <pthread.h>

namespace halcyr::link {

Link::Link(LinkState& state, LinkListener* listener)
    : m_state(state)
    , m_listener(listener)
{
}

Link::~Link() { stop(); }

bool Link::start_link(const std::string& port_path)
{
    auto port = platform::TermiosPort::open(port_path, &m_error);
    if (!port)
        return false;
    return start_link(std::move(port));
}

bool Link::start_link(std::unique_ptr<platform::SerialTransport> port)
{
    if (running() || !port)
        return false;
    m_port = std::move(port);
    m_cycle = std::make_unique<PollCycle>(m_state, *m_port, m_listener);
    // Reset here, so a Link that was stopped can be started again.
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

void Link::signal_poll()
{
    if (running())
        m_poll_event.set();
}

void Link::stop()
{
    if (!running())
        return;
    m_stopping = true;
    m_poll_event.set();
    m_thread.join();
    // The cycle was built from *m_port, so it is destroyed first, while the port still exists.
    m_cycle.reset();
    m_port.reset();
}

void Link::run()
{
    // Named so that tools (top -H, a debugger, a malloc probe) can tell it apart.
    ::pthread_setname_np(::pthread_self(), "halcyr-link");
    for (;;) {
        m_poll_event.wait();
        // Checked after every wake, so the wake from stop() ends the loop instead of running one
        // more cycle.
        if (m_stopping)
            return;
        m_cycle->run_once();
    }
}

}
