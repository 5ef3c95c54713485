#pragma once

#include "link/link_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The data screens' reads and writes of requested values, each one hold of
// the link lock.
namespace halcyr::logging {

// One parameter row's requested bytes.
struct RowChange {
    std::size_t row = 0;
    std::array<std::uint8_t, 5> bytes {};
    std::uint8_t count = 0;

    std::span<const std::uint8_t> value() const { return { bytes.data(), count }; }
};

// The bytes a screen starts editing a row from: the requested bytes while
// the row is pending, so a change on its way is not overwritten by opening
// a screen; else the reported bytes, which then become the requested ones.
RowChange begin_edit(link::LinkState& link_state, std::size_t row);

// What a screen shows for a row: the requested bytes while it is pending,
// else the reported ones. Changes nothing.
RowChange requested_or_reported(const link::LinkState& link_state, std::size_t row);

// Requests every change in one hold, so they all go out in the same frame.
void request_together(link::LinkState& link_state, std::span<const RowChange> changes);

// A one-byte row requested as its reported byte with `bit` set or cleared;
// the other bits keep the board's values.
void request_reported_with_bit(link::LinkState& link_state, std::size_t row, int bit, bool set);

}
