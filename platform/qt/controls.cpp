/*
 * Tags widgets with numeric control ids kept in a dynamic Qt property, finds controls by those
 * ids, and builds the panel's buttons. add_dialog_button() makes text buttons for dialogs, and
 * BitmapButton paints one of two bitmaps from the bitmap store depending on whether it is down.
 */
#include "platform/qt/controls.h"

#include "platform/qt/painter_canvas.h"
#include "resources/bitmap_store.h"

#include <QApplication>
#include <QPainter>

namespace halcyr::ui {

namespace {
constexpr const char* kControlId = "control_id";
}

void set_control_id(QWidget* widget, int id) { widget->setProperty(kControlId, id); }

int control_id(const QWidget* widget)
{
    QVariant v = widget->property(kControlId);
    // A widget without the property reads as 0, so a search for id 0 matches the first untagged
    // widget it meets.
    return v.isValid() ? v.toInt() : 0;
}

QWidget* find_control(QWidget* root, int id)
{
    if (!root)
        return nullptr;
    // The root itself is checked before any of its descendants.
    if (control_id(root) == id)
        return root;
    // findChildren() searches all descendants, and the first match is returned whether or not it
    // is visible.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (control_id(w) == id)
            return w;
    return nullptr;
}

QWidget* find_control_anywhere(int id)
{
    // Visible windows first, so a control of an open dialog wins over a hidden twin.
    const auto tops = QApplication::topLevelWidgets();
    // The first pass looks only at visible windows and visible matches; the second pass accepts
    // any match, hidden ones included.
    for (bool visible_only : { true, false })
        for (QWidget* top : tops) {
            if (visible_only && !top->isVisible())
                continue;
            if (QWidget* w = find_control(top, id); w && (!visible_only || w->isVisible()))
                return w;
        }
    return nullptr;
}

QPushButton* add_dialog_button(QWidget* parent, int id, const QString& text, const QRect& geometry, int font_height)
{
    auto* button = new QPushButton(text, parent);
    set_control_id(button, id);
    button->setGeometry(geometry);
    button->setFont(gfx::panel_font({ font_height, 700 }));
    // The button never takes keyboard focus and does not become the dialog's default button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

BitmapButton::BitmapButton(int id, int normal_bitmap, int pressed_bitmap, QWidget* parent)
    : QAbstractButton(parent)
    , m_normal(normal_bitmap)
    , m_pressed(pressed_bitmap)
{
    set_control_id(this, id);
    setFocusPolicy(Qt::NoFocus);
    // The widget paints every one of its pixels, so Qt does not clear its background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BitmapButton::set_bitmaps(int normal_bitmap, int pressed_bitmap)
{
    // Unchanged bitmaps cause no repaint.
    if (normal_bitmap == m_normal && pressed_bitmap == m_pressed)
        return;
    m_normal = normal_bitmap;
    m_pressed = pressed_bitmap;
    update();
}

// The hint is the size of the normal bitmap, so both bitmaps are expected to share that size.
QSize BitmapButton::sizeHint() const { return resources::BitmapStore::instance().pixmap(m_normal).size(); }

void BitmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // isDown() chooses the bitmap, so setDown() from a press or a mouse shows the pressed image.
    p.drawPixmap(0, 0, resources::BitmapStore::instance().pixmap(isDown() ? m_pressed : m_normal));
}

}
