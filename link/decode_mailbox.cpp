#include "link/decode_mailbox.h"

namespace halcyr::link {

namespace {

enum Request : std::uint32_t {
    kRelayout = 1u << 0,
    kUpdateBatchButtons = 1u << 1,
};

}

bool DecodeMailbox::post(const DecodeResult& result)
{
    if (!result.anything())
        return false;
    // A deferred command only wakes the reader: it waits in the link state.
    std::uint32_t requests = (result.relayout ? kRelayout : 0u) | (result.update_batch_buttons ? kUpdateBatchButtons : 0u);
    m_views.fetch_or(result.repaint.bits());
    m_requests.fetch_or(requests);
    if (result.record_warning) {
        std::size_t head = m_head.load();
        if (head - m_tail.load() < kWarningSlots) {
            m_ring[head % kWarningSlots] = *result.record_warning;
            m_head.store(head + 1);
        } else {
            m_lost.fetch_add(1);
        }
    }
    // Everything above is in place before the reader can see the flag clear
    // again, so a post never goes unseen.
    return !m_wake_pending.exchange(true);
}

DecodeMailbox::Contents DecodeMailbox::take()
{
    // Cleared first: whatever is posted after this wakes the reader again.
    m_wake_pending.store(false);
    Contents c;
    c.changes.repaint = ViewSet::from_bits(m_views.exchange(0));
    std::uint32_t requests = m_requests.exchange(0);
    c.changes.relayout = requests & kRelayout;
    c.changes.update_batch_buttons = requests & kUpdateBatchButtons;
    std::size_t tail = m_tail.load();
    const std::size_t head = m_head.load();
    for (; tail != head; ++tail)
        c.warnings[c.warning_count++] = m_ring[tail % kWarningSlots];
    m_tail.store(tail);
    c.warnings_lost = m_lost.exchange(0);
    return c;
}

}
