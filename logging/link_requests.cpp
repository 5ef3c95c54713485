/*
 * Reads and requests parameter rows under LinkState's lock, so each call sees and changes the
 * shared data in one step. A row's bytes come from the requested copy when a change is pending,
 * and otherwise from the live image.
 */
#include "logging/link_requests.h"

namespace halcyr::logging {

namespace {

RowChange bytes_of(const link::SharedLinkData& d, std::size_t row, bool requested)
{
    const link::ParameterRow& r = link::parameter_rows()[row];
    RowChange change { row, {}, r.count };
    for (std::size_t i = 0; i < r.count; ++i)
        change.bytes[i] = requested ? d.params.requested[r.source_offset + i] : d.live[r.id + i];
    return change;
}

}

RowChange begin_edit(link::LinkState& link_state, std::size_t row)
{
    // A row out of range gives a change with count 0 and touches nothing.
    if (row >= link::kParameterRowCount)
        return { row, {}, 0 };
    return link_state.with_lock([row](link::SharedLinkData& d) {
        const bool pending = d.params.pending[row] != 0;
        RowChange change = bytes_of(d, row, pending);
        // With no change pending, the live bytes seed the requested area, so an edit starts from
        // the reported values.
        if (!pending)
            for (std::size_t i = 0; i < change.count; ++i)
                d.params.requested[link::parameter_rows()[row].source_offset + i] = change.bytes[i];
        return change;
    });
}

RowChange requested_or_reported(const link::LinkState& link_state, std::size_t row)
{
    if (row >= link::kParameterRowCount)
        return { row, {}, 0 };
    return link_state.with_lock([row](const link::SharedLinkData& d) { return bytes_of(d, row, d.params.pending[row] != 0); });
}

void request_together(link::LinkState& link_state, std::span<const RowChange> changes)
{
    // All the changes are made under one lock, so no other holder of the lock sees only part of
    // the set.
    link_state.with_lock([changes](link::SharedLinkData& d) {
        for (const RowChange& c : changes)
            link::request_change(d.params, c.row, c.value());
    });
}

void request_reported_with_bit(link::LinkState& link_state, std::size_t row, int bit, bool set)
{
    if (row >= link::kParameterRowCount)
        return;
    link_state.with_lock([row, bit, set](link::SharedLinkData& d) {
        const auto mask = static_cast<std::uint8_t>(1u << bit);
        // Only the row's first live byte is used, even when a change is pending for the row, and
        // the result is sent as a one-byte change.
        std::uint8_t value = d.live[link::parameter_rows()[row].id];
        value = set ? static_cast<std::uint8_t>(value | mask) : static_cast<std::uint8_t>(value & ~mask);
        std::array bytes { value };
        link::request_change(d.params, row, bytes);
    });
}

}
