/*
 * An auto-reset event made of a mutex, a condition variable and a flag: set() raises the flag and
 * the wait that sees it clears it, so several sets before a wait wake it once.
 */
#include "platform/poll_event.h"

namespace halcyr::platform {

void PollEvent::set()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_one();
}

void PollEvent::wait()
{
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

bool PollEvent::wait_for(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [this] { return m_signalled; }))
        return false;
    m_signalled = false;
    return true;
}

}
