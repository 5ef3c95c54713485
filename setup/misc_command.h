#pragma once

#include "link/status_image.h"
#include "platform/prompts.h"

// What the MISC button opens: the setpoint editor that fits the drying mode
// and the moisture control scheme. The question about the metering roll
// speeds comes first and is the caller's.
namespace halcyr::setup {

enum class MiscAction {
    Nothing,
    TempSelection,          // as the TEMPS button
    EditGrain,              // the temperature editor on grain_temp_setpoint
    EditGrainLowThenHigh,   // on grain_temp_low_setpoint, then grain_temp_high_setpoint
    MoistureSetpoint,       // the moisture setpoint screen
    MoistureSetpointIfSure, // the same after the learning-period question, only on Yes
};

MiscAction misc_action(const link::StatusImage& image, bool time_criterion_batch);

// Asked first while the metering speeds are set on the touch screen. Yes
// opens the metering roll speed screen, then MISC goes on; No goes on;
// Cancel stops.
inline constexpr const char* kMeteringQuestionText = "Do you wish to set the metering rolls speed?";
inline constexpr const char* kMeteringQuestionCaption = " SET METERING SPEED VIA DISPLAY?";

enum class MiscStep { OpenMeteringScreenThenGoOn, GoOn, Stop };
MiscStep misc_metering_answer(platform::PromptAnswer answer);

inline constexpr const char* kLearningPeriodText
    = "The Moisture Control learning period has not expired.  Modifying the MC Setpoint is not recommended until the learning period "
      "is complete.  Do wish to modify the moisture control setpoint?";
inline constexpr const char* kLearningPeriodCaption = "MOISTURE CONTROL LEARNING PERIOD STILL ACTIVE";

// Asked before the moisture setpoint (MISC) or the metering roll screen (a
// knob push) opens while the learning period runs; only Yes opens it.
inline platform::Question learning_period_question()
{
    return { kLearningPeriodText, kLearningPeriodCaption, platform::PromptButtons::YesNoCancel, platform::PromptIcon::Exclamation };
}

}
