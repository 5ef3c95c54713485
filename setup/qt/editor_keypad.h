#pragma once

#include "platform/canvas.h"
#include "platform/qt/panel_dialog.h"
#include "setup/edit_common.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>

// The parts the number editors are built from: a keypad of digit keys, the
// DEFAULT / ACCEPT / CANCEL column and the large value box.
namespace halcyr::setup {

// Equal keys in rows and columns, `gap` pixels apart, from `origin`.
struct KeypadGrid {
    QPoint origin;
    QSize key;
    int gap = 4;

    // The key at `row`, `column`, `span` keys wide (the gaps between them included).
    QRect place(int row, int column, int span = 1) const;
};

// Digit keys 1 to 9 in three rows of three, and 0 in the fourth row at
// `zero_column`. `ids` are those of keys 1..9, then 0. A key calls
// `on_digit` with its digit.
void add_digit_keys(QWidget* parent, const KeypadGrid& grid, const int (&ids)[10], int zero_column,
    const std::function<void(int)>& on_digit);

// A push button of the keypad or the command column that calls `action`.
void add_key(QWidget* parent, int id, const QString& text, const QRect& place, int font_height, std::function<void()> action);

struct EditorCommands {
    int default_id;
    int accept_id;
    int cancel_id;
    std::function<void()> on_default;
    // ACCEPT's check and store.
    std::function<AcceptOutcome()> accept_edit;
};

// DEFAULT, ACCEPT and CANCEL one above the other from the keypad's top, at
// `left`, `width` pixels wide, in the client area of `editor`. ACCEPT
// closes the editor whether the value was in range or not (the operator
// opens it again to retry); CANCEL closes it.
void add_editor_commands(ui::PanelDialog& editor, int left, int width, const EditorCommands& commands);

// The value being typed, large and right-aligned in its black box.
void paint_editor_value(gfx::Canvas& canvas, const QRect& box, std::string_view text);

}
