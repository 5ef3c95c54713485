/*
 * Backs the continuous-flow screen with a SetupEdit over mc_scheme, mc_options, max_grain_temp and
 * user_settings. The scheme buttons write mc_scheme and send it at once, while the option toggles
 * change only the edited bytes until accept passes all four rows on. refresh reduces the scheme's
 * low three bits to 1, 3, 4, 5 or 0 and derives every mark, enable state and caption from that and
 * from the edited option bits.
 */
#include "setup/continuous_flow_setup.h"

#include <cstdio>

namespace halcyr::setup {

namespace {

using link::row::max_grain_temp;
using link::row::mc_options;
using link::row::mc_scheme;
using link::row::user_settings;
using C = ContinuousFlowSetup;

// Auto centering and the disabled upper sensor are bits of mc_options; the grain temperature limit
// and safety are bits of user_settings.
constexpr int kAutoCenteringBit = 7;
constexpr int kUpperSensorDisabledBit = 0;
constexpr int kGrainTempLimitBit = 4;
constexpr int kSafetyBit = 5;

}

ContinuousFlowSetup::ContinuousFlowSetup(link::LinkState& link)
    : m_edit(link, { mc_scheme, mc_options, max_grain_temp, user_settings })
{
}

void ContinuousFlowSetup::choose_scheme(std::uint8_t scheme)
{
    m_edit.set_u8(mc_scheme, scheme);
    m_edit.send(mc_scheme);
}

void ContinuousFlowSetup::toggle_auto_centering() { m_edit.set_bit(mc_options, kAutoCenteringBit, !m_edit.bit(mc_options, kAutoCenteringBit)); }

void ContinuousFlowSetup::toggle_upper_sensor()
{
    m_edit.set_bit(mc_options, kUpperSensorDisabledBit, !m_edit.bit(mc_options, kUpperSensorDisabledBit));
}

void ContinuousFlowSetup::toggle_safety()
{
    // Both bits take the new safety value, so a limit bit that differed from the safety bit is
    // brought into line.
    const bool on = !m_edit.bit(user_settings, kSafetyBit);
    m_edit.set_bit(user_settings, kSafetyBit, on);
    m_edit.set_bit(user_settings, kGrainTempLimitBit, on);
}

void ContinuousFlowSetup::reload_max_grain_temp() { m_edit.reload(max_grain_temp); }

int ContinuousFlowSetup::shown_scheme() const
{
    const int scheme = m_edit.u8(mc_scheme) & 0x07;
    // For example, 0x0C masks to 4 and is shown, while 0x02 masks to 2 and becomes 0.
    return scheme == 1 || scheme == 3 || scheme == 4 || scheme == 5 ? scheme : 0;
}

void ContinuousFlowSetup::refresh(ControlStates& states)
{
    const int scheme = shown_scheme();
    const bool temperature = scheme == 1 || scheme == 5;
    const bool moisture = scheme == 3 || scheme == 4;
    const bool unknown = scheme == 0;
    const bool five_speed = scheme == 4 || scheme == 5;
    states.check(kTemperatureIndicator, temperature);
    states.check(kMoistureIndicator, moisture);
    states.check(kTwoSpeedIndicator, scheme == 1);
    states.check(kTempFiveSpeedIndicator, scheme == 5);
    states.check(kVariableIndicator, scheme == 3);
    states.check(kMoistureFiveSpeedIndicator, scheme == 4);
    // With scheme 0 both families stay enabled; a known scheme disables the other family's
    // buttons, indicators and group.
    states.enable({ kTwoSpeedId, kTempFiveSpeedId, kTwoSpeedIndicator, kTempFiveSpeedIndicator, kTemperatureGroup }, temperature || unknown);
    states.enable({ kVariableId, kMoistureFiveSpeedId, kVariableIndicator, kMoistureFiveSpeedIndicator, kMoistureGroup }, moisture || unknown);
    // Auto centering and the 5 speed setup apply only to schemes 4 and 5, while the 5 speed group
    // is always enabled.
    states.enable({ kAutoCenteringId, kAutoCenteringBox, kFiveSpeedSetupId }, five_speed);
    states.enable(kFiveSpeedGroup, true);
    states.check(kAutoCenteringBox, m_edit.bit(mc_options, kAutoCenteringBit));

    const bool sensor_disabled = m_edit.bit(mc_options, kUpperSensorDisabledBit);
    states.check(kSensorEnabledIndicator, !sensor_disabled);
    states.check(kSensorDisabledIndicator, sensor_disabled);

    const bool safety = m_edit.bit(user_settings, kSafetyBit);
    // The maximum temperature controls work only while the safety bit is set, and the safety
    // button names the action a press would take.
    states.enable({ kMaxGrainTempId, kMaxGrainTempBox }, safety);
    states.set_text(kSafetyId, safety ? "DISABLE" : "ENABLE");
    char text[16];
    // The two bytes are read little-endian and printed signed, so 0xFFF6 shows as "-10 F".
    std::snprintf(text, sizeof text, "%d F", static_cast<std::int16_t>(m_edit.le16(max_grain_temp)));
    states.set_text(kMaxGrainTempBox, text);
}

void ContinuousFlowSetup::accept() { m_edit.accept({ mc_scheme, mc_options, user_settings, max_grain_temp }); }

Question ContinuousFlowSetup::help()
{
    return help_question(
        "There are two different continuous flow moisture control\nschemes that can be selected.  One is indirect TEMPERATURE\n"
        "control which regulates moisture by regulating grain\ntemperature.  If this is chosen there are two sub-categories\n"
        "available: 2 speed and 5 speed.  The 2 speed toggles between\na low speed when the grain temperature is less than the setpoint\n"
        "and a high speed when the grain temperature is above the \nsetpoint.  The 5 speed works the same except it can switch \n"
        "between 5 speed setpoints to regulate the grain temperature. \n\nSelecting moisture will use a rear discharge moisture sensor \n"
        "to regulate the grain moisture.  The 5 speed moisture \nselection works exactly like the 5 speed temperature selection\n"
        "except it changes the unload rate based upon whether the exiting\ngrain moisture is above the setpoint or below it.\n\n"
        "The advanced selection varies the unload rate to regulate\nthe exiting moisture.  It watches the incoming moisture, the\n"
        "grain column temperature and the exiting grain moisture \nto decide what the unload rate should be.\n",
        "Select Drying Criteria Help");
}

}
