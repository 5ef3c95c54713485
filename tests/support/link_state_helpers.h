#pragma once

#include "link/link_state.h"
#include "support/link_state_access.h"

#include <cstdint>

namespace halcyr::testing {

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
