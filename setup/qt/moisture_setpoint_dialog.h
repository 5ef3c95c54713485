#pragma once

#include "setup/moisture_setpoint.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 225, " MOISTURE SETPOINT - 26": the reported setpoint, and the
// keypad that changes it. It opens 200 pixels right of centre so that the
// keypad at the screen's top-left corner leaves its box in view.
class MoistureSetpointDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 260, 170 };

    MoistureSetpointDialog(SetupContext services, QWidget* owner);

    const MoistureSetpoint& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    void open_keypad();

    MoistureSetpoint m_model;
};

// Dialog 224, "MODIFY M/C SETPOINT": the digit keypad. Its keys show the
// entry in the setpoint dialog's box.
class MoistureKeypadDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 204, 220 };

    MoistureKeypadDialog(MoistureSetpoint& model, SetupDialog& setpoint_dialog, SetupContext services);

protected:
    void refresh_states(ControlStates&) override { }
    void exit_rule(int result) override;

private:
    void key(std::function<void()> change);

    MoistureSetpoint& m_model;
    SetupDialog& m_setpoint_dialog;
};

}
