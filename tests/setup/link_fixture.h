#pragma once

#include "support/scripted_prompts.h"
#include "link/link_state.h"
#include "link/parameters.h"
#include "support/frames.h"
#include "support/link_state_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <initializer_list>
#include <vector>

namespace halcyr::setup::testing {

// A LinkState with a chosen live copy, for editors that load from it and
// request through it.
class LinkFixture : public ::testing::Test {
protected:
    // A fresh link, as at start-up, for the next case of a table.
    void reset_link()
    {
        halcyr::testing::with_link_lock(m_link, [](link::SharedLinkData& d) { d = link::SharedLinkData {}; });
    }
    void set_live(std::size_t offset, std::initializer_list<std::uint8_t> bytes) { halcyr::testing::set_live_bytes(m_link, offset, bytes); }
    void set_requested(std::size_t offset, std::initializer_list<std::uint8_t> bytes) { halcyr::testing::set_requested_bytes(m_link, offset, bytes); }
    std::vector<std::uint8_t> requested(std::size_t offset, std::size_t count) { return halcyr::testing::requested_bytes(m_link, offset, count); }
    // Rows flagged, by index.
    std::vector<std::size_t> pending_rows()
    {
        std::vector<std::size_t> rows;
        for (std::size_t r = 0; r < link::kParameterRowCount; ++r)
            if (m_link.pending(r))
                rows.push_back(r);
        return rows;
    }

    // The items of the next request frame the link would send, in packing
    // order; empty when it would send the idle frame.
    std::vector<halcyr::testing::Item> frame_items()
    {
        std::array<std::uint8_t, link::kRequestBufferSize> frame {};
        const std::size_t length = m_link.assemble_request_frame(frame, false);
        return halcyr::testing::request_items(std::span<const std::uint8_t>(frame.data(), length));
    }
    // The board reports what it was sent: the live copy takes the requested
    // bytes of every pending row, and a decode ends them.
    void echo_pending()
    {
        link::ImageBytes image = halcyr::testing::with_link_lock(m_link, [](link::SharedLinkData& d) {
            link::ImageBytes out = d.live;
            for (std::size_t r = 0; r < link::kParameterRowCount; ++r) {
                const link::ParameterRow& row = link::kParameterRows[r];
                if (d.params.pending[r] && row.source == link::ValueSource::Requested)
                    std::copy_n(d.params.requested.begin() + row.source_offset, row.count, out.begin() + row.id);
            }
            return out;
        });
        m_link.decode(image);
    }

    link::LinkState m_link;
    halcyr::testing::ScriptedPrompts m_prompts;
};

}
