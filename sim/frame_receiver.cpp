/*
 * Turns the raw byte stream of the line into frame events. FrameReceiver::feed appends bytes to
 * m_buffer, and scan asks each recogniser in the order it was added about the bytes at the
 * buffer's head; the built-in PanelFrameRecogniser is always asked first. Bytes that no recogniser
 * can start are gathered in m_junk, with the first reason given, and reported as one Malformed
 * event placed in `out` ahead of the next good frame. A partial frame waits in m_buffer until more
 * bytes arrive or until expire, called at deadline(), finds the line quiet for longer than the
 * gap.
 */
#include "sim/frame_receiver.h"

#include "common/crc16.h"
#include "link/parameters.h"
#include "link/status_image.h"

#include <algorithm>

namespace halcyr::sim {

namespace {

Recognition need_more() { return { Recognition::Verdict::NeedMore, {}, {} }; }
Recognition not_this(std::string reason) { return { Recognition::Verdict::NotThis, {}, std::move(reason) }; }

// Copies the frame bytes out of the receive buffer, because scan erases the front of that buffer
// once the frame is consumed; items stay empty for idle and reconnect frames.
Recognition complete(FrameKind kind, std::span<const std::uint8_t> bytes, std::vector<ParameterItem> items = {})
{
    Recognition r;
    r.verdict = Recognition::Verdict::Complete;
    r.frame.kind = kind;
    r.frame.bytes.assign(bytes.begin(), bytes.end());
    r.frame.items = std::move(items);
    return r;
}

}

const char* frame_kind_name(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Request:
        return "request";
    case FrameKind::Idle:
        return "idle";
    case FrameKind::Reconnect:
        return "reconnect";
    case FrameKind::NodeCommand:
        return "node command";
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return "?";
}

Recognition PanelFrameRecogniser::recognise(std::span<const std::uint8_t> head) const
{
    if (head.empty())
        return need_more();

    // The reconnect frame says 6 in its first byte but is four bytes long;
    // 6 is no valid length for any other frame, so the byte alone tells.
    const auto& reconnect = link::kReconnectFrame;
    if (head[0] == reconnect[0]) {
        // Only the bytes received so far are compared, so a matching prefix yields NeedMore and a
        // mismatch at any byte rejects the head at once.
        std::size_t n = std::min(head.size(), reconnect.size());
        if (!std::equal(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(n), reconnect.begin()))
            return not_this("bad reconnect frame");
        if (n < reconnect.size())
            return need_more();
        return complete(FrameKind::Reconnect, head.first(reconnect.size()));
    }

    // The first byte is the whole frame length, CRC included; a length outside 7..108 is rejected
    // without waiting for more bytes.
    std::size_t length = head[0];
    if (length < kMinLength || length > kMaxLength)
        return not_this("bad length " + std::to_string(length));
    if (head.size() < length)
        return need_more();

    auto frame = head.first(length);
    if (!crc16_matches(frame))
        return not_this("bad CRC");

    // Byte 1 is the item count; items start at byte 2 and must end exactly at `end`, where the two
    // CRC bytes begin.
    std::size_t item_count = frame[1];
    std::size_t end = length - 2;
    if (item_count == 0) {
        // Only the idle frame carries no items: three zero bytes of padding.
        if (length == link::kIdleFrame.size() && frame[2] == 0 && frame[3] == 0 && frame[4] == 0)
            return complete(FrameKind::Idle, frame);
        return not_this("bad item layout");
    }

    std::vector<ParameterItem> items;
    items.reserve(item_count);
    std::size_t pos = 2;
    for (std::size_t i = 0; i < item_count; ++i) {
        if (pos + 3 > end)
            return not_this("bad item layout");
        ParameterItem item;
        // Each item is a big-endian two-byte id, a count, then that many value bytes; the id is
        // the image offset of the first value byte, so id plus count must fit in the image.
        item.id = static_cast<std::uint16_t>(frame[pos] << 8 | frame[pos + 1]);
        item.count = frame[pos + 2];
        // A count of 1..5 is the room in ParameterItem::bytes.
        if (item.count < 1 || item.count > item.bytes.size() || item.id + std::size_t { item.count } > link::kImageSize)
            return not_this("bad item layout");
        if (pos + 3 + item.count > end)
            return not_this("bad item layout");
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(pos + 3), item.count, item.bytes.begin());
        items.push_back(item);
        pos += 3 + item.count;
    }
    // Spare bytes between the last item and the CRC also reject the frame. Example: length 12 with
    // one five-byte item gives end 10 and pos 2+3+5 = 10, which is accepted.
    if (pos != end)
        return not_this("bad item layout");
    return complete(FrameKind::Request, frame, std::move(items));
}

FrameReceiver::FrameReceiver(Millis gap)
    : m_gap(gap)
{
    // The panel recogniser is added first, so it wins whenever another protocol would complete a
    // frame at the same bytes.
    m_recognisers.push_back(std::make_unique<PanelFrameRecogniser>());
}

