#include "bootloader/protocol.h"

#include <algorithm>
#include <cstdio>

namespace halcyr::boot {

namespace {

// A node being given up on is only asked a few times to close its link:
// the board that stopped answering its steps will not answer this either.
constexpr int kGiveUpResends = 2;

}

void Protocol::reset()
{
    m_tx = {};
    m_rx = {};
    m_attempts = {};
    m_node = {};
    m_scan = {};
}

void Protocol::tick()
{
    receive();
    node_steps();
    scan_step();
    handle_reply();
    transmit();
}

void Protocol::both_logs(const std::string& line)
{
    m_host.add_line(LogId::Scan, line);
    m_host.add_line(LogId::Upload, line);
}

// A step's line in the upload log, followed by the blank line that
// separates the steps.
void Protocol::log_step(const std::string& line)
{
    m_host.add_line(LogId::Upload, line);
    m_host.add_line(LogId::Upload, "  ");
}

// ---------------------------------------------------------------------------
// Starting and stopping work

void Protocol::begin_node(std::uint8_t node, const MemoryImage& image)
{
    m_node = NodeRun { .active = true, .target = node, .image = &image };
    m_attempts = {};
}

void Protocol::abandon_node()
{
    if (!m_node.active || m_node.giving_up)
        return;
    m_host.add_line(LogId::Upload, "UPLOAD STOPPED... CLOSING THE LINK TO " + node_display_name(m_node.target) + ".");
    m_node.giving_up = true;
    m_node.step = Step::CloseLink;
    // Whatever was awaited no longer matters: the close goes out next.
    m_attempts = {};
    m_tx.pending = false;
    m_rx = {};
}

void Protocol::begin_scan()
{
    m_scan = ScanRun { .active = true };
    m_attempts.waiting = false;
}

void Protocol::end_scan()
{
    if (!m_scan.active)
        return;
    m_scan = {};
    if (m_tx.frame.command() == Command::Scan) {
        m_tx.pending = false;
        m_attempts.waiting = false;
        m_rx = {};
    }
}

void Protocol::send(const RequestFrame& frame, std::string text, LogId log)
{
    m_tx.frame = frame;
    m_tx.text = std::move(text);
    m_tx.log = log;
    m_tx.pending = true;
    m_attempts.waiting = true;
    m_attempts.resend_countdown = kResendTicks;
    if (!m_tx.text.empty())
        m_host.add_line(log, m_tx.text);
}

void Protocol::resend()
{
    RequestFrame frame = m_tx.frame;
    std::string text = m_tx.text;
    send(frame, std::move(text), m_tx.log);
}

// ---------------------------------------------------------------------------
// Receiver: a reply is taken as soon as all of it has been read, as its
// length byte tells, else on the tick after its first byte was read with
// whatever of it has arrived by then.

void Protocol::receive()
{
    if (!m_rx.receiving)
        return;
    if (m_rx.timeout == 0) {
        m_rx.receiving = false;
        both_logs("No Response From Display I/O.");
        return;
    }
    --m_rx.timeout;

    bool started_earlier = m_rx.count > 0;
    auto whole_length = [this] { return m_rx.count < 2 ? std::size_t { 2 } : std::min(std::size_t { m_rx.bytes[1] } + 4, kReceiveBuffer); };
    while (m_transport && m_rx.count < whole_length()) {
        std::size_t n = m_transport->read_available(std::span(m_rx.bytes).subspan(m_rx.count, whole_length() - m_rx.count));
        if (n == 0)
            break;
        m_rx.count += n;
    }
    // A whole reply is handled in the tick it arrived: this is what lets a
    // data block go every second tick.
    bool whole = m_rx.count >= 2 && m_rx.count >= whole_length();
    if (whole || started_earlier) {
        m_rx.receiving = false;
        m_rx.complete = true;
    }
}

// ---------------------------------------------------------------------------
// Node steps

void Protocol::end_node(bool programmed)
{
    std::uint8_t node = m_node.target;
    m_node = {};
    m_attempts = {};
    m_tx.pending = false;
    m_tx.unanswered = false;
    m_rx.receiving = false;
    m_host.node_ended(node, programmed);
}

// The node cannot be programmed now: its link is closed, then it ends.
void Protocol::give_up()
{
    if (!m_node.giving_up)
        m_host.add_line(LogId::Upload, "PROGRAMMING TERMINATED... MOVING ON TO NEXT NODE.");
    m_node.giving_up = true;
    if (m_node.step == Step::CloseLink || m_node.step == Step::Done) {
        end_node(false);
        return;
    }
    m_node.step = Step::CloseLink;
    m_attempts = {};
}

void Protocol::restart_node(const char* why)
{
    std::string line = std::string(" !! ") + why;
    if (++m_node.restarts > kMaxRestarts) {
        m_host.add_line(LogId::Upload, line + ".");
        give_up();
        return;
    }
    m_host.add_line(LogId::Upload, line + "... Starting " + node_display_name(m_node.target) + " again from its link.");
    m_node.step = Step::OpenLink;
    m_node.current = 0;
    m_node.read_position = 0;
    m_node.block_number = 0;
    m_attempts = {};
}

void Protocol::step_done(Step next)
{
    m_node.step = next;
    m_attempts.waiting = false;
}

void Protocol::node_steps()
{
    if (!m_node.active)
        return;

    if (m_attempts.retry) {
        m_attempts.retry = false;
        if (m_attempts.refusals > kMaxRetries) {
            give_up();
            if (!m_node.active)
                return;
        } else {
            ++m_attempts.refusals;
            resend();
        }
    }

    if (m_attempts.resend_countdown > 0)
        --m_attempts.resend_countdown;
    if (m_attempts.resend_countdown == 0 && m_attempts.waiting) {
        int resends = m_node.giving_up ? kGiveUpResends : kMaxResends;
        if (m_tx.frame.command() == Command::DataBlock) {
            // The node may have written the block and only its reply was
            // lost: the same block again would be out of sequence.
            restart_node("No reply to a data block");
        } else if (m_attempts.unanswered < resends) {
            ++m_attempts.unanswered;
            m_tx.unanswered = true;
            resend();
        } else if (!m_rx.receiving) {
            give_up();
        }
        if (!m_node.active)
            return;
    }

    if (m_attempts.waiting)
        return;
    m_attempts = {};
    send_step();
}

void Protocol::send_step()
{
    switch (m_node.step) {
    case Step::OpenLink:
        send(open_link_frame(m_node.target), node_text(NodeText::OpenRequest, m_node.target));
        break;
    case Step::Erase:
        m_node.erase_sent = true;
        send(erase_frame(), node_text(NodeText::EraseRequest, m_node.current));
        break;
    case Step::StartAddress:
        send(start_address_frame(), " << Sending Flash Starting Address...");
        break;
    case Step::Data:
        send_next_data_block();
        break;
    case Step::CloseLink:
        send(close_link_frame(m_node.target), node_text(NodeText::CloseRequest, m_node.target));
        break;
    case Step::Done:
        end_node(!m_node.giving_up);
        break;
    }
}

void Protocol::send_next_data_block()
{
    std::size_t end = m_node.image ? m_node.image->end() : 0;
    if (m_node.read_position >= end) {
        m_node.step = Step::CloseLink;
        send_step();
        return;
    }
    std::size_t n = std::min(kBlockSize, end - m_node.read_position);
    send(data_block_frame(m_node.block_number, m_node.image->bytes().subspan(m_node.read_position, n)), {});
    ++m_node.block_number; // wraps from 255 to 0
    m_node.read_position += n;

    char text[64];
    std::snprintf(text, sizeof text, " >> File Upload Progress:  %3.1f %%",
        static_cast<double>(m_node.read_position) / static_cast<double>(end) * 100.0);
    m_host.replace_last_line(LogId::Upload, text);
    if (m_node.read_position == end)
        m_host.add_line(LogId::Upload, "  ");
}

// ---------------------------------------------------------------------------
// Scan step

void Protocol::scan_step()
{
    if (!scan_in_progress())
        return;
    if (--m_scan.countdown <= 0) {
        // Nothing came back: ask again.
        m_scan.countdown = kScanRestartTicks;
        m_attempts.waiting = false;
        m_scan.sent = false;
    }
    if (m_attempts.waiting || m_scan.sent)
        return;
    m_scan.sent = true;
    send(scan_frame(), "Scan of Network in Progress...", LogId::Scan);
    m_host.add_line(LogId::Scan, "  ");
}

// ---------------------------------------------------------------------------
// Reply handler

// The node said no: the same request goes again on the next tick, until
// the refusals run out.
void Protocol::refused()
{
    switch (m_tx.frame.command()) {
    case Command::Link:
        m_host.add_line(LogId::Upload, node_text(NodeText::LinkFailed, m_tx.frame.bytes[2]));
        m_node.current = 0;
        break;
    case Command::Erase:
        m_host.add_line(LogId::Upload, node_text(NodeText::EraseFailed, m_node.current));
        break;
    case Command::StartAddress:
        m_host.add_line(LogId::Upload, " >> Flash Start Address NOT Accepted. [02]");
        m_host.pause(kStepPauseMs);
        break;
    case Command::DataBlock:
        m_host.add_line(LogId::Upload, " >> Flash Write Failed! [03]");
        m_host.pause(kStepPauseMs);
        break;
    case Command::Scan:
    case Command::None:
        return;
    }
    m_attempts.retry = true;
    m_attempts.waiting = false;
}

// A reply that cannot be read says nothing of what the node did. Link,
// erase, start address and close can simply be asked again; a data block
// cannot (see restart_node()).
void Protocol::reply_damaged()
{
    switch (m_tx.frame.command()) {
    case Command::Scan:
        m_host.add_line(LogId::Scan, "Scan reply damaged... Scanning again.");
        m_scan.sent = false;
        m_attempts.waiting = false;
        return;
    case Command::DataBlock:
        restart_node("Reply to a data block damaged");
        return;
    case Command::None:
        return;
    default:
        m_host.add_line(LogId::Upload, " >> Reply damaged... Trying Again.");
        m_attempts.retry = true;
        m_attempts.waiting = false;
        return;
    }
}

void Protocol::handle_reply()
{
    if (!m_rx.complete)
        return;
    m_rx.complete = false;
    std::span<const std::uint8_t> reply(m_rx.bytes.data(), m_rx.count);
    Command command = m_tx.frame.command();
    bool for_scan = command == Command::Scan;
    if (for_scan ? !scan_in_progress() : !m_node.active)
        return; // nothing awaits it any more

    switch (check_reply(m_tx.frame, reply)) {
    case ReplyVerdict::Damaged:
        reply_damaged();
        return;
    case ReplyVerdict::Unmatched: {
        // A late answer to an earlier request, or another node's: the one
        // awaited may still come.
        char text[80];
        std::snprintf(text, sizeof text, " >> Reply %02X %02X... does not answer the request %02X: ignored.", unsigned { reply[0] },
            unsigned { reply[1] }, unsigned { m_tx.frame.bytes[0] });
        m_host.add_line(m_tx.log, text);
        m_rx.count = 0;
        m_rx.receiving = m_rx.timeout > 0;
        return;
    }
    case ReplyVerdict::Refused:
        refused();
        return;
    case ReplyVerdict::Done:
        break;
    }

    switch (command) {
    case Command::Link:
        if (m_tx.frame.opens_link()) {
            m_node.current = reply[2];
            log_step(node_text(NodeText::LinkOpen, m_node.current));
            step_done(Step::Erase);
        } else {
            log_step(node_text(NodeText::LinkClosed, reply[2]));
            m_node.current = 0;
            step_done(Step::Done);
        }
        break;
    case Command::Erase:
        log_step(node_text(NodeText::Erased, m_node.current));
        step_done(Step::StartAddress);
        break;
    case Command::StartAddress:
        log_step(" >> Flash Start Address Accepted. [01]");
        m_host.pause(kStepPauseMs);
        step_done(Step::Data);
        break;
    case Command::DataBlock:
        step_done(Step::Data);
        break;
    case Command::Scan:
        m_scan.finished = true;
        m_attempts.waiting = false;
        m_host.scan_reply(reply);
        break;
    case Command::None:
        break;
    }
}

// ---------------------------------------------------------------------------
// Transmitter

void Protocol::transmit()
{
    if (!m_tx.pending)
        return;
    m_tx.pending = false;
    m_rx = {};
    if (m_transport)
        m_transport->purge();
    m_rx.receiving = true;
    m_rx.timeout = kReplyTimeoutTicks;
    if (m_tx.unanswered) {
        both_logs("No Response... Trying Again.");
        m_tx.unanswered = false;
    }
    if (m_transport)
        m_transport->write(m_tx.frame.wire());
}

}
