#pragma once

#include "link/decoder.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace halcyr::link {

// Carries what the decodes asked for from the link thread to the
// user-interface thread without allocating or waiting on the link thread:
// repaints and requests are merged into atomic bits, warnings to record wait
// in a fixed ring, and only the first post after the reader emptied the box
// asks for a wake-up. One writer (the link thread), one reader.
//
// The ring holds the warnings of a user-interface thread stalled for
// minutes (a warning can come with every poll, 350 ms apart); what comes
// beyond that is counted, and the count is recorded in the history in its
// place.
class DecodeMailbox {
public:
    static constexpr std::size_t kWarningSlots = 1024;

    // Link thread. True when the reader has to be woken: nothing was waiting
    // for it. A decode that asks for nothing is not posted.
    bool post(const DecodeResult& result);

    struct Contents {
        DecodeResult changes; // every post since the last take, merged; no warning in it
        std::array<WarningPair, kWarningSlots> warnings {};
        std::size_t warning_count = 0; // in the order they were decoded
        std::uint32_t warnings_lost = 0; // came while the ring was full
    };

    // User-interface thread: everything posted since the last take.
    Contents take();

private:
    std::atomic<std::uint32_t> m_views { 0 };
    std::atomic<std::uint32_t> m_requests { 0 };
    std::array<WarningPair, kWarningSlots> m_ring {};
    std::atomic<std::size_t> m_head { 0 }; // advanced by the writer
    std::atomic<std::size_t> m_tail { 0 }; // advanced by the reader
    std::atomic<std::uint32_t> m_lost { 0 };
    std::atomic<bool> m_wake_pending { false };
};

}
