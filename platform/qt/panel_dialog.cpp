/*
 * Places panel dialogs on the screen and gives each a client area painted through the panel's
 * canvas. dialog_position centres a window over an area, shifted by the placement, and keeps it on
 * the screen; place_dialog picks both areas and moves the window, and PanelDialog calls it when
 * made and on each show. When windows have no frames and there is a title, PanelDialog draws its
 * own frame and caption around a ClientArea child set inside them. Each client paint refills the
 * list of drawn texts, which drawn_texts returns after the caption last painted.
 */
#include "platform/qt/panel_dialog.h"

#include "platform/qt/caption_bar.h"
#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/panel_window.h"
#include "platform/qt/text_tap.h"
#include "platform/qt/window_stack.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>

#include <algorithm>

namespace halcyr::ui {

QPoint dialog_position(const QRect& owner_area, QSize size, const QRect& screen, DialogPlacement placement)
{
    // Along one axis: the wanted start, pulled back so the far end stays on
    // the screen, and never before the screen's start.
    auto fit = [](int wanted, int length, int screen_start, int screen_length) {
        // For a 200-pixel dialog wanted at 700 on a screen from 0 spanning 800: min(700, 600)
        // gives 600. A dialog longer than the screen starts at the screen's start, and its far end
        // runs off.
        return std::max(screen_start, std::min(wanted, screen_start + screen_length - length));
    };
    const int x = owner_area.x() + (owner_area.width() - size.width()) / 2 + placement.shift_right;
    // Centred on the owner's area, then moved right by shift_right and up by raise.
    const int y = owner_area.y() + (owner_area.height() - size.height()) / 2 - placement.raise;
    return { fit(x, size.width(), screen.x(), screen.width()), fit(y, size.height(), screen.y(), screen.height()) };
}

// The outermost window's rectangle in global coordinates while it is shown; otherwise the screen's
// available area, or 640x480 at the origin with no screen at all.
QRect panel_screen_area(const QWidget* widget)
{
    const QWidget* outermost = widget;
    while (outermost && outermost->parentWidget())
        outermost = outermost->parentWidget();
    if (outermost && outermost->isVisible())
        return { outermost->mapToGlobal(QPoint(0, 0)), outermost->size() };
    QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
}

// `owner` must not be null. A panel window or dialog gives its client child, so a dialog centres
// below the caption.
QRect owner_client_area(const QWidget* owner)
{
    const QWidget* area = owner;
    if (auto* panel = qobject_cast<const PanelWindow*>(owner))
        area = panel->client();
    else if (auto* dialog = qobject_cast<const PanelDialog*>(owner))
        area = dialog->client();
    return { area->mapToGlobal(QPoint(0, 0)), area->size() };
}

// The frame's size is centred, so a frame the window system adds stays on the screen too.
void place_dialog(QWidget& window, const QWidget* owner, DialogPlacement placement)
{
    const QRect screen = panel_screen_area(owner ? owner : &window);
    if (placement.screen_top_left) {
        window.move(screen.topLeft());
        return;
    }
    const QRect over = owner ? owner_client_area(owner) : screen;
    window.move(dialog_position(over, window.frameGeometry().size(), screen, placement));
}

class PanelDialog::ClientArea final : public QWidget {
public:
    explicit ClientArea(PanelDialog* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        gfx::PainterCanvas screen(painter);
        // Cleared first, so the list holds only what the latest paint drew.
        m_owner->m_client_texts.clear();
        TextTap canvas(screen, m_owner->m_client_texts);
        m_owner->paint_client(canvas, painter);
    }

private:
    PanelDialog* m_owner;
};

PanelDialog::PanelDialog(const PanelDialogShape& shape, QWidget* owner, Qt::WindowFlags flags)
    : QDialog(owner, flags)
    , m_placement(shape.placement)
    , m_draws_caption(windows_have_no_frames() && !shape.title.isEmpty())
{
    // The frame drawn here is the only one: say so, or the offscreen
    // platform pretends to add its own around it.
    if (m_draws_caption)
        setWindowFlag(Qt::FramelessWindowHint);
    setObjectName(shape.object_name);
    if (shape.control_id != 0)
        set_control_id(this, shape.control_id);
    setWindowTitle(shape.title);
    m_client = new ClientArea(this);
    // With a drawn caption the client sits kFrameEdge in from the sides and bottom and below the
    // caption; the fixed size adds those edges, and place() needs that size already set.
    const int top = m_draws_caption ? kFrameEdge + kCaptionHeight : 0;
    const int edge = m_draws_caption ? kFrameEdge : 0;
    m_client->setGeometry(edge, top, shape.client_size.width(), shape.client_size.height());
    setFixedSize(shape.client_size.width() + 2 * edge, shape.client_size.height() + top + edge);
    place();
}

QSize PanelDialog::client_size() const { return m_client->size(); }

QStringList PanelDialog::drawn_texts() const
{
    QStringList texts;
    if (!m_drawn_caption.isEmpty())
        texts << m_drawn_caption;
    // The caption comes first, then the client's texts in the order they were drawn.
    return texts + m_client_texts;
}

void PanelDialog::repaint_client() { m_client->update(); }

void PanelDialog::repaint_client(const QRect& rect) { m_client->update(rect); }

void PanelDialog::place() { place_dialog(*this, parentWidget(), m_placement); }

void PanelDialog::paint_client(gfx::Canvas&, QPainter&) { }

void PanelDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_draws_caption)
        return;
    QPainter p(this);
    paint_dialog_frame(p, size(), windowTitle());
    // Recorded only once painted, so drawn_texts reports a new title only after a paint.
    m_drawn_caption = windowTitle();
}

void PanelDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The owner may have moved since the dialog was made.
    place();
}

void PanelDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only the caption bar needs painting again; the client area is untouched.
    if (event->type() == QEvent::WindowTitleChange && m_draws_caption)
        update(caption_bar_rect(size()));
}

}
