/*
 * Builds the moisture setpoint screen and the digit keypad it opens. Both dialogs share one
 * MoistureSetpoint. MODIFY SETPOINT marks the keypad open in the model, then runs the keypad as an
 * owned child. Each key changes the model and refreshes the setpoint dialog, so its box shows the
 * entry as it is typed. However the keypad is left, its exit rule closes the keypad in the model
 * and refreshes the setpoint dialog again.
 */
#include "setup/qt/moisture_setpoint_dialog.h"

#include "setup/qt/editor_keypad.h"

namespace halcyr::setup {

namespace {
using M = MoistureSetpoint;
constexpr KeypadGrid kKeys { { 8, 8 }, { 60, 48 } };
}

MoistureSetpointDialog::MoistureSetpointDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("MOISTURE_SETPOINT_DIALOG"), M::kDialogId, QStringLiteral(" MOISTURE SETPOINT - 26"), kSize,
                        { .shift_right = 200 } },
                      link::View::MoistureSetpoint },
          services, owner)
    , m_model(services.link_state)
{
    add_box(M::kSetpointBox, { 30, 12, 200, 52 }, 28);
    add_button(M::kModifyId, QStringLiteral("MODIFY SETPOINT"), { 30, 74, 200, 42 }, [this] { open_keypad(); });
    add_button(M::kExitId, QStringLiteral("EXIT"), { 30, 122, 200, 42 }, [this] { done(Accepted); });
}

void MoistureSetpointDialog::open_keypad()
{
    m_model.open_keypad();
    run_owned(new MoistureKeypadDialog(m_model, *this, services()));
}

MoistureKeypadDialog::MoistureKeypadDialog(MoistureSetpoint& model, SetupDialog& setpoint_dialog, SetupContext services)
    : SetupDialog({ { QStringLiteral("MOISTURE_KEYPAD_DIALOG"), M::kKeypadDialogId, QStringLiteral("MODIFY M/C SETPOINT"), kSize,
                      { .screen_top_left = true } } },
          services, &setpoint_dialog)
    , m_model(model)
    , m_setpoint_dialog(setpoint_dialog)
{
    for (int i = 0; i < 10; ++i) {
        // Keys 0 to 8 hold digits 1 to 9 in a three-column grid: i = 4 gives 5 at row 1, column 1.
        // Key 9 holds 0 at row 3, column 1, between DELETE and ACCEPT.
        const int digit = i == 9 ? 0 : i + 1;
        const QRect place = i == 9 ? kKeys.place(3, 1) : kKeys.place(i / 3, i % 3);
        add_button(M::kDigitIds[i], QString::number(digit), place, [this, digit] { key([this, digit] { m_model.digit(digit); }); }, 20);
    }
    add_button(M::kDeleteId, QStringLiteral("DELETE"), kKeys.place(3, 0), [this] { key([this] { m_model.delete_key(); }); }, 12);
    add_button(M::kKeypadAcceptId, QStringLiteral("ACCEPT"), kKeys.place(3, 2), [this] {
        m_model.keypad_accept();
        done(Accepted);
    }, 12);
}

void MoistureKeypadDialog::key(std::function<void()> change)
{
    change();
    m_setpoint_dialog.refresh();
}

void MoistureKeypadDialog::exit_rule(int)
{
    m_model.close_keypad();
    m_setpoint_dialog.refresh();
}

}
