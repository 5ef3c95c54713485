/*
 * Keeps a DigitEntry only while the keypad is open; digit and delete do nothing without one.
 * keypad_accept stores the entry's value in a fresh one-row SetupEdit and sends that row at once.
 * refresh shows either the typed value or the live reported setpoint, both in tenths.
 */
#include "setup/moisture_setpoint.h"

#include "setup/setup_edit.h"

#include <cstdio>

namespace halcyr::setup {

MoistureSetpoint::MoistureSetpoint(link::LinkState& link)
    : m_link(link)
{
}

// emplace replaces any earlier entry with an empty one capped at kMaximum.
void MoistureSetpoint::open_keypad() { m_entry.emplace(kMaximum); }

void MoistureSetpoint::digit(int d)
{
    if (m_entry)
        m_entry->digit(d);
}

void MoistureSetpoint::delete_key()
{
    if (m_entry)
        m_entry->delete_key();
}

bool MoistureSetpoint::keypad_accept()
{
    if (!m_entry)
        return false;
    const std::optional<std::uint32_t> value = m_entry->to_store();
    // to_store gives no value when nothing was keyed, so nothing is written or sent.
    if (!value)
        return false;
    SetupEdit edit(m_link, { link::row::moisture_setpoint });
    edit.set_be16(link::row::moisture_setpoint, static_cast<std::uint16_t>(*value));
    edit.send(link::row::moisture_setpoint);
    return true;
}

void MoistureSetpoint::close_keypad() { m_entry.reset(); }

void MoistureSetpoint::refresh(ControlStates& states)
{
    char text[24];
    if (m_entry && m_entry->keyed()) {
        const std::uint32_t v = m_entry->value();
        // Tenths split at the point, so 123 prints "12.3 %" and 5 prints "00.5 %".
        std::snprintf(text, sizeof text, "%02u.%01u %%", v / 10, v % 10);
    } else {
        const int v = m_link.live_image().moisture_setpoint();
        std::snprintf(text, sizeof text, "%d.%01d %%", v / 10, v % 10);
    }
    states.set_text(kSetpointBox, text);
}

}
