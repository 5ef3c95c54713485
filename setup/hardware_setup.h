#pragma once

#include "link/link_state.h"
#include "link/status_image.h"
#include "platform/prompts.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/option_group.h"
#include "setup/setup_edit.h"

#include <array>
#include <optional>
#include <string_view>

// "DRYER HARDWARE SETUP - 05": the dryer as the Display I/O board is to
// see it (fan/heaters, modules, load system, fuel, length or KV model, the
// cycled moisture sampler). Nothing travels before ACCEPT.
namespace halcyr::setup {

// How the dialog is laid out, by the dryer type switch when it opens.
enum class HardwareLayout : std::uint8_t {
    Template, // every group where the template has it
    KvModel,  // a KV series dryer: models instead of lengths, fans One or Three, no modules, load system or roll size
};

class HardwareSetup {
public:
    static constexpr int kDialogId = 164;
    // SELECT buttons.
    static constexpr int kFanHeaterSelectId = 1008;
    static constexpr int kModulesSelectId = 1009;
    static constexpr int kLoadSelectId = 1010;
    static constexpr int kFuelSelectId = 1011;
    static constexpr int kLengthSelectId = 1012;
    static constexpr int kSamplerSelectId = 1014;
    static constexpr int kAcceptId = 1013;
    // Indicators.
    static constexpr int kOneFanHeater = 1050;
    static constexpr int kTwoFanHeaters = 1049;
    static constexpr int kThreeFanHeaters = 1048;
    static constexpr int kFourFanHeaters = 1053;
    static constexpr int kSixFanHeaters = 1051;
    static constexpr int kOneModule = 1056;
    static constexpr int kTwoModules = 1055;
    static constexpr int kThreeModules = 1054;
    static constexpr int kFourInchRolls = 1052;
    static constexpr int kSevenInchRolls = 1294;
    static constexpr int kCycledSamplerBox = 1070;
    static constexpr std::array<int, 15> kLengthIndicators { 1045, 1046, 1047, 1064, 1065, 1066, 1067, 1068, 1069, 1073, 1074, 1075, 1076, 1077,
        1078 };
    // The group frames, so the layout can caption, hide and move them.
    static constexpr int kFanHeaterGroup = 1080;
    static constexpr int kModulesGroup = 1081;
    static constexpr int kLoadGroup = 1082;
    static constexpr int kFuelGroup = 1083;
    static constexpr int kLengthGroup = 1084;
    static constexpr int kRollSizeGroup = 1085;
    static constexpr int kSamplerGroup = 1086;

    static constexpr std::string_view kFanHeaterCaption = "Number FH";
    static constexpr std::string_view kKvFanCaption = "Number of Fans";
    static constexpr std::string_view kLengthCaption = "Dryer Length";
    static constexpr std::string_view kKvModelCaption = "Model Number";

    static const OptionGroup& fan_heaters();
    static const OptionGroup& modules();
    static const OptionGroup& load_system();
    static const OptionGroup& fuel();
    // Lengths in feet, or KV models, by dryer_length_index.
    static const OptionGroup& lengths();
    static const OptionGroup& kv_models();
    // The controls the KV layout hides.
    static std::span<const int> kv_hidden();

    // Opening loads each row by the load rule; the layout follows the
    // dryer type switch reported now.
    explicit HardwareSetup(link::LinkState& link);

    HardwareLayout layout() const { return m_layout; }

    void select_fan_heaters();
    void select_modules();
    void select_load_system();
    void select_fuel();
    void select_length();
    // Disabling the cycled sampler is done at once; enabling it asks first:
    // the question, to be answered through enable_cycled_sampler.
    std::optional<Question> select_cycled_sampler();
    void enable_cycled_sampler(platform::PromptAnswer answer);

    void refresh(ControlStates& states) const;

    // ACCEPT: two or more fan/heaters end dual plenum operation, then every
    // row that differs from the board is requested.
    void accept();

    const SetupEdit& edit() const { return m_edit; }

private:
    SetupEdit m_edit;
    HardwareLayout m_layout;
};

}
