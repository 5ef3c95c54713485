#pragma once

#include "common/crc16.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace halcyr::sim::test_frames {

struct Item {
    std::uint16_t id;
    std::vector<std::uint8_t> value;
};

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

}
