/*
 * Builds the request frames sent to the board and judges the replies that come back. Every frame
 * is its head bytes followed by a CRC-16 over them, and it carries the length of the reply it
 * expects. check_reply compares that length with the reply's own length byte plus the four bytes
 * of an empty reply. node_display_name and node_text build the progress lines written to the logs.
 */
#include "bootloader/frames.h"

#include "common/crc16.h"
#include "common/nodes.h"

#include <algorithm>
#include <initializer_list>

namespace halcyr::boot {

namespace {

// Copies the head, appends the CRC right after it and counts both: {0x05, 0x00} gives a 4-byte
// frame.
RequestFrame make(std::initializer_list<std::uint8_t> head, std::size_t reply_length)
{
    RequestFrame f;
    std::copy(head.begin(), head.end(), f.bytes.begin());
    append_crc16(f.bytes, head.size());
    f.length = head.size() + 2;
    f.reply_length = reply_length;
    return f;
}

}

// The expected 164-byte scan reply carries a length byte of 160.
RequestFrame scan_frame() { return make({ 0x05, 0x00 }, 164); }
RequestFrame open_link_frame(std::uint8_t node) { return make({ 0x01, 0x02, node, 0x01 }, 6); }
RequestFrame close_link_frame(std::uint8_t node) { return make({ 0x01, 0x02, node, 0x00 }, 6); }
RequestFrame erase_frame() { return make({ 0x02, 0x02, 0x00, 0xFF }, 7); }
RequestFrame start_address_frame() { return make({ 0x03, 0x01, 0x00 }, 6); }

RequestFrame data_block_frame(std::uint8_t block_number, std::span<const std::uint8_t> data)
{
    RequestFrame f;
    f.bytes[0] = static_cast<std::uint8_t>(Command::DataBlock);
    f.bytes[1] = 0x00;
    f.bytes[2] = block_number;
    std::size_t n = std::min(data.size(), kBlockSize);
    std::copy_n(data.begin(), n, f.bytes.begin() + 3);
    // Short data is padded: 100 bytes fill offsets 3..102, 0xFF fills 103..258 and the CRC takes
    // 259 and 260, so every block goes out at the full 261 bytes.
    std::fill(f.bytes.begin() + 3 + static_cast<std::ptrdiff_t>(n), f.bytes.begin() + 3 + kBlockSize, 0xFF);
    append_crc16(f.bytes, 3 + kBlockSize);
    f.length = kMaxFrame;
    f.reply_length = 5;
    return f;
}

bool reply_intact(std::span<const std::uint8_t> reply)
{
    if (reply.size() < 4)
        return false;
    // Bytes past the declared length are ignored: a length byte of 2 checks the CRC over the first
    // 6 bytes only.
    std::size_t length = std::size_t { reply[1] } + 4;
    return length <= reply.size() && crc16_matches(reply.first(length));
}

ReplyVerdict check_reply(const RequestFrame& request, std::span<const std::uint8_t> reply)
{
    if (!reply_intact(reply))
        return ReplyVerdict::Damaged;
    Command command = request.command();
    // The reply must carry the request's code with 0x80 set and exactly the length this request
    // expects; anything else is treated as someone else's answer.
    if (command == Command::None || reply[0] != (static_cast<std::uint8_t>(command) | kReplyFlag)
        || std::size_t { reply[1] } + 4 != request.reply_length)
        return ReplyVerdict::Unmatched;
    auto said = [](bool yes) { return yes ? ReplyVerdict::Done : ReplyVerdict::Refused; };
    switch (command) {
    case Command::Link:
        if (reply[2] != request.bytes[2])
            return ReplyVerdict::Unmatched; // another node's link
        // An open answered "closed" did not open anything; a close is
        // closed once the board answers it, whatever it says.
        return said(!request.opens_link() || reply[3] == 1);
    case Command::Erase:
        // The 7-byte erase reply has three payload bytes, and the status is read from the last of
        // them.
        return said(reply[4] == 1);
    case Command::StartAddress:
        return said(reply[3] == 1);
    case Command::DataBlock:
        // A data block reply has one payload byte, and any non-zero value counts as written.
        return said(reply[2] != 0);
    case Command::Scan:
        // A matched scan reply is always accepted; reading its content is left to the caller.
        return ReplyVerdict::Done;
    case Command::None:
        break;
    }
    return ReplyVerdict::Unmatched;
}

std::string node_display_name(unsigned node, bool interface_after_number)
{
    int unit = node_unit_number(node);
    switch (node_kind(node)) {
    case NodeKind::DisplayIo:
        return "Display I/O";
    case NodeKind::FanHeater:
        return "Fan/Heater #" + std::to_string(unit);
    case NodeKind::FanHeaterInterface:
        // Only node_text's LinkOpen asks for the form with the number before "Interface".
        return interface_after_number ? "Fan/Heater #" + std::to_string(unit) + " Interface"
                                      : "Fan/Heater Interface #" + std::to_string(unit);
    case NodeKind::MainIo:
        return "Main I/O";
    case NodeKind::MoistureControl:
        return "Moisture Control";
    case NodeKind::None:
    case NodeKind::Unknown:
        break;
    }
    return {};
}

std::string node_text(NodeText which, unsigned node)
{
    std::string name = node_display_name(node, which == NodeText::LinkOpen);
    // The None and Unknown kinds give an empty name, which turns every text into " Invalid Node".
    if (name.empty())
        return " Invalid Node";
    switch (which) {
    case NodeText::OpenRequest:
        return " << Attempting to Open Link to " + name + "...";
    case NodeText::CloseRequest:
        return " << Attempting to Close Link to " + name + "...";
    case NodeText::EraseRequest:
        return " << Attempting to Erase " + name + " Flash Memory...";
    case NodeText::LinkOpen:
        return " >> Link with " + name + " Open.";
    case NodeText::LinkClosed:
        return " >> Link with " + name + " Closed.";
    case NodeText::LinkFailed:
        return " >> Link with " + name + " Failed.";
    case NodeText::Erased:
        return " >> Erasing of " + name + " Done.";
    case NodeText::EraseFailed:
        return " >> Erasing of " + name + " Failed.";
    }
    return " Invalid Node";
}

}
