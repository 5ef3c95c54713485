#include "platform/qt/panel_window.h"

#include "platform/qt/painter_canvas.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

namespace halcyr::ui {

class PanelWindow::ClientArea final : public QWidget {
public:
    explicit ClientArea(PanelWindow* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        // The view fills the whole area: no erase under it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // While Qt paints into the window's backing store (rather than a
        // grab's pixmap), it redirects this widget there, at an offset.
        QPoint offset;
        QPaintDevice* device = redirected(&offset);
        QBackingStore* store = window()->backingStore();
        QImage* screen = nullptr;
        if (device && !sharedPainter() && store && device == store->paintDevice() && device->devType() == QInternal::Image)
            screen = static_cast<QImage*>(device);
        m_owner->paint_client_area(*this, event->region(), screen, -offset);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_owner->m_stale = true;
    }

    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        m_owner->m_stale = true;
    }

private:
    PanelWindow* m_owner;
};

PanelWindow::PanelWindow(const PanelWindowShape& shape, QWidget* parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_title(shape.caption)
{
    setObjectName(shape.class_name);
    setGeometry(shape.geometry);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_client = new ClientArea(this);
    const int e = edge();
    int top = e + (shape.caption_bar ? kCaptionHeight : 0);
    m_client->setGeometry(e, top, shape.geometry.width() - 2 * e, shape.geometry.height() - top - e);
}

QSize PanelWindow::client_size() const { return m_client->size(); }

void PanelWindow::set_title(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    update(QRect(0, 0, width(), kEdge + kCaptionHeight));
}

void PanelWindow::paint_client(gfx::Canvas&) { }

void PanelWindow::repaint_client()
{
    // A hidden window's view runs when the window shows again, one that
    // other windows cover when a paint reaches it: Qt repaints what they
    // uncover. Of a partly covered one only what shows is painted.
    if (!m_client->isVisible()) {
        m_stale = true;
        return;
    }
    std::optional<ViewInputs> inputs;
    if (m_inputs) {
        inputs = m_inputs();
        if (!m_stale && inputs == m_drawn_inputs)
            return;
    }
    if (!overlapped()) {
        if (const QRegion changed = run_view(std::move(inputs)); !changed.isEmpty())
            m_client->update(changed);
        return;
    }
    // Qt's reckoning of what shows is dearer than the check above.
    const QRegion shown = m_client->visibleRegion();
    if (shown.isEmpty()) {
        m_stale = true;
        return;
    }
    if (const QRegion changed = run_view(std::move(inputs)) & shown; !changed.isEmpty())
        m_client->update(changed);
}

void PanelWindow::set_inputs(std::function<ViewInputs()> inputs)
{
    m_inputs = std::move(inputs);
    m_drawn_inputs.reset();
}

bool PanelWindow::overlapped() const
{
    // Siblings later in the list lie above.
    const QWidget* parent = parentWidget();
    if (!parent)
        return false;
    const QObjectList& siblings = parent->children();
    const QRect area = geometry();
    for (qsizetype i = siblings.indexOf(this) + 1; i < siblings.size(); ++i) {
        const QObject* o = siblings[i];
        if (o->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(o);
            if (!w->isWindow() && w->isVisible() && w->geometry().intersects(area))
                return true;
        }
    }
    return false;
}

QStringList PanelWindow::drawn_texts()
{
    if (m_stale && m_client->isVisible())
        m_client->update(run_view());
    return m_display.texts();
}

QRegion PanelWindow::run_view(std::optional<ViewInputs> inputs)
{
    if (m_inputs)
        m_drawn_inputs = inputs ? std::move(inputs) : m_inputs();
    const QRect area(QPoint(0, 0), m_client->size());
    QRegion changed = m_display.record([this, &area](gfx::Canvas& canvas) {
        canvas.fill_rect({ 0, 0, area.width(), area.height() }, m_shape.background);
        paint_client(canvas);
    });
    if (m_stale)
        changed = area;
    // A hidden window's list goes stale at once: nothing tells it of changes.
    m_stale = !m_client->isVisible();
    return changed & area;
}

void PanelWindow::paint_client_area(QWidget& area, const QRegion& region, QImage* screen, QPoint origin)
{
    // A grab() or render() draws the state as it is now, as a screenshot
    // should; a hidden window keeps no display list up to date.
    const bool to_screen = screen != nullptr;
    if (m_stale || !to_screen || !m_client->isVisible()) {
        QRegion changed = run_view();
        // What this paint does not cover is painted next.
        if (to_screen)
            changed -= region;
        if (!changed.isEmpty() && m_client->isVisible())
            m_client->update(changed);
    }
    // What kept pictures hold goes straight into the backing store: a paint
    // of an animation's frames needs no painter at all.
    const QRegion rest = screen ? m_display.copy_kept(*screen, origin, region) : region;
    if (rest.isEmpty())
        return;
    QPainter painter(&area);
    m_display.replay(painter, rest, region.rectCount() > 1);
}

void PanelWindow::paintEvent(QPaintEvent*)
{
    if (!m_shape.client_edge && !m_shape.caption_bar)
        return; // the client area covers the window
    QPainter p(this);
    // Sunken edge: dark above and left, light below and right.
    p.fillRect(rect(), QColor(128, 128, 128));
    p.fillRect(QRect(1, 1, width() - 1, height() - 1), QColor(255, 255, 255));
    p.fillRect(QRect(1, 1, width() - 2, height() - 2), QColor(64, 64, 64));
    if (m_shape.caption_bar)
        paint_caption_bar(p, caption_bar_rect(size()), m_title);
}

}
