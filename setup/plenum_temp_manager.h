#pragma once

#include "link/link_state.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/option_group.h"
#include "setup/setup_edit.h"

// "PLENUM TEMPERATURE MANAGER - 12": steps the plenum setpoints down while
// the unload rate stays at its maximum, and back up when it does not.
namespace halcyr::setup {

class PlenumTempManager {
public:
    static constexpr int kDialogId = 514;
    static constexpr int kOnOffId = 1304;
    static constexpr int kOnIndicator = 1305;
    static constexpr int kOffIndicator = 1306;
    static constexpr int kTimeUpId = 1307;
    static constexpr int kTimeDownId = 1045;
    static constexpr int kStepUpId = 1308;
    static constexpr int kStepDownId = 1046;
    static constexpr int kTimeBox = 1146;
    static constexpr int kStepBox = 1147;
    static constexpr int kAcceptId = 1008;
    static constexpr int kCancelId = 1010;
    static constexpr int kHelpId = 1011;

    // The two choices kept in the byte: time between steps (bits 3-5) and
    // size of the steps (bits 0-2), eight values each, stepping round.
    static const OptionGroup& time_between_steps();
    static const OptionGroup& step_size();

    explicit PlenumTempManager(link::LinkState& link);

    void toggle_on();
    void time_up();
    void time_down();
    void step_up();
    void step_down();

    void refresh(ControlStates& states);
    void accept();

    std::uint8_t request() const;
    static Question help();

private:
    SetupEdit m_edit;
};

}
