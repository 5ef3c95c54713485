#include "setup/qt/temperature_editor_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"

#include <QPainter>

#include <cstdio>
#include <string>

namespace halcyr::setup {

namespace {

constexpr gfx::Color kValueColor { 50, 0, 250 };
constexpr int kKeyLeft = 160;
constexpr int kKeyTop = 130;
constexpr QSize kKey { 72, 46 };
constexpr int kKeyGap = 4;

QRect key_place(int row, int column)
{
    return { QPoint(kKeyLeft + column * (kKey.width() + kKeyGap), kKeyTop + row * (kKey.height() + kKeyGap)), kKey };
}

}

TemperatureEditorDialog::TemperatureEditorDialog(TemperatureEditContext& context, SetupContext services, QWidget* owner)
    : QDialog(owner)
    , m_context(context)
    , m_services(services)
{
    setObjectName(QStringLiteral("TEMPERATURE_EDITOR_DIALOG"));
    setWindowTitle(QStringLiteral("Modifying Temperature Setpoint - 22"));
    ui::set_control_id(this, kDialogId);
    setFixedSize(kSize);
    create_controls();
    place_setup_dialog(*this, owner);
}

void TemperatureEditorDialog::create_controls()
{
    for (int i = 0; i < 10; ++i) {
        const int digit = i == 9 ? 0 : i + 1;
        QRect place = i == 9 ? key_place(3, 1) : key_place(i / 3, i % 3);
        QPushButton* key = add_dialog_button(this, kDigitIds[i], QString::number(digit), place);
        connect(key, &QPushButton::clicked, this, [this, digit] {
            temperature_digit(m_context, digit);
            update(kValueBox);
        });
    }
    QPushButton* del = add_dialog_button(this, kDeleteId, QStringLiteral("DELETE"), key_place(3, 0), 16);
    connect(del, &QPushButton::clicked, this, [this] {
        temperature_delete(m_context);
        update(kValueBox);
    });
    QPushButton* clear = add_dialog_button(this, kClearId, QStringLiteral("CLEAR"), key_place(3, 2), 16);
    connect(clear, &QPushButton::clicked, this, [this] {
        temperature_clear(m_context);
        update(kValueBox);
    });

    QPushButton* preset = add_dialog_button(this, kDefaultId, QStringLiteral("DEFAULT"), { 408, 130, 136, 56 });
    connect(preset, &QPushButton::clicked, this, [this] {
        temperature_default(m_context);
        update(kValueBox);
    });
    QPushButton* accept = add_dialog_button(this, kAcceptId, QStringLiteral("ACCEPT"), { 408, 198, 136, 56 });
    connect(accept, &QPushButton::clicked, this, &TemperatureEditorDialog::accept_value);
    QPushButton* cancel = add_dialog_button(this, kCancelId, QStringLiteral("CANCEL"), { 408, 266, 136, 56 });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TemperatureEditorDialog::accept_value()
{
    // In range or not, the editor closes: the operator opens it again to retry.
    AcceptOutcome outcome = accept_temperature_edit(m_context, m_services.link_state, m_services.prompts);
    if (outcome == AcceptOutcome::Stored)
        accept();
    else
        reject();
}

void TemperatureEditorDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    gfx::PainterCanvas canvas(p);
    const gfx::Rect box { kValueBox.left(), kValueBox.top(), kValueBox.right() + 1, kValueBox.bottom() + 1 };
    canvas.fill_rect(box, gfx::colors::black);
    char text[32];
    std::snprintf(text, sizeof text, " %03d %s%c ", m_context.value, std::string(gfx::kDegree).c_str(), m_context.metric_units ? 'C' : 'F');
    canvas.draw_text(box, text, { { 60, 900 }, kValueColor, gfx::HAlign::Right, gfx::VAlign::Center });
}

void run_temperature_editor(SetupContext services, std::size_t target_row, const TemperatureLimits& limits, QWidget* owner)
{
    const bool metric_units = services.link_state.live_image().metric_units();
    TemperatureEditContext context = open_temperature_edit(services.link_state, target_row, limits, metric_units);
    TemperatureEditorDialog dialog(context, services, owner);
    dialog.exec();
}

}
