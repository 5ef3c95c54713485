#include "setup/qt/setup_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/panel_window.h"

#include <algorithm>

namespace halcyr::setup {

QPoint setup_dialog_position(const QRect& owner_client, QSize size, int raise)
{
    const int x = owner_client.x() + (owner_client.width() - size.width()) / 2;
    const int y = owner_client.y() + (owner_client.height() - size.height()) / 2 - raise;
    return { std::max(0, x), std::max(0, y) };
}

void place_setup_dialog(QDialog& dialog, QWidget* owner, int raise)
{
    if (!owner)
        return;
    QWidget* area = owner;
    if (auto* panel = qobject_cast<ui::PanelWindow*>(owner))
        area = panel->client();
    const QRect client(area->mapToGlobal(QPoint(0, 0)), area->size());
    dialog.move(setup_dialog_position(client, dialog.size(), raise));
}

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
