/*
 * Plays the board's side of a LinkState for tests: report sets live bytes as if the board had sent
 * them, requested reads what is pending, and next_frame assembles the request the link would send
 * next and splits it back into items.
 */
#pragma once

#include "link/link_state.h"
#include "link/parameters.h"
#include "support/link_state_helpers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace halcyr::logging::testing_support {

// The board's side of a LinkState for the data screens' tests: what it
// reports, and what the next request frame would carry.
struct ScreenLink {
    link::LinkState state;

    void report(std::size_t offset, std::initializer_list<std::uint8_t> bytes) { halcyr::testing::set_live_bytes(state, offset, bytes); }
    std::vector<std::uint8_t> requested(std::size_t offset, std::size_t count) { return halcyr::testing::requested_bytes(state, offset, count); }

    struct Item {
        std::uint16_t id;
        std::vector<std::uint8_t> bytes;
        bool operator==(const Item&) const = default;
    };
    // The items of the next request frame, in frame order.
    std::vector<Item> next_frame()
    {
        std::array<std::uint8_t, link::kRequestBufferSize> frame {};
        const link::AssembledRequest r
            = halcyr::testing::with_link_lock(state, [&](link::SharedLinkData& d) { return link::assemble_request(d.params, d.live, frame); });
        std::vector<Item> items;
        // Items start after the frame's first two bytes; each is a big-endian two-byte id, a
        // length byte, then that many value bytes, so an item with one value byte takes four bytes
        // and the next item starts four bytes later.
        std::size_t at = 2;
        for (std::size_t i = 0; i < r.item_count; ++i) {
            Item item { static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]), {} };
            item.bytes.assign(frame.begin() + static_cast<std::ptrdiff_t>(at + 3), frame.begin() + static_cast<std::ptrdiff_t>(at + 3 + frame[at + 2]));
            items.push_back(item);
            at += 3u + frame[at + 2];
        }
        return items;
    }
    std::vector<std::uint16_t> next_frame_ids()
    {
        std::vector<std::uint16_t> ids;
        for (const Item& i : next_frame())
            ids.push_back(i.id);
        return ids;
    }
};

}
