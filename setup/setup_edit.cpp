/*
 * Keeps one copy per row a screen edits, filled by begin_edit with up to five bytes, and turns
 * changes to those copies into requests on LinkState. Rows are found by a linear search on the row
 * number. A row that was not loaded reads as zeros from m_scratch, and writes to it land there, so
 * accessors do not fail but those edits are lost. send and accept act only on loaded rows.
 */
#include "setup/setup_edit.h"

#include <algorithm>
#include <cstdio>

namespace halcyr::setup {

SetupEdit::SetupEdit(link::LinkState& link, std::initializer_list<std::size_t> rows)
    : m_link(link)
{
    // A row whose begin_edit count is zero is logged and left out. Later reads of it fall through
    // to scratch, and send and accept skip it.
    for (std::size_t row : rows) {
        Entry e { row, 0, {} };
        e.count = m_link.begin_edit(row, e.bytes);
        if (e.count == 0) {
            std::fprintf(stderr, "setup: row %zu cannot be edited by a screen\n", row);
            continue;
        }
        m_entries.push_back(e);
    }
}

const SetupEdit::Entry* SetupEdit::find(std::size_t row) const
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [row](const Entry& e) { return e.row == row; });
    return it == m_entries.end() ? nullptr : &*it;
}

// const_cast is possible because the Entry lives in m_entries, which is not const here. Scratch is
// zeroed on each call, so an earlier write to it never shows up in a later read.
std::span<std::uint8_t> SetupEdit::bytes(std::size_t row)
{
    if (const Entry* e = find(row))
        return { const_cast<Entry*>(e)->bytes.data(), e->count };
    m_scratch = {};
    return m_scratch;
}

std::span<const std::uint8_t> SetupEdit::bytes(std::size_t row) const
{
    if (const Entry* e = find(row))
        return { e->bytes.data(), e->count };
    m_scratch = {};
    return m_scratch;
}

// Example: turning bit 4 off in 0x3A gives mask 0x10, and 0x3A & ~0x10 = 0x2A.
void SetupEdit::set_bit(std::size_t row, int bit, bool on)
{
    const auto mask = static_cast<std::uint8_t>(1u << bit);
    set_u8(row, static_cast<std::uint8_t>(on ? u8(row) | mask : u8(row) & ~mask));
}

// For bytes {0x34, 0x12}, le16 gives 0x1234 and be16 gives 0x3412.
std::uint16_t SetupEdit::le16(std::size_t row) const
{
    auto b = bytes(row);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint16_t SetupEdit::be16(std::size_t row) const
{
    auto b = bytes(row);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

void SetupEdit::set_le16(std::size_t row, std::uint16_t value)
{
    auto b = bytes(row);
    b[0] = static_cast<std::uint8_t>(value & 0xFF);
    b[1] = static_cast<std::uint8_t>(value >> 8);
}

void SetupEdit::set_be16(std::size_t row, std::uint16_t value)
{
    auto b = bytes(row);
    b[0] = static_cast<std::uint8_t>(value >> 8);
    b[1] = static_cast<std::uint8_t>(value & 0xFF);
}

void SetupEdit::set_min_sec(std::size_t row, link::MinSec value)
{
    auto b = bytes(row);
    b[0] = static_cast<std::uint8_t>(value.minutes);
    b[1] = static_cast<std::uint8_t>(value.seconds);
}

// send requests the row even when it equals the reported value; accept uses
// request_change_if_different instead.
void SetupEdit::send(std::size_t row)
{
    if (const Entry* e = find(row))
        m_link.request_change(row, std::span<const std::uint8_t>(e->bytes.data(), e->count));
}

void SetupEdit::accept(std::initializer_list<std::size_t> rows)
{
    for (std::size_t row : rows)
        if (const Entry* e = find(row))
            m_link.request_change_if_different(row, std::span<const std::uint8_t>(e->bytes.data(), e->count));
}

// Replaces both the count and the bytes in place, so unsent edits to that row are dropped. A row
// that was not loaded is ignored without a log.
void SetupEdit::reload(std::size_t row)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [row](const Entry& e) { return e.row == row; });
    if (it != m_entries.end())
        it->count = m_link.begin_edit(row, it->bytes);
}

// out starts zeroed, so any bytes begin_edit does not fill read as 0. The count is discarded.
std::array<std::uint8_t, 5> SetupEdit::current(link::LinkState& link, std::size_t row)
{
    std::array<std::uint8_t, 5> out {};
    link.begin_edit(row, out);
    return out;
}

}
