/*
 * Builds a sunken, bold, non-focusable label for one value, tagged with a control id, and gives it
 * its own palette so enabled text is black on white and disabled text grey.
 */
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
    box->setFocusPolicy(Qt::NoFocus);
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setAutoFillBackground(true);
    // Black on white while enabled, grey when the screen disables it.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, Qt::white);
    // Active and Inactive are both set so the text stays black whether or not its window has
    // focus.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        palette.setColor(group, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    box->setPalette(palette);
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    return box;
}

}
