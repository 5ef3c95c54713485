#pragma once

#include "support/frames.h"
#include "support/scripted_serial_port.h"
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
