/*
 * Queues reply bytes and releases them all at once, or, when paced, at one byte per kByteMillis
 * counted from m_next_byte. The caller writes what due returns, reports the count with consumed,
 * and waits until deadline.
 */
#include "sim/reply_pacer.h"

#include <algorithm>
#include <cmath>

namespace halcyr::sim {

bool ReplyPacer::queue(std::span<const std::uint8_t> bytes, Millis now)
{
    // A whole reply is dropped, never split, when it would pass kMaxQueued.
    if (m_pending.size() + bytes.size() > kMaxQueued)
        return false;
    if (m_pending.empty())
        m_next_byte = std::max(m_next_byte, static_cast<double>(now.count()));
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    return true;
}

std::span<const std::uint8_t> ReplyPacer::due(Millis now) const
{
    if (!m_paced)
        return m_pending;
    double t = static_cast<double>(now.count());
    if (m_pending.empty() || t < m_next_byte)
        return {};
    // E.g. 1 ms past m_next_byte gives floor(1 / 0.286) + 1 = 4 bytes due.
    auto count = static_cast<std::size_t>(std::floor((t - m_next_byte) / kByteMillis)) + 1;
    return { m_pending.data(), std::min(count, m_pending.size()) };
}

void ReplyPacer::consumed(std::size_t count)
{
    count = std::min(count, m_pending.size());
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
    // Advancing by bytes written, not by the clock, keeps later bytes on the wire schedule.
    m_next_byte += static_cast<double>(count) * kByteMillis;
}

void ReplyPacer::clear() { m_pending.clear(); }

std::optional<Millis> ReplyPacer::deadline(Millis now) const
{
    if (!m_paced || m_pending.empty())
        return std::nullopt;
    // Wake a little late so each write carries a handful of bytes.
    auto next = Millis { static_cast<long long>(std::ceil(m_next_byte)) + 2 };
    return std::max(next, now + Millis { 1 });
}

}
