/*
 * Provides the parts that number editors share. KeypadGrid places keys, add_digit_keys lays out
 * ten digit buttons that report their digit, add_editor_commands stacks DEFAULT, ACCEPT and CANCEL
 * with the editor's own callbacks, and paint_editor_value draws the typed text. The concrete
 * editor owns the value and supplies every callback.
 */
#include "setup/qt/editor_keypad.h"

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
    // Example: origin (10, 20), key 60x50, gap 4. Row 1, column 2 is at x = 10 + 2 * 64 = 138 and
    // y = 20 + 54 = 74; with span 2 it is 124 pixels wide.
    const QPoint at(origin.x() + column * (key.width() + gap), origin.y() + row * (key.height() + gap));
    return { at, QSize(span * key.width() + (span - 1) * gap, key.height()) };
}

void NumberEditorDialog::add_digit_keys(const KeypadGrid& grid, const int (&ids)[10], int zero_column, const std::function<void(int)>& on_digit)
{
    for (int i = 0; i < 10; ++i) {
        // Indexes 0 to 8 are digits 1 to 9 at row i / 3 and column i % 3, so i = 4 is the 5 at row
        // 1, column 1. Index 9 is the 0 in row 3.
        const int digit = i == 9 ? 0 : i + 1;
        const QRect place = i == 9 ? grid.place(3, zero_column) : grid.place(i / 3, i % 3);
        // The digit is captured by value, so each key keeps its own digit.
        add_button(ids[i], QString::number(digit), place, [on_digit, digit] { on_digit(digit); }, kDigitFontHeight);
    }
}

void NumberEditorDialog::add_editor_commands(int left, int width, const EditorCommands& commands)
{
    const struct {
        int id;
        const char* text;
        std::function<void()> action;
    } column[] = {
        { commands.default_id, "DEFAULT", commands.on_default },
        { commands.accept_id, "ACCEPT",
            [this, accept_edit = commands.accept_edit] {
                // When the value is refused, the out-of-range question is shown, and any answer
                // closes the editor as Rejected.
                if (accept_edit() == AcceptOutcome::Stored)
                    done(QDialog::Accepted);
                else
                    ask(out_of_range_question(), [this](platform::PromptAnswer) { done(QDialog::Rejected); });
            } },
        { commands.cancel_id, "CANCEL", [this] { reject(); } },
    };
    // Buttons are 56 pixels high every 68 pixels, so they start at 130, 198 and 266 with a
    // 12-pixel gap between them.
    int top = kCommandsTop;
    for (const auto& c : column) {
        add_button(c.id, QString::fromLatin1(c.text), { left, top, width, kCommandHeight }, c.action, kDigitFontHeight);
        top += kCommandStep;
    }
}

void paint_editor_value(gfx::Canvas& canvas, const QRect& box, std::string_view text)
{
    // QRect right() and bottom() are inclusive, so 1 is added to each to give the edges. Example:
    // a box at x 10, 100 wide has right() 109 and is drawn to 110.
    const gfx::Rect r { box.left(), box.top(), box.right() + 1, box.bottom() + 1 };
    canvas.fill_rect(r, gfx::colors::black);
    canvas.draw_text(r, text, { { 60, 900 }, kValueColor, gfx::HAlign::Right, gfx::VAlign::Center });
}

}
