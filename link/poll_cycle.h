#pragma once

#include "link/decoder.h"
#include "link/link_state.h"
#include "link/parameters.h"
#include "platform/serial_port.h"

#include <array>
#include <cstdint>

namespace halcyr::link {

// Told about every good image, on the link thread, after the lock is released.
class LinkListener {
public:
    virtual ~LinkListener() = default;
    virtual void status_decoded(const DecodeResult& result) = 0;
};

// Which frame a cycle wrote.
enum class SentFrame : std::uint8_t { Request, Idle, Reconnect };

// One poll cycle: read the reply to the previous frame, check and decode
// it, choose and write the next frame. The link thread runs it once per
// poll event; tests run it directly over a scripted port.
class PollCycle {
public:
    static constexpr std::uint32_t kHoldOffCycles = 10;

    PollCycle(LinkState& state, platform::SerialTransport& port, LinkListener* listener = nullptr);

    SentFrame run_once();

    std::uint32_t hold_off() const { return m_hold_off; }
    std::uint64_t good_replies() const { return m_good_replies; }
    std::uint64_t dropped_replies() const { return m_dropped_replies; }

private:
    bool take_reply(std::size_t length);

    LinkState& m_state;
    platform::SerialTransport& m_port;
    LinkListener* m_listener;
    std::array<std::uint8_t, kReplySize> m_reply {};
    std::array<std::uint8_t, kRequestBufferSize> m_request {};
    std::uint32_t m_hold_off = 0;
    std::uint64_t m_good_replies = 0;
    std::uint64_t m_dropped_replies = 0;
};

}
