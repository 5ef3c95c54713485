/*
 * Decides what the MISC command does from the live status image. A time criterion batch does
 * nothing. Moisture-controlled batch drying chooses among the moisture setpoint, temperature
 * selection and grain editing; otherwise the metering scheme number decides. misc_metering_answer
 * maps the answer to the ask-first question onto the next step.
 */
#include "setup/misc_command.h"

namespace halcyr::setup {

namespace {
namespace off = link::offset;
constexpr int kUnload2SpeedBit = 2;
}

MiscAction misc_action(const link::StatusImage& image, bool time_criterion_batch)
{
    if (time_criterion_batch)
        return MiscAction::Nothing;

    // Moisture control counts when mc_scheme bits 1 and 2 are both set, or when option flag 4 or 5
    // is set.
    const bool moisture_in_batch = (image.bit(off::mc_scheme, 1) && image.bit(off::mc_scheme, 2))
        || image.bit(off::option_flags, 4) || image.bit(off::option_flags, 5);
    if (image.drying_mode() == 1 && moisture_in_batch) {
        if (image.bit(off::option_flags, 6) && image.bit(off::mc_scheme, 7))
            return MiscAction::MoistureSetpoint;
        if (image.dual_plenum())
            return MiscAction::TempSelection;
        return MiscAction::EditGrain;
    }

    switch (image.mc_scheme_number()) {
    case 1:
        return image.drying_mode() == 3 ? MiscAction::EditGrainLowThenHigh : MiscAction::EditGrain;
    case 3:
        // The learning countdown is still running while the unload is in its automatic position,
        // so the metering screen asks first.
        if (image.u8(off::mc_auto_countdown) > 0 && image.switch_input(0, kUnload2SpeedBit))
            return MiscAction::MoistureSetpointIfSure;
        return MiscAction::MoistureSetpoint;
    case 4:
        return MiscAction::MoistureSetpoint;
    case 5:
        return MiscAction::EditGrain;
    default:
        return MiscAction::Nothing;
    }
}

MiscStep misc_metering_answer(platform::PromptAnswer answer)
{
    switch (answer) {
    case platform::PromptAnswer::Yes: return MiscStep::OpenMeteringScreenThenGoOn;
    case platform::PromptAnswer::No: return MiscStep::GoOn;
    // Cancel, or any other answer, stops the command.
    default: return MiscStep::Stop;
    }
}

}
