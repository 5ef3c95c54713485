#pragma once

#include "link/link_state.h"
#include "link/status_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

// The parameters one setup screen works on, as the operator changes them.
//
// Opening loads each row by the load rule (LinkState::begin_edit): the
// requested bytes while the row is still pending, so that a change on its
// way is not overwritten by opening a screen; the reported bytes otherwise.
// The screen then changes its own copy. `send` requests a row at once
// (all bytes, then the flag); `accept` requests the rows that differ from
// what the dryer reports, the way ACCEPT ends a screen. A copy that is
// neither sent nor accepted is simply dropped with the screen.
//
// Every parameter value a screen edits goes through a SetupEdit. What is
// not a value the screen holds a copy of goes through LinkState's named
// requests instead, since a copy made at opening would be wrong by the
// time it is sent:
// - one-frame commands and command bits (request_reported_with_bit,
//   request_masked), built on the dryer's bytes at the moment they go;
// - the metering roll's knob block, which the decoder keeps moving with
//   the knob while the screen is open (knob_block_request and the rows
//   that end it);
// - the touch-screen speed setting, which the panel keeps, not the dryer.
namespace halcyr::setup {

class SetupEdit {
public:
    SetupEdit(link::LinkState& link, std::initializer_list<std::size_t> rows);

    link::LinkState& link() const { return m_link; }
    // A copy of the reported values, for what the screen reads but does not edit.
    link::StatusImage reported() const { return m_link.live_image(); }

    std::uint8_t u8(std::size_t row) const { return bytes(row)[0]; }
    void set_u8(std::size_t row, std::uint8_t value) { bytes(row)[0] = value; }
    bool bit(std::size_t row, int bit) const { return (u8(row) >> bit) & 1; }
    void set_bit(std::size_t row, int bit, bool on);
    // Two-byte rows in the parameter's byte order.
    std::uint16_t le16(std::size_t row) const;
    std::uint16_t be16(std::size_t row) const;
    void set_le16(std::size_t row, std::uint16_t value);
    void set_be16(std::size_t row, std::uint16_t value);
    link::MinSec min_sec(std::size_t row) const { return { bytes(row)[0], bytes(row)[1] }; }
    void set_min_sec(std::size_t row, link::MinSec value);

    // Requests the row now: its bytes, then its pending flag.
    void send(std::size_t row);
    // ACCEPT: each row whose bytes differ from the reported ones is
    // requested; rows equal to it leave nothing pending that was not.
    void accept(std::initializer_list<std::size_t> rows);
    // The row again by the load rule, after an editor requested it.
    void reload(std::size_t row);

    // The load rule for a row the screen only reads: the pending request,
    // else the reported value.
    static std::array<std::uint8_t, 5> current(link::LinkState& link, std::size_t row);

private:
    struct Entry {
        std::size_t row;
        std::size_t count;
        std::array<std::uint8_t, 5> bytes;
    };
    std::span<std::uint8_t> bytes(std::size_t row);
    std::span<const std::uint8_t> bytes(std::size_t row) const;
    const Entry* find(std::size_t row) const;

    link::LinkState& m_link;
    std::vector<Entry> m_entries;
    // What a row outside the screen's rows reads as (zeros), and where a
    // write to it lands, never to be sent.
    mutable std::array<std::uint8_t, 5> m_scratch {};
};

}
