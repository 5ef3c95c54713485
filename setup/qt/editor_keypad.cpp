#include "setup/qt/editor_keypad.h"

#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

namespace {

constexpr int kCommandsTop = 130;
constexpr int kCommandHeight = 56;
constexpr int kCommandStep = 68;
constexpr gfx::Color kValueColor { 50, 0, 250 };
constexpr int kDigitFontHeight = 22;

}

QRect KeypadGrid::place(int row, int column, int span) const
{
    const QPoint at(origin.x() + column * (key.width() + gap), origin.y() + row * (key.height() + gap));
    return { at, QSize(span * key.width() + (span - 1) * gap, key.height()) };
}

void add_key(QWidget* parent, int id, const QString& text, const QRect& place, int font_height, std::function<void()> action)
{
    QPushButton* key = add_dialog_button(parent, id, text, place, font_height);
    QObject::connect(key, &QPushButton::clicked, parent, std::move(action));
}

void add_digit_keys(QWidget* parent, const KeypadGrid& grid, const int (&ids)[10], int zero_column,
    const std::function<void(int)>& on_digit)
{
    for (int i = 0; i < 10; ++i) {
        const int digit = i == 9 ? 0 : i + 1;
        const QRect place = i == 9 ? grid.place(3, zero_column) : grid.place(i / 3, i % 3);
        add_key(parent, ids[i], QString::number(digit), place, kDigitFontHeight, [on_digit, digit] { on_digit(digit); });
    }
}

void add_editor_commands(ui::PanelDialog& editor, int left, int width, const EditorCommands& commands)
{
    const struct {
        int id;
        const char* text;
        std::function<void()> action;
    } column[] = {
        { commands.default_id, "DEFAULT", commands.on_default },
        { commands.accept_id, "ACCEPT",
            [&editor, accept_edit = commands.accept_edit] {
                editor.done(accept_edit() == AcceptOutcome::Stored ? QDialog::Accepted : QDialog::Rejected);
            } },
        { commands.cancel_id, "CANCEL", [&editor] { editor.reject(); } },
    };
    int top = kCommandsTop;
    for (const auto& c : column) {
        add_key(editor.client(), c.id, QString::fromLatin1(c.text), { left, top, width, kCommandHeight }, kDigitFontHeight, c.action);
        top += kCommandStep;
    }
}

void paint_editor_value(gfx::Canvas& canvas, const QRect& box, std::string_view text)
{
    const gfx::Rect r { box.left(), box.top(), box.right() + 1, box.bottom() + 1 };
    canvas.fill_rect(r, gfx::colors::black);
    canvas.draw_text(r, text, { { 60, 900 }, kValueColor, gfx::HAlign::Right, gfx::VAlign::Center });
}

}
