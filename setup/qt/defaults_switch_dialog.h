#pragma once

#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 179, "Please turn off DEFAULTS dipswitch! - 33": shown while the
// board reports its RESET DEFAULTS switch on. Leaving it, by EXIT or any
// other way, is the acknowledgement: the switch does not bring it back
// for the rest of the run.
class DefaultsSwitchDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 179;
    static constexpr int kExitId = 1101;
    static constexpr int kDipswitchBitmap = 254;
    static constexpr QSize kSize { 520, 330 };

    DefaultsSwitchDialog(SetupContext services, QWidget* owner);

protected:
    void refresh_states(ControlStates&) override { }
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;
    void exit_rule(int result) override;
};

}
