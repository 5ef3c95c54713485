/*
 * Builds and paints the temperature setpoint editor. The digit keys, DELETE, CLEAR and the editor
 * commands each call a temperature_* function on m_context, and ACCEPT passes m_context and m_edit
 * to accept_temperature_edit.
 */
#include "setup/qt/temperature_editor_dialog.h"

#include "platform/qt/asking.h"

#include <cstdio>
#include <string>

namespace halcyr::setup {

namespace {

constexpr KeypadGrid kKeypad { { 160, 130 }, { 72, 46 } };

}

TemperatureEditorDialog::TemperatureEditorDialog(
    SetupContext services, std::size_t target_row, const TemperatureLimits& limits, QWidget* owner)
    : NumberEditorDialog({ { QStringLiteral("TEMPERATURE_EDITOR_DIALOG"), kDialogId, QStringLiteral("Modifying Temperature Setpoint - 22"),
                             kSize, kSetupDialogPlacement } },
          services, owner)
    , m_edit(services.link_state, { target_row })
    , m_context(open_temperature_edit(m_edit, target_row, limits, m_edit.reported().metric_units()))
{
    create_controls();
}

void TemperatureEditorDialog::create_controls()
{
    add_digit_keys(kKeypad, kDigitIds, 1, [this](int digit) { temperature_digit(m_context, digit); });
    add_button(kDeleteId, QStringLiteral("DELETE"), kKeypad.place(3, 0), [this] { temperature_delete(m_context); }, 16);
    add_button(kClearId, QStringLiteral("CLEAR"), kKeypad.place(3, 2), [this] { temperature_clear(m_context); }, 16);
    add_editor_commands(408, 136,
        { kDefaultId, kAcceptId, kCancelId, [this] { temperature_default(m_context); },
            [this] { return accept_temperature_edit(m_context, m_edit); } });
}

void TemperatureEditorDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    char text[32];
    // The value is zero-padded to three digits and followed by the unit letter: 72 in Fahrenheit
    // prints as 072, then kDegree and F, with a space on each side. kDegree is copied into a
    // std::string to pass a null-terminated %s.
    std::snprintf(text, sizeof text, " %03d %s%c ", m_context.value, std::string(gfx::kDegree).c_str(), m_context.metric_units ? 'C' : 'F');
    paint_editor_value(canvas, kValueBox, text);
}

std::optional<int> run_temperature_editor(
    SetupContext services, std::size_t target_row, const TemperatureLimits& limits, QWidget* owner)
{
    return ui::exec_owned(new TemperatureEditorDialog(services, target_row, limits, owner));
}

}
