#pragma once

#include "link/link_state.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/option_group.h"
#include "setup/setup_edit.h"

// "Moisture Sampler Setup": what the dryer does when the cycled moisture
// sampler is blocked or needs cleaning. Each choice travels at once.
namespace halcyr::setup {

class SamplerSetup {
public:
    static constexpr int kDialogId = 556;
    static constexpr int kActionSelectId = 1337;
    static constexpr int kDelaySelectId = 1338;
    static constexpr int kMaxTimeSelectId = 1339;
    static constexpr int kOkId = 1335;
    static constexpr int kHelpId = 1340;

    // Bit 5: shut down at once, or switch to grain temperature moisture control.
    static const OptionGroup& action();
    // Bits 3-4: how long the dryer waits for the fault to clear.
    static const OptionGroup& action_delay();
    // Bits 1-2: how long it may run on grain temperature control.
    static const OptionGroup& max_grain_temp_time();

    explicit SamplerSetup(link::LinkState& link);

    void select_action();
    void select_delay();
    void select_max_time();

    void refresh(ControlStates& states);

    std::uint8_t request() const;
    static Question help();

private:
    void step(const OptionGroup& group);

    SetupEdit m_edit;
};

}
