#include "setup/moisture_setpoint.h"

#include <array>
#include <cstdio>

namespace halcyr::setup {

MoistureSetpoint::MoistureSetpoint(link::LinkState& link)
    : m_link(link)
{
}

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
    if (!value)
        return false;
    const std::array<std::uint8_t, 2> bytes { static_cast<std::uint8_t>(*value >> 8), static_cast<std::uint8_t>(*value & 0xFF) };
    return m_link.request_change(link::row::moisture_setpoint, bytes);
}

void MoistureSetpoint::close_keypad() { m_entry.reset(); }

void MoistureSetpoint::refresh(ControlStates& states)
{
    char text[24];
    if (m_entry && m_entry->keyed()) {
        const std::uint32_t v = m_entry->value();
        std::snprintf(text, sizeof text, "%02u.%01u %%", v / 10, v % 10);
    } else {
        const int v = m_link.live_image().moisture_setpoint();
        std::snprintf(text, sizeof text, "%d.%01d %%", v / 10, v % 10);
    }
    states.set_text(kSetpointBox, text);
}

}
