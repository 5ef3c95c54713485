#include "setup/qt/setup_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"

namespace halcyr::setup {

QPushButton* add_dialog_button(QWidget* parent, int id, const QString& text, const QRect& geometry, int font_height)
{
    auto* button = new QPushButton(text, parent);
    ui::set_control_id(button, id);
    button->setGeometry(geometry);
    button->setFont(gfx::panel_font({ font_height, 700 }));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

}
