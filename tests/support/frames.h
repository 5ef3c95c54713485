#pragma once

#include "common/crc16.h"
#include "link/status_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <vector>

namespace halcyr::testing {

// Frames on the panel's serial link, built and taken apart independently of
// the code under test.

struct Item {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> value;
    bool operator==(const Item&) const = default;
};

// "187: 86" in test failures.
inline void PrintTo(const Item& item, std::ostream* out)
{
    *out << item.id << ":";
    for (std::uint8_t b : item.value) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        *out << ' ' << kHex[b >> 4] << kHex[b & 0x0F];
    }
}

// A request frame as the panel builds it: length, item count, items, CRC.
inline std::vector<std::uint8_t> request_frame(std::initializer_list<Item> items)
{
    std::vector<std::uint8_t> f { 0, static_cast<std::uint8_t>(items.size()) };
    for (const Item& i : items) {
        f.push_back(static_cast<std::uint8_t>(i.id >> 8));
        f.push_back(static_cast<std::uint8_t>(i.id & 0xFF));
        f.push_back(static_cast<std::uint8_t>(i.value.size()));
        f.insert(f.end(), i.value.begin(), i.value.end());
    }
    f[0] = static_cast<std::uint8_t>(f.size() + 2);
    f.resize(f.size() + 2);
    append_crc16(f, f.size() - 2);
    return f;
}

// Any bytes with a good CRC after them, to build frames that are wrong in
// every way but the checksum.
inline std::vector<std::uint8_t> with_crc(std::vector<std::uint8_t> body)
{
    body.resize(body.size() + 2);
    append_crc16(body, body.size() - 2);
    return body;
}

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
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

}
