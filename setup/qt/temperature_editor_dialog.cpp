#include "setup/qt/temperature_editor_dialog.h"

#include "setup/qt/editor_keypad.h"

#include <cstdio>
#include <string>

namespace halcyr::setup {

namespace {

constexpr KeypadGrid kKeypad { { 160, 130 }, { 72, 46 } };

}

TemperatureEditorDialog::TemperatureEditorDialog(TemperatureEditContext& context, SetupContext services, QWidget* owner)
    : PanelDialog({ QStringLiteral("TEMPERATURE_EDITOR_DIALOG"), kDialogId, QStringLiteral("Modifying Temperature Setpoint - 22"),
                      kSize, kSetupDialogPlacement },
          owner)
    , m_context(context)
    , m_services(services)
{
    create_controls();
}

void TemperatureEditorDialog::create_controls()
{
    add_digit_keys(client(), kKeypad, kDigitIds, 1, [this](int digit) {
        temperature_digit(m_context, digit);
        repaint_client(kValueBox);
    });
    add_key(client(), kDeleteId, QStringLiteral("DELETE"), kKeypad.place(3, 0), 16, [this] {
        temperature_delete(m_context);
        repaint_client(kValueBox);
    });
    add_key(client(), kClearId, QStringLiteral("CLEAR"), kKeypad.place(3, 2), 16, [this] {
        temperature_clear(m_context);
        repaint_client(kValueBox);
    });
    add_editor_commands(*this, 408, 136,
        { kDefaultId, kAcceptId, kCancelId,
            [this] {
                temperature_default(m_context);
                repaint_client(kValueBox);
            },
            [this] { return accept_temperature_edit(m_context, m_services.link_state, m_services.prompts); } });
}

void TemperatureEditorDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    char text[32];
    std::snprintf(text, sizeof text, " %03d %s%c ", m_context.value, std::string(gfx::kDegree).c_str(), m_context.metric_units ? 'C' : 'F');
    paint_editor_value(canvas, kValueBox, text);
}

void run_temperature_editor(SetupContext services, std::size_t target_row, const TemperatureLimits& limits, QWidget* owner)
{
    const bool metric_units = services.link_state.live_image().metric_units();
    TemperatureEditContext context = open_temperature_edit(services.link_state, target_row, limits, metric_units);
    TemperatureEditorDialog dialog(context, services, owner);
    dialog.exec();
}

}
