#pragma once

#include "setup/continuous_flow_setup.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 515, "CONTINUOUS FLOW SETUP - 08". ACCEPT is the only way out:
// Escape and the close box do nothing.
class ContinuousFlowSetupDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 600, 400 };

    ContinuousFlowSetupDialog(SetupContext services, QWidget* owner);

    const ContinuousFlowSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    ContinuousFlowSetup m_model;
};

}
