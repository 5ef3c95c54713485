#pragma once

#include "setup/meter_roll_output.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Meter rolls output voltage setup (dialog 252). Its exit rule ends the
// test output whichever way it is left (ACCEPT, CANCEL, Escape, the close
// box, its owner closing it), and so does its destruction with an owner
// that goes away: the rolls are never left driven at a test output.
class MeterRollOutputDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 252;
    static constexpr int kMinimumUpId = 1215;
    static constexpr int kMinimumDownId = 1216;
    static constexpr int kMinimumPercentId = 1146;
    static constexpr int kMinimumVoltsId = 1148;
    static constexpr int kMaximumUpId = 1045;
    static constexpr int kMaximumDownId = 1046;
    static constexpr int kMaximumPercentId = 1147;
    static constexpr int kMaximumVoltsId = 1149;
    static constexpr int kDefaultId = 1217;
    static constexpr int kAcceptId = 1219;
    static constexpr int kCancelId = 1220;
    static constexpr QSize kSize { 520, 282 }; // the client area

    MeterRollOutputDialog(SetupContext services, QWidget* owner);
    ~MeterRollOutputDialog() override;

    const MeterRollOutputSetup& setup() const { return m_setup; }

protected:
    void refresh_states(ControlStates& states) override;
    void exit_rule(int result) override;
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    MeterRollOutputSetup m_setup;
};

}
