#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace halcyr::boot {

// Command codes of the node programming frames. A reply carries the code
// plus 0x80.
enum class Command : std::uint8_t {
    None = 0,
    Link = 0x01,
    Erase = 0x02,
    StartAddress = 0x03,
    DataBlock = 0x04,
    Scan = 0x05,
};

constexpr std::uint8_t kReplyFlag = 0x80;
constexpr std::size_t kBlockSize = 256;
constexpr std::size_t kMaxFrame = 261; // a data block: 3 bytes, 256 data bytes, CRC

// One request as it goes on the wire, CRC included, and the length of the
// reply the board sends to it.
struct RequestFrame {
    std::array<std::uint8_t, kMaxFrame> bytes {};
    std::size_t length = 0;
    std::size_t reply_length = 0;

    std::span<const std::uint8_t> wire() const { return { bytes.data(), length }; }
    Command command() const { return length ? static_cast<Command>(bytes[0]) : Command::None; }
    // A link frame that opens (not closes) the link.
    bool opens_link() const { return command() == Command::Link && bytes[3] == 0x01; }
};

RequestFrame scan_frame();
RequestFrame open_link_frame(std::uint8_t node);
RequestFrame close_link_frame(std::uint8_t node);
RequestFrame erase_frame();
RequestFrame start_address_frame();
// `data` holds at most 256 bytes; the rest of the block is 0xFF.
RequestFrame data_block_frame(std::uint8_t block_number, std::span<const std::uint8_t> data);

// A reply is whole when it is at least the four bytes of an empty reply,
// its length byte fits in what arrived and the CRC over that length matches.
bool reply_intact(std::span<const std::uint8_t> reply);

// How a reply stands to the request it should answer.
enum class ReplyVerdict {
    Damaged,   // not whole: too short, or its CRC is wrong
    Unmatched, // whole, but not the answer to this request (code, length or node differ)
    Done,      // the request was carried out
    Refused,   // the board or node said no
};
ReplyVerdict check_reply(const RequestFrame& request, std::span<const std::uint8_t> reply);

// Node names as the progress texts use them ("Fan/Heater Interface #2");
// `interface_after_number` gives the link-open form "Fan/Heater #2 Interface".
// Empty for numbers outside 1..15.
std::string node_display_name(unsigned node, bool interface_after_number = false);

// Progress texts: fixed text, node name, fixed text. Node 0 and numbers past
// 15 give " Invalid Node".
enum class NodeText {
    OpenRequest,
    CloseRequest,
    EraseRequest,
    LinkOpen,
    LinkClosed,
    LinkFailed,
    Erased,
    EraseFailed,
};
std::string node_text(NodeText which, unsigned node);

}
