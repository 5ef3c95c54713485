#pragma once

#include "support/scripted_prompts.h"
#include "link/link_state.h"
#include "link/parameters.h"
#include "support/link_state_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace halcyr::setup::testing {

// A LinkState with a chosen live copy, for editors that load from it and
// request through it.
class LinkFixture : public ::testing::Test {
protected:
    void set_live(std::size_t offset, std::initializer_list<std::uint8_t> bytes)
    {
        halcyr::testing::with_link_lock(m_link, [&](link::SharedLinkData& d) { std::copy(bytes.begin(), bytes.end(), d.live.begin() + offset); });
    }
    void set_requested(std::size_t offset, std::initializer_list<std::uint8_t> bytes)
    {
        halcyr::testing::with_link_lock(m_link, [&](link::SharedLinkData& d) { std::copy(bytes.begin(), bytes.end(), d.params.requested.begin() + offset); });
    }
    std::vector<std::uint8_t> requested(std::size_t offset, std::size_t count)
    {
        return halcyr::testing::with_link_lock(m_link, [&](link::SharedLinkData& d) {
            return std::vector<std::uint8_t>(d.params.requested.begin() + offset, d.params.requested.begin() + offset + count);
        });
    }
    // Rows flagged, by index.
    std::vector<std::size_t> pending_rows()
    {
        std::vector<std::size_t> rows;
        for (std::size_t r = 0; r < link::kParameterRowCount; ++r)
            if (m_link.pending(r))
                rows.push_back(r);
        return rows;
    }

    link::LinkState m_link;
    halcyr::testing::ScriptedPrompts m_prompts;
};

}
