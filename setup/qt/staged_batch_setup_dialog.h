#pragma once

#include "setup/qt/setup_dialog.h"
#include "setup/staged_batch_setup.h"

namespace halcyr::setup {

// Dialog 516, "STAGED BATCH SETUP - 09". ACCEPT without a criterion keeps
// it open; Escape leaves it without comparing anything, the changes that
// travelled at once having travelled.
class StagedBatchSetupDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 620, 430 };

    StagedBatchSetupDialog(SetupContext services, QWidget* owner);

    const StagedBatchSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    StagedBatchSetup m_model;
};

}