void FrameReceiver::add_recogniser(std::unique_ptr<FrameRecogniser> recogniser)
{
    m_recognisers.push_back(std::move(recogniser));
}

void FrameReceiver::feed(std::span<const std::uint8_t> bytes, Millis now, std::vector<FrameEvent>& out)
{
    // An empty read leaves m_last_byte alone, so it cannot push the gap deadline back.
    if (bytes.empty())
        return;
    // Expiring first ends a stale partial frame before the new bytes join it, so bytes arriving
    // after a pause longer than the gap start afresh.
    expire(now, out);
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    m_last_byte = now;
    scan(out);
}

void FrameReceiver::expire(Millis now, std::vector<FrameEvent>& out)
{
    // The pause must exceed the gap: with the last byte at 100 ms and a 50 ms gap, expire does
    // nothing at 150 and reports at 151.
    if (buffered() == 0 || now - m_last_byte <= m_gap)
        return;
    // The line went quiet in the middle of a frame: whatever is buffered
    // will never complete.
    if (m_junk.empty())
        m_junk_reason = "incomplete frame";
    // Pending junk and the buffered partial frame go out together as one Malformed event, which
    // keeps the junk's earlier reason if it had one.
    m_junk.insert(m_junk.end(), m_buffer.begin(), m_buffer.end());
    m_buffer.clear();
    flush_junk(out);
}

std::optional<Millis> FrameReceiver::deadline() const
{
    if (buffered() == 0)
        return std::nullopt;
    // One past the gap, to match the strict comparison in expire; buffered() counts junk too, so
    // pending junk alone also sets a deadline.
    return m_last_byte + m_gap + Millis { 1 };
}

void FrameReceiver::scan(std::vector<FrameEvent>& out)
{
    std::size_t start = 0;
    while (start < m_buffer.size()) {
        std::span<const std::uint8_t> head(m_buffer.data() + start, m_buffer.size() - start);
        bool need_more = false;
        std::string reason;
        std::optional<Frame> frame;
        // The first complete frame ends the search; a NeedMore from any recogniser keeps the head
        // alive, and only the first NotThis reason is kept.
        for (const auto& recogniser : m_recognisers) {
            Recognition r = recogniser->recognise(head);
            if (r.verdict == Recognition::Verdict::Complete) {
                frame = std::move(r.frame);
                break;
            }
            if (r.verdict == Recognition::Verdict::NeedMore)
                need_more = true;
            else if (reason.empty())
                reason = std::move(r.reason);
        }
        if (frame) {
            // Junk in front of this frame is reported first, so events leave in the order their
            // bytes arrived.
            flush_junk(out);
            start += frame->bytes.size();
            out.emplace_back(std::move(*frame));
            continue;
        }
        if (need_more) {
            // A frame that is still waiting for bytes, with a whole good frame
            // already behind its start, was garbage whose first byte looked
            // like a length: give up on it rather than lose the good frame.
            std::size_t next = complete_frame_after(start);
            // With no complete frame further on, the partial frame may still finish, so scanning
            // stops and keeps it from start for the next feed.
            if (next == 0)
                break;
            if (m_junk.empty())
                m_junk_reason = "frame cut short";
            // Every byte from start up to the good frame joins the junk in one step, and the next
            // pass finds that frame at next.
            m_junk.insert(m_junk.end(), m_buffer.begin() + static_cast<std::ptrdiff_t>(start), m_buffer.begin() + static_cast<std::ptrdiff_t>(next));
            start = next;
            continue;
        }
        // No protocol can start a frame here: set this byte aside and look
        // for a frame from the next one.
        if (m_junk.empty())
            m_junk_reason = std::move(reason);
        m_junk.push_back(m_buffer[start]);
        ++start;
        // A long run of noise is reported in pieces of kMaxJunk bytes.
        if (m_junk.size() >= kMaxJunk)
            flush_junk(out);
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(start));
}

std::size_t FrameReceiver::complete_frame_after(std::size_t start) const
{
    // 0 can stand for none because any frame found starts at least one byte after start.
    for (std::size_t at = start + 1; at < m_buffer.size(); ++at) {
        std::span<const std::uint8_t> head(m_buffer.data() + at, m_buffer.size() - at);
        for (const auto& recogniser : m_recognisers)
            if (recogniser->recognise(head).verdict == Recognition::Verdict::Complete)
                return at;
    }
    return 0;
}

void FrameReceiver::flush_junk(std::vector<FrameEvent>& out)
{
    if (m_junk.empty())
        return;
    out.emplace_back(Malformed { std::move(m_junk), std::move(m_junk_reason) });
    m_junk.clear();
    m_junk_reason.clear();
}

std::string hex_bytes(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    // Three characters per byte cover two digits and the blank that goes before every byte but the
    // first.
    s.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (!s.empty())
            s += ' ';
        s += kDigits[b >> 4];
        s += kDigits[b & 0x0F];
    }
    return s;
}

}
