#pragma once

#include "link/link.h"
#include "link/link_state.h"
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace halcyr::testing {

// Stands in for the panel's timers in link tests: the 175 ms tick signals
// a poll on every second tick, the 1 s tick sends the clock and counts the
// watchdog down, and while the link is lost the reconnect request is renewed
// every 300 ms as the warning window does.
class PanelTimers {
public:
    PanelTimers(link::LinkState& state, link::Link& link)
        : m_state(state)
        , m_link(link)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~PanelTimers()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void run()
    {
        using namespace std::chrono;
        auto start = steady_clock::now();
        long ticks_175 = 0, ticks_1000 = 0, ticks_300 = 0;
        while (!m_stop) {
            auto now = steady_clock::now();
            auto elapsed = duration_cast<milliseconds>(now - start).count();
            while ((ticks_175 + 1) * 175 <= elapsed) {
                ++ticks_175;
                if (ticks_175 % 2 == 0)
                    m_link.signal_poll();
            }
            while ((ticks_1000 + 1) * 1000 <= elapsed) {
                ++ticks_1000;
                m_state.one_second_tick(m_clock.local_time());
            }
            while ((ticks_300 + 1) * 300 <= elapsed) {
                ++ticks_300;
                if (!m_state.link_is_up())
                    m_state.request_reconnect();
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
    }

    link::LinkState& m_state;
    link::Link& m_link;
    platform::SystemClock m_clock;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

}
