#include "link/link_state.h"

#include <utility>

namespace halcyr::link {

StatusImage LinkState::live_image() const
{
    std::lock_guard lock(m_mutex);
    return StatusImage(m_data.live);
}

bool LinkState::request_change(std::size_t row_index, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    return link::request_change(m_data.params, row_index, bytes);
}

bool LinkState::request_change(std::uint16_t parameter_id, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    return link::request_change(m_data.params, parameter_id, bytes);
}

bool LinkState::pending(std::size_t row_index) const
{
    std::lock_guard lock(m_mutex);
    return row_index < kParameterRowCount && m_data.params.pending[row_index];
}

void LinkState::link_watchdog_tick()
{
    // The link thread may set 10 at the same moment; never count below 0.
    std::uint32_t v = m_watchdog.load();
    while (v > 0 && !m_watchdog.compare_exchange_weak(v, v - 1)) { }
}

void LinkState::one_second_tick(const platform::LocalTime& now)
{
    auto clock = panel_clock_bytes(now);
    {
        std::lock_guard lock(m_mutex);
        link::request_change(m_data.params, row::panel_clock, clock);
        m_data.decoder.warnings.tick();
    }
    link_watchdog_tick();
}

bool LinkState::take_open_metering_roll_screen()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_data.decoder.open_metering_roll_screen, false);
}

bool LinkState::take_open_defaults_switch_prompt()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_data.decoder.open_defaults_switch_prompt, false);
}

std::array<std::uint8_t, 5> panel_clock_bytes(const platform::LocalTime& now)
{
    auto b = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    return { b(now.minute), b(now.hour), b(now.day), b(now.month), b(((now.year % 100) + 100) % 100) };
}

}
