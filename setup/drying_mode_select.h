#pragma once

#include "link/link_state.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/setup_edit.h"

// "Drying Mode Selection - 07": continuous flow or staged batch drying, and
// the way into the moisture control setup of the chosen mode.
namespace halcyr::setup {

class DryingModeSelect {
public:
    static constexpr int kDialogId = 512;
    static constexpr int kContinuousFlowId = 1298;
    static constexpr int kStagedBatchId = 1299;
    static constexpr int kContinuousFlowIndicator = 1297;
    static constexpr int kStagedBatchIndicator = 1046;
    static constexpr int kMcSetupId = 1300;
    static constexpr int kAcceptId = 1008;
    static constexpr int kHelpId = 1009;

    explicit DryingModeSelect(link::LinkState& link);

    // The mode buttons. The drying mode, the scheme that goes with it and
    // the options travel at once, so the dryer never runs a scheme of the
    // other mode while the operator is still on this screen.
    void continuous_flow();
    void staged_batch();

    // The refresh run: a KV series dryer dries in continuous flow only.
    void refresh(ControlStates& states);

    // ACCEPT, and M/C Setup before it opens a setup: what differs from the
    // reported values is requested.
    void accept();
    // The setup M/C Setup opens: 516 for staged batch, else 515.
    int setup_dialog() const;

    static Question help();

private:
    SetupEdit m_edit;
};

}
