#pragma once

#include "common/crc16.h"
#include "fakes/scripted_serial_port.h"
#include "link/status_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace halcyr::testing {

// Byte helpers for building status images in tests, independent of the
// field table under test.
inline void put_le16(link::ImageBytes& image, std::size_t at, unsigned v)
{
    image[at] = static_cast<std::uint8_t>(v & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline void put_be16(link::ImageBytes& image, std::size_t at, unsigned v)
{
    image[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    image[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}
inline void put_min_sec(link::ImageBytes& image, std::size_t at, unsigned minutes, unsigned seconds)
{
    image[at] = static_cast<std::uint8_t>(minutes);
    image[at + 1] = static_cast<std::uint8_t>(seconds);
}

// Bytes to put at an offset of an image.
struct Poke {
    std::size_t at;
    std::vector<std::uint8_t> bytes;
};
inline void poke(link::ImageBytes& image, const std::vector<Poke>& pokes)
{
    for (const Poke& p : pokes)
        std::copy(p.bytes.begin(), p.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(p.at));
}

// The board's 302-byte reply: the image, then its CRC low byte first.
inline std::array<std::uint8_t, link::kImageSize + 2> reply_frame(const link::ImageBytes& image)
{
    std::array<std::uint8_t, link::kImageSize + 2> frame {};
    std::copy(image.begin(), image.end(), frame.begin());
    append_crc16(frame, link::kImageSize);
    return frame;
}

enum class FrameKind { Request, Idle, Reconnect, Malformed };

struct Item {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> value;
    bool operator==(const Item&) const = default;
};

// Items of a well-formed request frame: byte 0 is the length, byte 1 the
// item count, the items fill the frame exactly and the CRC matches.
// Returns false for anything else.
inline bool parse_request(std::span<const std::uint8_t> frame, std::vector<Item>* items = nullptr)
{
    if (frame.size() < 4 || frame[0] != frame.size() || !crc16_matches(frame))
        return false;
    std::vector<Item> out;
    std::size_t at = 2;
    std::size_t end = frame.size() - 2;
    while (at < end) {
        if (at + 3 > end)
            return false;
        Item item;
        item.id = static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
        std::size_t n = frame[at + 2];
        if (n < 1 || n > 5 || at + 3 + n > end)
            return false;
        item.value.assign(frame.begin() + static_cast<std::ptrdiff_t>(at + 3), frame.begin() + static_cast<std::ptrdiff_t>(at + 3 + n));
        out.push_back(item);
        at += 3 + n;
    }
    if (out.empty() || out.size() != frame[1])
        return false;
    if (items)
        *items = std::move(out);
    return true;
}

inline FrameKind frame_kind(std::span<const std::uint8_t> frame)
{
    static constexpr std::uint8_t idle[] = { 0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0 };
    static constexpr std::uint8_t reconnect[] = { 0x06, 0x00, 0x02, 0x10 };
    if (std::equal(frame.begin(), frame.end(), std::begin(idle), std::end(idle)))
        return FrameKind::Idle;
    if (std::equal(frame.begin(), frame.end(), std::begin(reconnect), std::end(reconnect)))
        return FrameKind::Reconnect;
    return parse_request(frame) ? FrameKind::Request : FrameKind::Malformed;
}

inline std::vector<Item> request_items(std::span<const std::uint8_t> frame)
{
    std::vector<Item> items;
    parse_request(frame, &items);
    return items;
}

// A Display I/O board on the other end of a scripted port. While powered it
// answers every frame with its status image; with `accept` it first takes
// each parameter item over at the item's offset, as a board that accepts
// every value does.
class DisplayBoard {
public:
    link::ImageBytes image {};
    bool powered = true;
    bool accept = true;

    void attach(ScriptedSerialPort& port)
    {
        port.on_write = [this, &port](const std::vector<std::uint8_t>& frame) {
            if (!powered)
                return;
            if (accept)
                for (const Item& item : request_items(frame))
                    if (item.id + item.value.size() <= link::kImageSize)
                        std::copy(item.value.begin(), item.value.end(), image.begin() + item.id);
            auto reply = reply_frame(image);
            port.arrive(reply);
        };
    }
};

}
