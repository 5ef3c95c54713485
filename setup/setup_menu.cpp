/*
 * Stateless helpers behind the two setup menus. The visibility functions map the status image to a
 * shown flag per button id. The prompt functions ask the operator and, only on Yes, request a
 * change through LinkState. Bit changes use request_reported_with_bit, which builds on the
 * reported byte rather than on a screen's copy, so nothing here keeps state between calls.
 */
#include "setup/setup_menu.h"

#include <array>
#include <cstdint>

namespace halcyr::setup {

namespace {

namespace off = link::offset;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// kMetricBit and kCycledSamplerBit are both 7, but they apply to different rows.
constexpr int kDipSwitchByte = 4; // byte 183
constexpr int kManualBit = 1;
constexpr int kAuxBit = 2;
constexpr int kMetricBit = 7;
constexpr int kReverseBit = 4;
constexpr int kCycledSamplerBit = 7;

}

// Meter Roll Reverse needs the MANUAL switch position and a dryer that is not KV series; Burner
// Mode is hidden on KV series.
std::vector<ButtonShown> setup_menu_visibility(const link::StatusImage& image)
{
    const bool kv = image.kv_series();
    return {
        { setup_button::dryer_model, image.switch_input(kDipSwitchByte, kAuxBit) },
        { setup_button::sampler_cycle_rate, image.bit(off::sampler_options, kCycledSamplerBit) },
        { setup_button::meter_roll_reverse, image.switch_input(kDipSwitchByte, kManualBit) && !kv },
        { setup_button::burner_mode, !kv },
    };
}

std::vector<ButtonShown> extended_menu_paint_visibility(const link::StatusImage& image)
{
    return {
        { setup_button::batches, image.drying_mode() != 0 },
        { setup_button::sampler_cycle_rate, image.bit(off::sampler_options, kCycledSamplerBit) },
    };
}

// A nonzero drying mode gives 516; zero gives 515.
int mc_setup_dialog(const link::StatusImage& image) { return image.drying_mode() != 0 ? 516 : 515; }

// The question's wording follows the reported units: metric asks to go to English units. No and
// Cancel both return false with nothing requested. The requested bit is the reported one inverted.
bool switch_units(link::LinkState& link_state, platform::Prompts& prompts)
{
    const bool metric = link_state.live_image().metric_units();
    PromptAnswer answer = metric
        ? prompts.ask("Switch to English Units (Fahrenheit, bushels, etc.)?", "SWITCH TO ENGLISH UNITS OF MEASURE",
              PromptButtons::YesNoCancel, PromptIcon::Information)
        : prompts.ask("Switch to Metric (SI) Units (Celsius, metric ton, etc.)?", "SWITCH TO SI UNITS OF MEASURE",
              PromptButtons::YesNoCancel, PromptIcon::Information);
    if (answer != PromptAnswer::Yes)
        return false;
    link_state.request_reported_with_bit(link::row::user_settings, kMetricBit, !metric);
    return true;
}

// Same pattern as the units switch: bit 4 of metering_options is requested inverted from its
// reported value, only on Yes.
bool switch_metering_roll_reverse(link::LinkState& link_state, platform::Prompts& prompts)
{
    const bool active = link_state.live_image().bit(off::metering_options, kReverseBit);
    PromptAnswer answer = prompts.ask(active ? "Do you wish to DEACTIVATE the Metering Roll Reverse Option?"
                                             : "Do you wish to ACTIVATE the Metering Roll Reverse Option?",
        " METERING ROLL REVERSE OPTION", PromptButtons::YesNoCancel, PromptIcon::Question);
    if (answer != PromptAnswer::Yes)
        return false;
    link_state.request_reported_with_bit(link::row::metering_options, kReverseBit, !active);
    return true;
}

// Only Yes and No are offered. On Yes, two zero bytes are requested at the batch_count offset,
// which is cast to the uint16 row type request_change takes.
bool reset_batch_counter(link::LinkState& link_state, platform::Prompts& prompts)
{
    if (prompts.ask("Do wish to clear the batch counter?", "BATCH COUNTER", PromptButtons::YesNo, PromptIcon::Stop)
        != PromptAnswer::Yes)
        return false;
    link_state.request_change(static_cast<std::uint16_t>(off::batch_count), std::array<std::uint8_t, 2> { 0, 0 });
    return true;
}

// Save sets bit 1 and Restore sets bit 0, on top of the reported user_settings.
void request_user_settings_command(link::LinkState& link_state, UserSettingsCommand command)
{
    link_state.request_reported_with_bit(link::row::user_settings, command == UserSettingsCommand::Save ? 1 : 0, true);
}

void discard_mc_options_request(link::LinkState& link_state)
{
    link_state.reset_request_to_reported(link::row::mc_options);
}

}
