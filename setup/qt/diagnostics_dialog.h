#pragma once

#include "setup/diagnostics.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// System Diagnostics (dialog 168): switches air switch testing, the
// metering speed input and the metering roll sensor shutdown, and opens the
// lamp outputs, switch test, meter rolls output and moisture sensor
// calibration screens, which it owns. The decoder's repaints of the
// diagnostics view run its refresh.
class DiagnosticsDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 168;
    static constexpr QSize kSize { 560, 334 }; // the client area

    DiagnosticsDialog(SetupContext services, QWidget* owner);

    const DiagnosticsEdit& edit() const { return m_edit; }

protected:
    void refresh_states(ControlStates& states) override;

private:
    // Asks through the dialog; once the answer has acted, the screen refreshes.
    Ask asker();

    DiagnosticsEdit m_edit;
};

}
