#include "bootloader/protocol.h"

#include <algorithm>
#include <cstdio>

namespace halcyr::boot {

void Protocol::reset()
{
    m_send_pending = false;
    m_unanswered = false;
    m_tx = {};
    m_tx_text.clear();
    m_rx_count = 0;
    m_expected = 0;
    m_receiving = false;
    m_reply_complete = false;
    m_reply_timeout = 0;
    m_step_waiting = false;
    m_resend_countdown = kResendTicks;
    m_unanswered_count = 0;
    m_retry_count = 0;
    m_retry = false;
    m_node_active = false;
    m_target_node = 0;
    m_current_node = 0;
    m_flags = {};
    m_image = nullptr;
    m_read_position = 0;
    m_block_number = 0;
    m_scan_active = false;
    m_scan_finished = false;
    m_scan_sent = false;
    m_scan_countdown = kScanRestartTicks;
}

void Protocol::both_logs(const std::string& line)
{
    m_host.add_line(LogId::Scan, line);
    m_host.add_line(LogId::Upload, line);
}

// ---------------------------------------------------------------------------
// Starting work

void Protocol::begin_node(std::uint8_t node, const MemoryImage& image)
{
    m_node_active = true;
    m_target_node = node;
    m_current_node = 0;
    m_flags = {};
    m_image = &image;
    m_read_position = 0;
    m_block_number = 0;
    m_step_waiting = false;
    m_retry = false;
    m_retry_count = 0;
    m_unanswered_count = 0;
    m_resend_countdown = kResendTicks;
}

void Protocol::begin_scan()
{
    m_scan_active = true;
    m_scan_finished = false;
    m_scan_sent = false;
    m_step_waiting = false;
    m_scan_countdown = kScanRestartTicks;
}

void Protocol::send(const RequestFrame& frame, std::string text, LogId log)
{
    m_tx = frame;
    m_tx_text = std::move(text);
    m_tx_log = log;
    m_expected = frame.reply_length;
    m_send_pending = true;
    m_step_waiting = true;
    if (!m_tx_text.empty())
        m_host.add_line(log, m_tx_text);
}

void Protocol::resend() { send(m_tx, m_tx_text, m_tx_log); }

// ---------------------------------------------------------------------------
// Receiver: a reply is taken as soon as all of its expected length has been
// read, else on the tick after its first byte was read with whatever of it
// has arrived by then.

void Protocol::receive()
{
    if (!m_receiving)
        return;
    if (m_reply_timeout == 0) {
        m_receiving = false;
        both_logs("No Response From Display I/O.");
        return;
    }
    --m_reply_timeout;

    std::size_t want = std::min(m_expected, kReceiveBuffer);
    if (m_rx_count > 0) {
        // The rest of a reply that came in two parts is taken along now.
        if (m_transport && m_rx_count < want)
            m_rx_count += m_transport->read_available(std::span(m_rx).subspan(m_rx_count, want - m_rx_count));
        m_receiving = false;
        m_reply_complete = true;
        return;
    }
    if (!m_transport || want == 0)
        return;
    if (m_transport->read_available(std::span(m_rx).first(1)) == 1) {
        m_rx_count = 1;
        if (want > 1)
            m_rx_count += m_transport->read_available(std::span(m_rx).subspan(1, want - 1));
        // All the reply there is to wait for has come: no need to give it
        // another tick. This is what lets a data block go every second tick.
        if (m_rx_count >= want) {
            m_receiving = false;
            m_reply_complete = true;
        }
    }
}

// ---------------------------------------------------------------------------
// Node steps

void Protocol::end_node(bool terminated)
{
    std::uint8_t node = m_target_node;
    m_node_active = false;
    m_step_waiting = false;
    m_send_pending = false;
    m_receiving = false;
    m_unanswered = false;
    if (terminated)
        m_host.add_line(LogId::Upload, "PROGRAMMING TERMINATED... MOVING ON TO NEXT NODE.");
    m_host.node_ended(node, terminated);
}

void Protocol::node_steps()
{
    if (!m_node_active)
        return;

    if (m_retry) {
        m_retry = false;
        if (m_retry_count > kMaxRetries) {
            m_retry_count = 0;
            end_node(true);
            return;
        }
        ++m_retry_count;
        resend();
    }

    if (m_resend_countdown > 0)
        --m_resend_countdown;
    if (m_resend_countdown == 0 && m_step_waiting) {
        if (m_unanswered_count < kMaxResends) {
            m_resend_countdown = kResendTicks;
            ++m_unanswered_count;
            m_unanswered = true;
            resend();
        } else if (!m_receiving) {
            // Ten resends and the last one timed out too: the board is not
            // going to answer for this node, so the upload goes on without it.
            end_node(true);
            return;
        }
    }

    if (m_step_waiting)
        return;

    m_resend_countdown = kResendTicks;
    m_retry_count = 0;
    m_unanswered_count = 0;
    if (m_flags.link_closed) {
        end_node(false);
    } else if (!m_flags.link_open) {
        send(open_link_frame(m_target_node), node_text(NodeText::OpenRequest, m_target_node));
    } else if (!m_flags.erased) {
        send(erase_frame(), node_text(NodeText::EraseRequest, m_current_node));
    } else if (!m_flags.address_accepted) {
        send(start_address_frame(), " << Sending Flash Starting Address...");
    } else if (!m_flags.all_sent) {
        send_next_data_block();
    } else {
        send(close_link_frame(m_target_node), node_text(NodeText::CloseRequest, m_target_node));
    }
}

void Protocol::send_next_data_block()
{
    std::size_t end = m_image ? m_image->end() : 0;
    if (m_read_position >= end) {
        m_flags.all_sent = true;
        m_step_waiting = false;
        return;
    }
    std::size_t n = std::min(kBlockSize, end - m_read_position);
    send(data_block_frame(m_block_number, m_image->bytes().subspan(m_read_position, n)), {});
    ++m_block_number; // wraps from 255 to 0
    m_read_position += n;

    char text[64];
    std::snprintf(text, sizeof text, " >> File Upload Progress:  %3.1f %%", static_cast<double>(m_read_position) / static_cast<double>(end) * 100.0);
    m_host.replace_last_line(LogId::Upload, text);
    if (m_read_position == end)
        m_host.add_line(LogId::Upload, "  ");
}

// ---------------------------------------------------------------------------
// Scan step

void Protocol::scan_step()
{
    if (!scan_in_progress())
        return;
    if (--m_scan_countdown <= 0) {
        // Nothing came back: ask again.
        m_scan_countdown = kScanRestartTicks;
        m_flags = {};
        m_step_waiting = false;
        m_scan_sent = false;
    }
    if (m_step_waiting || m_scan_sent)
        return;
    m_scan_sent = true;
    send(scan_frame(), "Scan of Network in Progress...", LogId::Scan);
    m_host.add_line(LogId::Scan, "  ");
}

// ---------------------------------------------------------------------------
// Reply handler

void Protocol::negative(Command command)
{
    switch (command) {
    case Command::Link:
        m_host.add_line(LogId::Upload, node_text(NodeText::LinkFailed, m_tx.bytes[2]));
        m_current_node = 0;
        m_retry = true;
        return; // the resend sets step waiting again at once
    case Command::Erase:
        m_host.add_line(LogId::Upload, node_text(NodeText::EraseFailed, m_current_node));
        m_retry = true;
        break;
    case Command::StartAddress:
        m_host.add_line(LogId::Upload, " >> Flash Start Address NOT Accepted. [02]");
        m_host.pause(kStepPauseMs);
        m_retry = true;
        break;
    case Command::DataBlock:
        m_host.add_line(LogId::Upload, " >> Flash Write Failed! [03]");
        m_host.pause(kStepPauseMs);
        m_retry = true;
        break;
    case Command::Scan:
        m_host.add_line(LogId::Scan, "Scan reply damaged... Scanning again.");
        m_scan_sent = false;
        break;
    case Command::None:
        return;
    }
    m_step_waiting = false;
}

// A step's line in the upload log, followed by the blank line that
// separates the steps.
void Protocol::log_step(const std::string& line)
{
    m_host.add_line(LogId::Upload, line);
    m_host.add_line(LogId::Upload, "  ");
}

void Protocol::handle_reply()
{
    if (!m_reply_complete)
        return;
    m_reply_complete = false;
    std::span<const std::uint8_t> reply(m_rx.data(), m_rx_count);
    m_rx_count = 0;

    // A reply whose CRC does not match could say "erased" or "written" when
    // the node said no: it counts as a refusal of the step it answers.
    if (!reply_intact(reply)) {
        negative(m_tx.command());
        return;
    }
    auto at = [&](std::size_t i) -> std::uint8_t { return i < reply.size() ? reply[i] : 0; };
    bool open_requested = m_tx.command() == Command::Link && m_tx.bytes[3] == 0x01;

    switch (reply[0]) {
    case 0x81:
        if (open_requested && at(3) == 1) {
            m_current_node = at(2);
            m_flags.link_open = true;
            log_step(node_text(NodeText::LinkOpen, m_current_node));
        } else if (open_requested && at(3) != 0) {
            negative(Command::Link);
            return;
        } else {
            m_flags.link_closed = true;
            log_step(node_text(NodeText::LinkClosed, at(2)));
            m_current_node = 0;
        }
        break;
    case 0x82:
        if (at(4) != 1) {
            negative(Command::Erase);
            return;
        }
        log_step(node_text(NodeText::Erased, m_current_node));
        m_flags.erased = true;
        break;
    case 0x83:
        if (at(3) != 1) {
            negative(Command::StartAddress);
            return;
        }
        log_step(" >> Flash Start Address Accepted. [01]");
        m_host.pause(kStepPauseMs);
        m_flags.address_accepted = true;
        break;
    case 0x84:
        if (at(2) == 0) {
            negative(Command::DataBlock);
            return;
        }
        break;
    case 0x85:
        m_scan_finished = true;
        m_host.scan_reply(reply);
        break;
    default:
        return;
    }
    m_step_waiting = false;
}

// ---------------------------------------------------------------------------
// Transmitter

void Protocol::transmit()
{
    if (!m_send_pending)
        return;
    m_send_pending = false;
    m_rx_count = 0;
    m_reply_complete = false;
    if (m_transport)
        m_transport->purge();
    m_receiving = true;
    m_reply_timeout = kReplyTimeoutTicks;
    if (m_unanswered) {
        both_logs("No Response... Trying Again.");
        m_unanswered = false;
    }
    if (m_transport)
        m_transport->write(m_tx.wire());
}

}
