#pragma once

#include "link/link_state.h"
#include "support/link_state_access.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace halcyr::testing {

// The live copy as if the board had just reported `bytes` at `offset`.
inline void set_live_bytes(link::LinkState& link, std::size_t offset, const std::vector<std::uint8_t>& bytes)
{
    with_link_lock(link, [&](link::SharedLinkData& d) { std::copy(bytes.begin(), bytes.end(), d.live.begin() + offset); });
}

// The requested values as if a screen had written `bytes` at `offset`.
inline void set_requested_bytes(link::LinkState& link, std::size_t offset, const std::vector<std::uint8_t>& bytes)
{
    with_link_lock(link, [&](link::SharedLinkData& d) { std::copy(bytes.begin(), bytes.end(), d.params.requested.begin() + offset); });
}

inline std::vector<std::uint8_t> requested_bytes(link::LinkState& link, std::size_t offset, std::size_t count)
{
    return with_link_lock(link, [&](link::SharedLinkData& d) {
        return std::vector<std::uint8_t>(d.params.requested.begin() + offset, d.params.requested.begin() + offset + count);
    });
}

// The live copy as if the board had just reported this warning pair.
inline void set_live_warning(link::LinkState& link, std::uint8_t node, std::uint8_t id)
{
    halcyr::testing::with_link_lock(link, [&](link::SharedLinkData& d) {
        d.live[link::offset::warning_node_id] = node;
        d.live[link::offset::warning_id] = id;
    });
}

// Runs the watchdog down as ten seconds without a good reply would.
inline void lose_link(link::LinkState& link)
{
    while (link.link_is_up())
        link.link_watchdog_tick();
}

}
