#pragma once

#include "link/link_state.h"
#include "platform/prompts.h"

#include <QDialog>
#include <QPushButton>
#include <QRect>
#include <QString>

// What the setup dialogs share: the services they work with, where they
// open, and their push buttons.
namespace halcyr::setup {

struct SetupContext {
    link::LinkState& link_state;
    platform::Prompts& prompts;
};

// Where a dialog of `size` opens over an owner whose client area is
// `owner_client` (screen coordinates): centred, raised by `raise` pixels,
// and never above or left of the screen's top-left corner.
QPoint setup_dialog_position(const QRect& owner_client, QSize size, int raise = 20);

// Moves `dialog` there for `owner` (its client area when it is a panel window).
void place_setup_dialog(QDialog& dialog, QWidget* owner, int raise = 20);

// A push button of a setup dialog, found by its template id.
QPushButton* add_dialog_button(QWidget* parent, int id, const QString& text, const QRect& geometry, int font_height = 22);

}
