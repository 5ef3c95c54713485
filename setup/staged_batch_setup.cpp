/*
 * Edits the staged batch drying criteria across option_flags, user_settings, mc_options and the
 * two safety limits. It keeps the limit enable bits in user_settings consistent with the chosen
 * criteria and the safety switch. Criteria and plenum choices change only the screen's copies
 * until accept, but each criterion button also rebuilds and sends mc_scheme at once, and a heat
 * choice sends mc_options at once. refresh both derives the control states and corrects the dual
 * plenum bit in the copy. After an editor has requested a limit, the reload_ methods pull it back
 * in.
 */
#include "setup/staged_batch_setup.h"

#include <cstdio>

namespace halcyr::setup {

namespace {

using link::row::max_drying_time;
using link::row::max_grain_temp;
using link::row::mc_options;
using link::row::mc_scheme;
using link::row::option_flags;
using link::row::user_settings;
using S = StagedBatchSetup;

// option_flags
constexpr int kDualPlenumBit = 1;
constexpr int kModeButtonBit = 3;
constexpr int kTimeBit = 4;
constexpr int kTemperatureBit = 5;
constexpr int kMoistureBit = 6;
// user_settings
constexpr int kMaxTimeLimitBit = 3;
constexpr int kGrainTempLimitBit = 4;
constexpr int kSafetyBit = 5;
// mc_options
constexpr int kFullHeatBit = 4;
constexpr int kTwoThirdsHeatBit = 5;
constexpr int kHalfHeatBit = 6;

}

StagedBatchSetup::StagedBatchSetup(link::LinkState& link)
    : m_edit(link, { option_flags, mc_options, user_settings, max_drying_time, max_grain_temp, mc_scheme })
{
}

bool StagedBatchSetup::time_selected() const { return m_edit.bit(option_flags, kTimeBit); }
bool StagedBatchSetup::temperature_selected() const { return m_edit.bit(option_flags, kTemperatureBit); }
bool StagedBatchSetup::moisture_selected() const { return m_edit.bit(option_flags, kMoistureBit); }

// Read by the load rule each time, not kept as a copy, so it reflects the current pending request
// or reported value.
std::uint8_t StagedBatchSetup::fan_heater_index() const { return SetupEdit::current(m_edit.link(), link::row::fan_heater_index)[0]; }

// Reloads first so the send builds on the scheme as it now stands, not on the copy made at
// opening. Bits are set and then masked. For example, time() with keep 0x79 turns 0x86 into 0x00;
// temperature() turns 0x06 into 0x80.
void StagedBatchSetup::request_scheme(std::uint8_t set_bits, std::uint8_t keep_mask)
{
    // Built on the scheme as it stands now (the load rule), whole before it is flagged.
    m_edit.reload(mc_scheme);
    m_edit.set_u8(mc_scheme, static_cast<std::uint8_t>((m_edit.u8(mc_scheme) | set_bits) & keep_mask));
    m_edit.send(mc_scheme);
}

// Toggles time. Turning time off clears the grain temp limit; turning it on sets that limit only
// while safety is enabled. Moisture is cleared in both cases.
void StagedBatchSetup::time()
{
    const bool on = !time_selected();
    m_edit.set_bit(option_flags, kTimeBit, on);
    if (!on)
        m_edit.set_bit(user_settings, kGrainTempLimitBit, false);
    else if (m_edit.bit(user_settings, kSafetyBit))
        m_edit.set_bit(user_settings, kGrainTempLimitBit, true);
    m_edit.set_bit(option_flags, kMoistureBit, false);
    request_scheme(0x00, 0x7F & 0xF9);
}

// Leaving moisture clears the grain temp limit. Temperature then toggles: turning it off clears
// the max time limit, and turning it on sets that limit only with safety enabled.
void StagedBatchSetup::temperature()
{
    if (moisture_selected())
        m_edit.set_bit(user_settings, kGrainTempLimitBit, false);
    if (temperature_selected()) {
        m_edit.set_bit(user_settings, kMaxTimeLimitBit, false);
        m_edit.set_bit(option_flags, kTemperatureBit, false);
    } else {
        m_edit.set_bit(option_flags, kTemperatureBit, true);
        if (m_edit.bit(user_settings, kSafetyBit))
            m_edit.set_bit(user_settings, kMaxTimeLimitBit, true);
    }
    m_edit.set_bit(option_flags, kMoistureBit, false);
    request_scheme(0x80, 0xF9);
}

// Moisture forces the max time limit on whatever safety is, and makes the grain temp limit follow
// safety. It clears dual plenum, time and temperature, then sends the scheme and full heat, so
// mc_options goes out at once too.
void StagedBatchSetup::moisture()
{
    m_edit.set_bit(user_settings, kMaxTimeLimitBit, true);
    m_edit.set_bit(user_settings, kGrainTempLimitBit, m_edit.bit(user_settings, kSafetyBit));
    for (int bit : { kDualPlenumBit, kTimeBit, kTemperatureBit })
        m_edit.set_bit(option_flags, bit, false);
    m_edit.set_bit(option_flags, kMoistureBit, true);
    request_scheme(0x86, 0xFF);
    heat(Heat::Full);
}

// Disabling safety leaves both limit bits as they were. Enabling it recomputes them from the
// current criteria.
void StagedBatchSetup::toggle_safety()
{
    if (m_edit.bit(user_settings, kSafetyBit)) {
        m_edit.set_bit(user_settings, kSafetyBit, false);
        return;
    }
    m_edit.set_bit(user_settings, kSafetyBit, true);
    m_edit.set_bit(user_settings, kGrainTempLimitBit, time_selected() || moisture_selected());
    m_edit.set_bit(user_settings, kMaxTimeLimitBit, temperature_selected());
}

void StagedBatchSetup::single_plenum() { m_edit.set_bit(option_flags, kDualPlenumBit, false); }

// With more than one fan/heater the bit is cleared and a question is returned for the caller to
// show; nothing is sent.
std::optional<Question> StagedBatchSetup::dual_plenum()
{
    if (fan_heater_index() != 0) {
        m_edit.set_bit(option_flags, kDualPlenumBit, false);
        return Question { "Dual-Plenum Temperature Mode is only available on single fan/heater models.", "INVALID SELECTION",
            platform::PromptButtons::RetryCancel, platform::PromptIcon::Information };
    }
    m_edit.set_bit(option_flags, kDualPlenumBit, true);
    return std::nullopt;
}

// Exactly one of the three heat bits ends up set, and the row is sent at once.
void StagedBatchSetup::heat(Heat heat)
{
    m_edit.set_bit(mc_options, kFullHeatBit, heat == Heat::Full);
    m_edit.set_bit(mc_options, kTwoThirdsHeatBit, heat == Heat::TwoThirds);
    m_edit.set_bit(mc_options, kHalfHeatBit, heat == Heat::Half);
    m_edit.send(mc_options);
}

void StagedBatchSetup::reload_max_drying_time() { m_edit.reload(max_drying_time); }
void StagedBatchSetup::reload_max_grain_temp() { m_edit.reload(max_grain_temp); }

// Time and temperature are checked before moisture, so flags with both the time and moisture bits
// set give the time text. Example: 0x30 gives the "both" text.
std::string StagedBatchSetup::description(std::uint8_t flags)
{
    const bool time = (flags >> kTimeBit) & 1;
    const bool temperature = (flags >> kTemperatureBit) & 1;
    if (time && temperature)
        return "Time and Temp must both be met for drying to be complete";
    if (temperature)
        return "Temperature setpoint must be met for drying to be complete";
    if (time)
        return "Time must be met for drying to be complete";
    if ((flags >> kMoistureBit) & 1)
        return "Batch Moisture Control";
    return "Please Select Drying Criteria!";
}

// An odd requested drying mode with the mode button bit set clears dual plenum in the copy. This
// change is only requested if the screen is accepted.
void StagedBatchSetup::refresh(ControlStates& states)
{
    const std::uint8_t requested_mode = SetupEdit::current(m_edit.link(), link::row::drying_mode)[0];
    if (m_edit.bit(option_flags, kModeButtonBit) && (requested_mode & 1))
        m_edit.set_bit(option_flags, kDualPlenumBit, false);
    // Dual plenum needs a single fan/heater.
    const bool single_fan_heater = fan_heater_index() == 0;
    if (!single_fan_heater)
        m_edit.set_bit(option_flags, kDualPlenumBit, false);
    const bool dual = m_edit.bit(option_flags, kDualPlenumBit) && single_fan_heater;
    states.check(kDualIndicator, dual);
    states.check(kSingleIndicator, !dual);

    // A later bit wins.
    const int heat = m_edit.bit(mc_options, kHalfHeatBit) ? kHalfHeatIndicator
        : m_edit.bit(mc_options, kTwoThirdsHeatBit)       ? kTwoThirdsHeatIndicator
        : m_edit.bit(mc_options, kFullHeatBit)            ? kFullHeatIndicator
                                                          : 0;
    for (int id : { kFullHeatIndicator, kTwoThirdsHeatIndicator, kHalfHeatIndicator })
        states.check(id, id == heat);

    const bool time = time_selected();
    const bool temperature = temperature_selected();
    // Moisture shows as chosen only when neither time nor temperature is selected.
    const bool moisture = !time && !temperature && moisture_selected();
    const bool safety = m_edit.bit(user_settings, kSafetyBit);
    states.enable({ kMaxGrainTempId, kMaxGrainTempBox }, safety && (time || moisture));
    states.enable({ kMaxTimeId, kMaxTimeBox }, safety && temperature);
    states.set_text(kSafetyId, safety ? "DISABLE" : "ENABLE");

    states.check(kTimeIndicator, time);
    states.check(kTemperatureIndicator, temperature);
    states.check(kMoistureIndicator, moisture);
    states.enable({ kTemperatureGroup, kSingleId, kSingleIndicator, kDualId, kDualIndicator }, !moisture);
    states.enable({ kMoistureGroup, kFullHeatId, kTwoThirdsHeatId, kHalfHeatId, kFullHeatIndicator, kTwoThirdsHeatIndicator,
                      kHalfHeatIndicator },
        moisture);

    // For example, 5 min 7 s shows as "005:07". The grain temp is read as signed, so 0xFFF6 shows
    // as "-10 F".
    states.set_text(kDescriptionBox, description(m_edit.u8(option_flags)));
    char text[24];
    const link::MinSec max_time = m_edit.min_sec(max_drying_time);
    std::snprintf(text, sizeof text, "%03d:%02d", max_time.minutes, max_time.seconds);
    states.set_text(kMaxTimeBox, text);
    std::snprintf(text, sizeof text, "%d F", static_cast<std::int16_t>(m_edit.le16(max_grain_temp)));
    states.set_text(kMaxGrainTempBox, text);
}

// With no criterion chosen, a help question is returned and nothing is requested. mc_scheme is
// left out because request_scheme has already sent it.
std::optional<Question> StagedBatchSetup::accept()
{
    if (!time_selected() && !temperature_selected() && !moisture_selected())
        return help_question(
            "You must select a Staged Batch Drying Criteria.  You must select\nTIME and/or TEMPERATURE, or MOISTURE.  A maximum drying time\n"
            "should also be programmed in using the MAX TIME button.  This\nis the maximum time allowed for the grain to reach temperature.\n"
            "A warning will be issued if the time is exceeded.  A maximum\nallowable grain temperature should also be programmed in  \n"
            "using the MAX TEMP button.  This is the maximum temperature\nthe grain is allowed to reach before a warning is issued.\n",
            "Select Drying Criteria Help");
    m_edit.accept({ option_flags, mc_options, user_settings, max_drying_time, max_grain_temp });
    return std::nullopt;
}

Question StagedBatchSetup::help()
{
    return help_question("The following is a description of the function of each button.\n  TEMP:  Grain temperature must be met before moving on.\n"
                         "  TIME:  Dry timer must expire before moving on.\n  MOISTURE:  Automatic moisture control will be used.\n  \n"
                         "Safety Parameters  \n  MAX TIME: This is the maximum time allowed for grain to reach\n            temperature.\n"
                         "  MAX TEMP: This is the maximum grain temperature allowed.\n  \n"
                         "If either the maximum time is exceeded or the maximum grain\ntemperature is exceeded the dryer will shutdown with an\n"
                         "appropriate warning.\n",
        "Available Drying Modes Described");
}

}
