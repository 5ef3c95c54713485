#include "platform/qt/panel_window.h"

#include "platform/qt/painter_canvas.h"
#include "platform/qt/text_tap.h"

#include <QPaintEvent>
#include <QPainter>

namespace halcyr::ui {

class PanelWindow::ClientArea final : public QWidget {
public:
    explicit ClientArea(PanelWindow* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        // The whole area is drawn on every paint: no erase, no flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (m_buffer.size() != size())
            m_buffer = QPixmap(size());
        {
            QPainter p(&m_buffer);
            gfx::PainterCanvas screen(p);
            m_owner->m_drawn_texts.clear();
            TextTap canvas(screen, m_owner->m_drawn_texts);
            canvas.fill_rect({ 0, 0, width(), height() }, m_owner->m_shape.background);
            m_owner->paint_client(canvas);
        }
        QPainter screen(this);
        screen.drawPixmap(event->rect(), m_buffer, event->rect());
    }

private:
    PanelWindow* m_owner;
    QPixmap m_buffer;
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
