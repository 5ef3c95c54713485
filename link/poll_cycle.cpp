#include "link/poll_cycle.h"

#include "common/crc16.h"

#include <span>

namespace halcyr::link {

PollCycle::PollCycle(LinkState& state, platform::SerialTransport& port, LinkListener* listener)
    : m_state(state)
    , m_port(port)
    , m_listener(listener)
{
}

bool PollCycle::take_reply(std::size_t length)
{
    // A short or damaged reply is dropped; only the watchdog notices.
    if (length != kReplySize || !crc16_matches(m_reply)) {
        if (length > 0)
            ++m_dropped_replies;
        return false;
    }
    ++m_good_replies;
    m_state.refresh_watchdog();
    auto image = std::span<const std::uint8_t, kReplySize>(m_reply).first<kImageSize>();
    DecodeResult result = m_state.decode(image);
    if (m_listener)
        m_listener->status_decoded(result);
    return true;
}

SentFrame PollCycle::run_once()
{
    // The reply to the frame written last cycle has had 350 ms to arrive.
    std::size_t length = m_port.read_available(m_reply);
    take_reply(length);

    if (m_hold_off > 0)
        --m_hold_off;

    std::span<const std::uint8_t> frame;
    SentFrame sent;
    if (m_hold_off == 0 && m_state.take_reconnect_request()) {
        m_hold_off = kHoldOffCycles;
        frame = kReconnectFrame;
        sent = SentFrame::Reconnect;
    } else {
        // Assembled in every cycle; the hold-off only keeps it off the wire.
        std::size_t length = m_state.assemble_request_frame(m_request, m_hold_off >= 2);
        sent = length > 0 ? SentFrame::Request : SentFrame::Idle;
        frame = length > 0 ? std::span<const std::uint8_t>(m_request.data(), length) : std::span<const std::uint8_t>(kIdleFrame);
    }

    // Every cycle starts with empty buffers: whatever came after the read is stale.
    m_port.purge();
    m_port.write(frame);
    return sent;
}

}
