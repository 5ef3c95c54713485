#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace halcyr::platform {

// An auto-reset event: set() wakes one wait and the event is clear again.
// Sets that come while nobody waits are kept as one.
class PollEvent {
public:
    void set();
    void wait();
    // False on time-out.
    bool wait_for(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

}
