#pragma once

#include "setup/drying_mode_select.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 512, "Drying Mode Selection - 07". Its M/C Setup opens the setup
// of the chosen mode; that setup's ACCEPT closes this dialog too. ACCEPT
// is the only way out: Escape and the close box do nothing.
class DryingModeSelectDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 420, 250 };

    DryingModeSelectDialog(SetupContext services, QWidget* owner);

    const DryingModeSelect& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    void open_mc_setup();

    DryingModeSelect m_model;
};

// Runs the moisture control setup of `dialog_id` (515 or 516) as a child of
// `owner` (ui::exec_owned): its result, or nothing when the owner went.
std::optional<int> run_mc_setup(int dialog_id, SetupContext services, QWidget* owner);

}
