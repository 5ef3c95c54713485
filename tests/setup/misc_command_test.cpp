// What MISC opens for each drying mode, moisture control scheme and option.

#include "link/status_image.h"
#include "setup/misc_command.h"

#include <gtest/gtest.h>

#include <string>

namespace halcyr::setup {
namespace {

namespace off = link::offset;

struct MiscCase {
    const char* name;
    int mode;
    std::uint8_t mc_scheme;
    std::uint8_t option_flags;
    std::uint8_t countdown;
    std::uint8_t switches;
    bool time_criterion_batch;
    MiscAction action;
};

class Misc : public ::testing::TestWithParam<MiscCase> { };

TEST_P(Misc, OpensWhatFitsTheDryer)
{
    const MiscCase& k = GetParam();
    link::StatusImage image;
    image.bytes()[off::drying_mode] = static_cast<std::uint8_t>(k.mode);
    image.bytes()[off::mc_scheme] = k.mc_scheme;
    image.bytes()[off::option_flags] = k.option_flags;
    image.bytes()[off::mc_auto_countdown] = k.countdown;
    image.bytes()[off::switch_inputs] = k.switches;
    EXPECT_EQ(misc_action(image, k.time_criterion_batch), k.action);
}

using enum MiscAction;
INSTANTIATE_TEST_SUITE_P(Branches, Misc,
    ::testing::Values(
        MiscCase { "TimeCriterionBatchOpensNothing", 1, 0x06, 0x02, 0, 0, true, Nothing },
        MiscCase { "BatchMoistureDualPlenumActsAsTemps", 1, 0x06, 0x02, 0, 0, false, TempSelection },
        MiscCase { "BatchOptionBit4DualPlenumActsAsTemps", 1, 0x00, 0x12, 0, 0, false, TempSelection },
        MiscCase { "BatchOptionBit5SinglePlenumEditsGrain", 1, 0x00, 0x20, 0, 0, false, EditGrain },
        MiscCase { "BatchAutoMoistureOpensMoistureScreen", 1, 0x86, 0x42, 0, 0, false, MoistureSetpoint },
        // Bit 6 of the options without bit 7 of the scheme is not enough.
        MiscCase { "BatchOption6WithoutScheme7", 1, 0x06, 0x40, 0, 0, false, EditGrain },
        // Only one of scheme bits 1 and 2: the scheme number decides, dual plenum or not.
        MiscCase { "BatchSchemeBit1AloneFallsThrough", 1, 0x02, 0x02, 0, 0, false, Nothing },
        MiscCase { "Scheme1EditsGrain", 0, 0x01, 0, 0, 0, false, EditGrain },
        MiscCase { "Scheme1Mode3EditsLowThenHigh", 3, 0x01, 0, 0, 0, false, EditGrainLowThenHigh },
        MiscCase { "Scheme3LearningAndUnload2Asks", 0, 0x03, 0, 5, 0x04, false, MoistureSetpointIfSure },
        MiscCase { "Scheme3LearningWithoutUnload2", 0, 0x03, 0, 5, 0x02, false, MoistureSetpoint },
        MiscCase { "Scheme3LearningOver", 0, 0x03, 0, 0, 0x04, false, MoistureSetpoint },
        MiscCase { "Scheme4OpensMoistureScreen", 0, 0x04, 0, 0, 0, false, MoistureSetpoint },
        MiscCase { "Scheme5EditsGrain", 0, 0x05, 0, 0, 0, false, EditGrain },
        MiscCase { "Scheme5HighBitsIgnored", 0, 0xC5, 0, 0, 0, false, EditGrain },
        MiscCase { "Scheme0Nothing", 0, 0x00, 0, 0, 0, false, Nothing },
        MiscCase { "Scheme2Nothing", 0, 0x02, 0, 0, 0, false, Nothing },
        MiscCase { "Scheme6Nothing", 2, 0x06, 0x30, 0, 0, false, Nothing }),
    [](const auto& info) { return std::string(info.param.name); });

// The metering question comes first while the speeds are set on the touch
// screen: only Yes and No go on to the setpoint screens; Cancel, and a box
// closed without an answer, stop MISC there.
TEST(MiscMeteringQuestion, CancelStops)
{
    using platform::PromptAnswer;
    EXPECT_EQ(misc_metering_answer(PromptAnswer::Yes), MiscStep::OpenMeteringScreenThenGoOn);
    EXPECT_EQ(misc_metering_answer(PromptAnswer::No), MiscStep::GoOn);
    EXPECT_EQ(misc_metering_answer(PromptAnswer::Cancel), MiscStep::Stop);
    EXPECT_EQ(misc_metering_answer(platform::escape_answer(platform::PromptButtons::YesNoCancel)), MiscStep::Stop);
}

}
}
