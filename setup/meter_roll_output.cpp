/*
 * Formats the metering roll drive's output limits as screen text and runs the trim test. Each step
 * clamps a limit into its range, writes it into the edit and sends it, then sets the two test bits
 * of counter_commands so the rolls run at that limit. ACCEPT and CANCEL both go through finish,
 * whose m_finished flag turns every later call into a no-op; on restore it writes back only the
 * limits flagged as changed.
 */
#include "setup/meter_roll_output.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace halcyr::setup {

std::string output_percent_text(int raw)
{
    char text[24];
    // Scales a raw byte against 255 as a percentage: 190 gives 190 * 100 / 255 = 74.51.
    std::snprintf(text, sizeof text, "%3.2f %%", raw * 100.0 / 255.0);
    return text;
}

std::string output_volts_text(int raw)
{
    char text[24];
    // Takes 255 as 10 V: 190 gives 1900 / 255 ≈ 7.45, printed with one decimal as 7.5.
    std::snprintf(text, sizeof text, "~%3.1f V", raw * 10.0 / 255.0);
    return text;
}

MeterRollOutputSetup::MeterRollOutputSetup(link::LinkState& link)
    : m_edit(link, { link::row::meter_roll_voltage_max, link::row::meter_roll_voltage_min })
    , m_opening_maximum(m_edit.u8(link::row::meter_roll_voltage_max))
    , m_opening_minimum(m_edit.u8(link::row::meter_roll_voltage_min))
    , m_maximum(std::clamp<int>(m_opening_maximum, kMaximumOutput.lowest, kMaximumOutput.highest))
    , m_minimum(std::clamp<int>(m_opening_minimum, kMinimumOutput.lowest, kMinimumOutput.highest))
{
}

void MeterRollOutputSetup::step_minimum(int by)
{
    if (m_finished)
        return;
    // At the end of the range the clamp leaves the value as it was, yet it is still marked
    // changed, sent and driven.
    m_minimum = std::clamp(m_minimum + by, kMinimumOutput.lowest, kMinimumOutput.highest);
    m_minimum_changed = true;
    send(link::row::meter_roll_voltage_min, m_minimum);
    drive(TestOutput::Minimum);
}

void MeterRollOutputSetup::step_maximum(int by)
{
    if (m_finished)
        return;
    m_maximum = std::clamp(m_maximum + by, kMaximumOutput.lowest, kMaximumOutput.highest);
    m_maximum_changed = true;
    send(link::row::meter_roll_voltage_max, m_maximum);
    drive(TestOutput::Maximum);
}

void MeterRollOutputSetup::set_defaults()
{
    if (m_finished)
        return;
    m_minimum = kMinimumOutput.fallback;
    m_maximum = kMaximumOutput.fallback;
    m_minimum_changed = m_maximum_changed = true;
    send(link::row::meter_roll_voltage_max, m_maximum);
    send(link::row::meter_roll_voltage_min, m_minimum);
}

void MeterRollOutputSetup::send(std::size_t row, int value)
{
    m_edit.set_u8(row, static_cast<std::uint8_t>(value));
    m_edit.send(row);
}

void MeterRollOutputSetup::drive(TestOutput output)
{
    // The mask limits the request to bits 0-1, so the other bits of counter_commands keep their
    // requested state.
    m_edit.link().request_masked(link::row::counter_commands, kTestOutputMask, static_cast<std::uint8_t>(output));
}

void MeterRollOutputSetup::finish(bool restore)
{
    if (m_finished)
        return;
    m_finished = true;
    if (restore) {
        // Only what the operator changed goes back: a limit left alone is
        // not sent, whatever the board reports.
        if (m_maximum_changed) {
            // The byte as loaded, not the clamped value, is what CANCEL puts back.
            m_edit.set_u8(link::row::meter_roll_voltage_max, m_opening_maximum);
            m_edit.accept({ link::row::meter_roll_voltage_max });
        }
        if (m_minimum_changed) {
            m_edit.set_u8(link::row::meter_roll_voltage_min, m_opening_minimum);
            m_edit.accept({ link::row::meter_roll_voltage_min });
        }
    }
    // Reached by both ACCEPT and CANCEL, so every way out stops the test output.
    drive(TestOutput::None);
}

}
