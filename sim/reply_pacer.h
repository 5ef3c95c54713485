#pragma once

#include "sim/frame_receiver.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halcyr::sim {

// Holds reply bytes until the line may take them. Unpaced, everything is
// due at once; paced, bytes become due at the speed of 38400 baud with 11
// bits per character, as a real board's UART sends them.
class ReplyPacer {
public:
    static constexpr double kByteMillis = 11.0 * 1000.0 / 38400.0;
    // A reader that takes nothing lets at most this much wait; more replies
    // are dropped, as a line with nobody listening loses them.
    static constexpr std::size_t kMaxQueued = 4 * 302;

    explicit ReplyPacer(bool paced) : m_paced(paced) { }

    // False when the bytes were dropped.
    bool queue(std::span<const std::uint8_t> bytes, Millis now);
    // The bytes that may be written by `now`.
    std::span<const std::uint8_t> due(Millis now) const;
    void consumed(std::size_t count);
    void clear();

    // When the next byte becomes due; nullopt when nothing waits or it is
    // already due.
    std::optional<Millis> deadline(Millis now) const;
    bool empty() const { return m_pending.empty(); }

private:
    bool m_paced;
    std::vector<std::uint8_t> m_pending;
    double m_next_byte = 0; // ms: when the next pending byte may go
};

}
