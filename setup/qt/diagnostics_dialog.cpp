/*
 * Lays out the System Diagnostics screen as two columns of buttons and keeps a DiagnosticsEdit for
 * the dialog's life. The left column opens four child screens through run_owned. The right
 * column's three toggles go through press_ functions that may put a question through asker, and
 * the screen refreshes once each answer has acted. refresh_states takes the air switch button text
 * and the indicator from the edit on every refresh.
 */
#include "setup/qt/diagnostics_dialog.h"

#include "setup/qt/lamp_outputs_dialog.h"
#include "setup/qt/meter_roll_output_dialog.h"
#include "setup/qt/moisture_calibration_dialog.h"
#include "setup/qt/switch_test_dialog.h"

namespace halcyr::setup {

namespace {

namespace id = diagnostics_control;

// Two columns of buttons; the air switch indicator under its button.
constexpr int kLeft = 15;
constexpr int kRight = 290;
constexpr int kWidth = 255;
constexpr int kHeight = 52;
constexpr int kPitch = 64;

// Row r of a column starts at 12 + r * 64, and drop pushes a cell further down. Example:
// cell(kRight, 1, 14) starts at 12 + 64 + 14 = 90, below the 20-pixel indicator box at 12 + 52 + 2
// = 66 that sits under the first right-hand button.
QRect cell(int column_left, int row, int drop = 0) { return { column_left, 12 + row * kPitch + drop, kWidth, kHeight }; }

}

DiagnosticsDialog::DiagnosticsDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("DIAGNOSTICS_DIALOG"), kDialogId, QStringLiteral("System Diagnostics - 14"), kSize },
                      link::View::Diagnostics },
          services, owner)
    , m_edit(services.link_state)
{
    constexpr int kFont = 16;
    add_button(id::light_outputs, QStringLiteral("Check Light Outputs"), cell(kLeft, 0),
        [this] { run_owned(new LampOutputsDialog(this->services(), this)); }, kFont);
    add_button(id::switch_wiring, QStringLiteral("Check Switch Wiring"), cell(kLeft, 1),
        [this] { run_owned(new SwitchTestDialog(this->services(), this)); }, kFont);
    add_button(id::meter_rolls, QStringLiteral("Setup Metering Rolls"), cell(kLeft, 2),
        [this] { run_owned(new MeterRollOutputDialog(this->services(), this)); }, kFont);
    add_button(id::calibrate_moisture, QStringLiteral("Calibrate Moisture Sensors"), cell(kLeft, 3),
        [this] { run_owned(new MoistureCalibrationDialog(this->services(), this)); }, kFont);

    add_button(id::air_switch, QStringLiteral("DISABLE Testing"), cell(kRight, 0),
        [this] { press_air_switch_testing(m_edit, asker()); }, kFont);
    // The indicator box sits 2 pixels under the air switch button and is indented 4 pixels, which
    // is why the rows below it use a drop of 14.
    add_indicator_box(id::air_switch_disabled, QStringLiteral("Air Switch Testing Disabled"), { kRight + 4, 12 + kHeight + 2, kWidth, 20 }, 14);
    add_button(id::speed_by_screen, QStringLiteral("Set MR Speed Via Screen"), cell(kRight, 1, 14),
        [this] { press_speed_by_touch_screen(this->services().link_state, asker()); }, kFont);
    add_button(id::metering_sensor, QStringLiteral("Disable metering rolls sensor\nfailure shutdown"), cell(kRight, 2, 14),
        [this] { press_metering_sensor(m_edit, asker()); }, kFont);
    // Help and Exit share the fifth row. Exit's left edge is kRight + kWidth - 120 = 425, so it
    // ends flush with the column at 545, and Help starts at 290 and ends at 410.
    add_button(id::help, QStringLiteral("Help"), { kRight, 12 + 4 * kPitch + 2, 120, kHeight }, [this] { ask(diagnostics_help()); }, kFont);
    add_button(id::exit, QStringLiteral("Exit"), { kRight + kWidth - 120, 12 + 4 * kPitch + 2, 120, kHeight }, [this] { done(Accepted); },
        kFont);
}

Ask DiagnosticsDialog::asker()
{
    // The caller's continuation runs inside the dialog's own answer handler, so the refresh always
    // follows it and shows the state it left.
    return [this](const Question& question, std::function<void(platform::PromptAnswer)> then) {
        ask(question, [this, then](platform::PromptAnswer answer) {
            // The continuation may be empty; the refresh still runs after any answer.
            if (then)
                then(answer);
            refresh();
        });
    };
}

void DiagnosticsDialog::refresh_states(ControlStates& states)
{
    // The edit decides both the button wording and the indicator together, so the two cannot
    // disagree on screen.
    const DiagnosticsEdit::AirSwitchShown shown = m_edit.refresh();
    states.set_text(id::air_switch, shown.button_text);
    states.check(id::air_switch_disabled, shown.indicator);
}

}
