#pragma once

#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Display I/O Switch Light Outputs (dialog 202): an ACTIVATED and a SHORTED
// box for each of the sixteen lamp outputs of connectors J1 and J2. The
// boxes follow the status image (the decoder's lamp outputs repaints);
// touching them does nothing.
class LampOutputsDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 202;
    static constexpr QSize kSize { 560, 330 }; // the client area

    LampOutputsDialog(SetupContext services, QWidget* owner);

protected:
    void refresh_states(ControlStates& states) override;
};

}
