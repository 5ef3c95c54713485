#include "setup/qt/timer_editor_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"

#include <QPainter>

#include <cstdio>

namespace halcyr::setup {

namespace {

constexpr gfx::Color kValueColor { 50, 0, 250 };
constexpr int kKeyTop = 130;
constexpr QSize kKey { 56, 46 };
constexpr int kKeyGap = 4;

std::string min_sec_line(const char* pattern, int minutes, int seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, pattern, minutes, seconds);
    return text;
}

}

TimerEditorDialog::TimerEditorDialog(TimerEditContext& context, SetupContext services, QWidget* owner)
    : QDialog(owner)
    , m_context(context)
    , m_services(services)
{
    setObjectName(QStringLiteral("TIMER_EDITOR_DIALOG"));
    setWindowTitle(QStringLiteral("MODIFYING TIMER SETPOINT - 21"));
    ui::set_control_id(this, kDialogId);
    setFixedSize(kSize);
    create_controls();
    place_setup_dialog(*this, owner);
}

void TimerEditorDialog::create_keypad(TimerField field, int left, const int (&digit_ids)[10], int delete_id)
{
    for (int i = 0; i < 10; ++i) {
        const int digit = i == 9 ? 0 : i + 1;
        const int row = i == 9 ? 3 : i / 3;
        const int column = i == 9 ? 0 : i % 3;
        QRect place(QPoint(left + column * (kKey.width() + kKeyGap), kKeyTop + row * (kKey.height() + kKeyGap)), kKey);
        QPushButton* key = add_dialog_button(this, digit_ids[i], QString::number(digit), place);
        connect(key, &QPushButton::clicked, this, [this, field, digit] {
            timer_digit(m_context, field, digit);
            update(kValueBox);
        });
    }
    QRect place(QPoint(left + kKey.width() + kKeyGap, kKeyTop + 3 * (kKey.height() + kKeyGap)),
        QSize(2 * kKey.width() + kKeyGap, kKey.height()));
    QPushButton* del = add_dialog_button(this, delete_id, QStringLiteral("DELETE"), place, 18);
    connect(del, &QPushButton::clicked, this, [this, field] {
        timer_delete(m_context, field);
        update(kValueBox);
    });
}

void TimerEditorDialog::create_controls()
{
    create_keypad(TimerField::Minutes, 12, kMinutesDigitIds, kMinutesDeleteId);
    create_keypad(TimerField::Seconds, 412, kSecondsDigitIds, kSecondsDeleteId);

    QPushButton* preset = add_dialog_button(this, kDefaultId, QStringLiteral("DEFAULT"), { 215, 130, 170, 56 });
    connect(preset, &QPushButton::clicked, this, [this] {
        timer_default(m_context);
        update(kValueBox);
    });
    QPushButton* accept = add_dialog_button(this, kAcceptId, QStringLiteral("ACCEPT"), { 215, 198, 170, 56 });
    connect(accept, &QPushButton::clicked, this, &TimerEditorDialog::accept_value);
    QPushButton* cancel = add_dialog_button(this, kCancelId, QStringLiteral("CANCEL"), { 215, 266, 170, 56 });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TimerEditorDialog::accept_value()
{
    // In range or not, the editor closes: the operator opens it again to retry.
    AcceptOutcome outcome = accept_timer_edit(m_context, m_services.link_state, m_services.prompts);
    if (outcome == AcceptOutcome::Stored)
        accept();
    else
        reject();
}

void TimerEditorDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    gfx::PainterCanvas canvas(p);
    const TimerEditContext& c = m_context;
    const gfx::Rect box { kValueBox.left(), kValueBox.top(), kValueBox.right() + 1, kValueBox.bottom() + 1 };
    canvas.fill_rect(box, gfx::colors::black);
    canvas.draw_text(box, min_sec_line(" %03d : %02d ", c.minutes, c.seconds),
        { { 60, 900 }, kValueColor, gfx::HAlign::Right, gfx::VAlign::Center });

    const gfx::TextStyle limit { { 15, 400 }, gfx::colors::black };
    canvas.draw_text({ 431, 50, 600, 65 }, min_sec_line("  Default = %02d : %02d  ", c.default_minutes, c.default_seconds), limit);
    canvas.draw_text({ 420, 65, 600, 80 }, min_sec_line("  Maximum = %02d : %02d  ", c.max_minutes, c.max_seconds), limit);
    canvas.draw_text({ 423, 80, 600, 95 }, min_sec_line("  Minimum = %02d : %02d  ", c.min_minutes, c.min_seconds), limit);

    const gfx::TextStyle label { { 16, 700 }, gfx::colors::black, gfx::HAlign::Center };
    canvas.draw_text({ 12, 110, 188, 128 }, "MINUTES", label);
    canvas.draw_text({ 412, 110, 588, 128 }, "SECONDS", label);
}

void run_timer_editor(SetupContext services, std::size_t target_row, const TimerLimits& limits, QWidget* owner)
{
    TimerEditContext context = open_timer_edit(services.link_state, target_row, limits);
    TimerEditorDialog dialog(context, services, owner);
    dialog.exec();
}

}
