#pragma once

#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Display I/O Switch Test (dialog 203): a box for each switch contact the
// Display I/O board reads (switch inputs A to E and the dryer type switch),
// marked while the contact is made. The boxes follow the status image (the
// decoder's switch test repaints); touching them does nothing.
class SwitchTestDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 203;
    static constexpr QSize kSize { 600, 410 }; // the client area

    SwitchTestDialog(SetupContext services, QWidget* owner);

protected:
    void refresh_states(ControlStates& states) override;
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;
};

}
