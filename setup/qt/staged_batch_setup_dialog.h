#pragma once

#include "setup/qt/setup_dialog.h"
#include "setup/staged_batch_setup.h"

namespace halcyr::setup {

// Dialog 516, "STAGED BATCH SETUP - 09". ACCEPT is the only way out, and
// without a criterion it keeps the dialog open; Escape and the close box
// do nothing, so a batch dryer is never left without a criterion.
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
