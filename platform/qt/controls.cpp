#include "platform/qt/controls.h"

#include "platform/qt/painter_canvas.h"
#include "resources/bitmap_store.h"

#include <QApplication>
#include <QHash>
#include <QMultiHash>
#include <QPainter>

namespace halcyr::ui {

namespace {

constexpr const char* kControlId = "control_id";

// Every control by its id and every id by its control, so that a look-up
// costs a hash probe, not a property look-up by name in every widget under
// a window (the 1 s tick looks up the setup menus' buttons).
struct ControlRegistry {
    QHash<const QObject*, int> ids;
    QMultiHash<int, QWidget*> controls;

    void forget(const QObject* gone)
    {
        const auto it = ids.constFind(gone);
        if (it == ids.constEnd())
            return;
        for (auto c = controls.find(*it); c != controls.end() && c.key() == *it; ++c)
            if (static_cast<const QObject*>(*c) == gone) {
                controls.erase(c);
                break;
            }
        ids.erase(it);
    }
};

ControlRegistry& registry()
{
    static ControlRegistry r;
    return r;
}

bool under(const QObject* object, const QObject* root)
{
    for (const QObject* o = object; o; o = o->parent())
        if (o == root)
            return true;
    return false;
}

}

void set_control_id(QWidget* widget, int id)
{
    widget->setProperty(kControlId, id);
    ControlRegistry& r = registry();
    if (r.ids.contains(widget))
        r.forget(widget);
    else
        QObject::connect(widget, &QObject::destroyed, [](QObject* gone) { registry().forget(gone); });
    r.ids.insert(widget, id);
    r.controls.insert(id, widget);
}

int control_id(const QWidget* widget) { return registry().ids.value(widget, 0); }

QWidget* find_control(QWidget* root, int id)
{
    if (!root)
        return nullptr;
    if (control_id(root) == id)
        return root;
    QWidget* found = nullptr;
    int count = 0;
    const ControlRegistry& r = registry();
    for (auto c = r.controls.constFind(id); c != r.controls.constEnd() && c.key() == id; ++c)
        if (under(*c, root)) {
            found = *c;
            ++count;
        }
    if (count <= 1)
        return found;
    // Several under this root: the first in the order of the widget tree.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (control_id(w) == id)
            return w;
    return nullptr;
}

QWidget* find_control_anywhere(int id)
{
    // Visible windows first, so a control of an open dialog wins over a hidden twin.
    const auto tops = QApplication::topLevelWidgets();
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
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BitmapButton::set_bitmaps(int normal_bitmap, int pressed_bitmap)
{
    if (normal_bitmap == m_normal && pressed_bitmap == m_pressed)
        return;
    m_normal = normal_bitmap;
    m_pressed = pressed_bitmap;
    update();
}

QSize BitmapButton::sizeHint() const { return resources::BitmapStore::instance().pixmap(m_normal).size(); }

void BitmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, resources::BitmapStore::instance().pixmap(isDown() ? m_pressed : m_normal));
}

}
