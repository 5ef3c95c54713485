#pragma once

#include "setup/metering_roll.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 166, "MODIFYING METER ROLL SPEED SETPOINTS (Use knob on control
// panel) - 23": the speed gauges on the left, the controls on the right.
// While it is shown a knob push does not open it again; held arrows
// repeat; the decoder repaints it as the speeds, the selector or the
// scheme change. Leaving it other than by ACCEPT is CANCEL.
class MeteringRollDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 620, 428 };

    MeteringRollDialog(SetupContext services, QWidget* owner);
    ~MeteringRollDialog() override;

    MeteringRollSetup& model() { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;
    void exit_rule(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    MeteringRollSetup m_model;
};

// How the screen is opened.
enum class MeteringScreenFrom : std::uint8_t {
    KnobPush, // the decoder saw the knob pushed: asks first during the learning period
    Misc,     // MISC, after its own question
};

// Opens the metering roll speed screen over `owner` and returns when it
// has closed; does nothing while it is open already. A knob push during
// the learning period posts its question through `asker` and returns; the
// screen opens on Yes.
void run_metering_roll_screen(SetupContext services, QWidget* owner, platform::Asker& asker, MeteringScreenFrom from);

}
