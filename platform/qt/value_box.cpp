#include "platform/qt/value_box.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"

namespace halcyr::ui {

QLabel* add_value_box(QWidget* parent, int id, const QRect& geometry, int font_height, Qt::Alignment alignment)
{
    auto* box = new QLabel(parent);
    set_control_id(box, id);
    box->setGeometry(geometry);
    box->setFont(gfx::panel_font({ font_height, 700 }));
    box->setAlignment(alignment);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setLineWidth(2);
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    box->setPalette(palette);
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    return box;
}

}
