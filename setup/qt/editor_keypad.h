#pragma once

#include "platform/canvas.h"
#include "setup/edit_common.h"
#include "setup/qt/setup_dialog.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>

// The parts the number editors are built from: a keypad of digit keys, the
// DEFAULT / ACCEPT / CANCEL column and the large value box, on the setup
// dialog frame.
namespace halcyr::setup {

// Equal keys in rows and columns, `gap` pixels apart, from `origin`.
struct KeypadGrid {
    QPoint origin;
    QSize key;
    int gap = 4;

    // The key at `row`, `column`, `span` keys wide (the gaps between them included).
    QRect place(int row, int column, int span = 1) const;
};

struct EditorCommands {
    int default_id;
    int accept_id;
    int cancel_id;
    std::function<void()> on_default;
    // ACCEPT's check and store.
    std::function<AcceptOutcome()> accept_edit;
};

// A number editor: its keys are setup dialog buttons, so each key is
// followed by the refresh run and a repaint of the value.
class NumberEditorDialog : public SetupDialog {
    Q_OBJECT
protected:
    using SetupDialog::SetupDialog;

    // Nothing on an editor changes with what the dryer reports.
    void refresh_states(ControlStates&) override { }

    // Digit keys 1 to 9 in three rows of three, and 0 in the fourth row at
    // `zero_column`. `ids` are those of keys 1..9, then 0. A key calls
    // `on_digit` with its digit.
    void add_digit_keys(const KeypadGrid& grid, const int (&ids)[10], int zero_column, const std::function<void(int)>& on_digit);
    // DEFAULT, ACCEPT and CANCEL one above the other from the keypad's top,
    // at `left`, `width` pixels wide. ACCEPT closes the editor whether the
    // value was in range or not (the operator opens it again to retry),
    // after telling the operator of a refused value; CANCEL closes it.
    void add_editor_commands(int left, int width, const EditorCommands& commands);
};

// The value being typed, large and right-aligned in its black box.
void paint_editor_value(gfx::Canvas& canvas, const QRect& box, std::string_view text);

}
