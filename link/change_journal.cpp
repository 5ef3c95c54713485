#include "link/change_journal.h"

namespace halcyr::link {

ChangeJournalQueue::ChangeJournalQueue(const platform::Clock& clock)
    : m_clock(clock)
{
    // The system clock reads the time zone on its first call, which
    // allocates; later calls do not.
    [[maybe_unused]] platform::LocalTime warm = m_clock.local_time();
}

bool ChangeJournalQueue::post(JournalEvent event)
{
    event.at = m_clock.local_time();
    const std::size_t head = m_head.load();
    if (head - m_tail.load() >= kSlots) {
        m_lost.fetch_add(1);
        return false;
    }
    m_ring[head % kSlots] = event;
    m_head.store(head + 1);
    // The event is in place before the reader can see the flag clear again.
    return !m_wake_pending.exchange(true);
}

std::size_t ChangeJournalQueue::take(std::span<JournalEvent> out)
{
    m_wake_pending.store(false);
    std::size_t tail = m_tail.load();
    const std::size_t head = m_head.load();
    std::size_t n = 0;
    for (; tail != head && n < out.size(); ++tail)
        out[n++] = m_ring[tail % kSlots];
    m_tail.store(tail);
    return n;
}

}
