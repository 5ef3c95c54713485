#include "platform/qt/panel_window.h"

#include "platform/qt/painter_canvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace halcyr::ui {

namespace {

// Passes every call on to the screen and keeps the texts.
class TextTap final : public gfx::Canvas {
public:
    TextTap(gfx::Canvas& screen, QStringList& texts)
        : m_screen(screen)
        , m_texts(texts)
    {
    }
    void fill_rect(gfx::Rect r, gfx::Color c) override { m_screen.fill_rect(r, c); }
    void draw_line(gfx::Point a, gfx::Point b, int w, gfx::Color c) override { m_screen.draw_line(a, b, w, c); }
    void draw_polyline(std::span<const gfx::Point> p, int w, gfx::Color c) override { m_screen.draw_polyline(p, w, c); }
    void draw_dotted_line(gfx::Point a, gfx::Point b, gfx::Color c) override { m_screen.draw_dotted_line(a, b, c); }
    void draw_frame(gfx::Rect r, int w, gfx::Color c) override { m_screen.draw_frame(r, w, c); }
    void set_pixel(gfx::Point p, gfx::Color c) override { m_screen.set_pixel(p, c); }
    void draw_bitmap(int id, gfx::Point at) override { m_screen.draw_bitmap(id, at); }
    void draw_text(gfx::Rect r, std::string_view text, const gfx::TextStyle& style) override
    {
        m_texts.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        m_screen.draw_text(r, text, style);
    }

private:
    gfx::Canvas& m_screen;
    QStringList& m_texts;
};

}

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
    int top = kEdge + (shape.caption_bar ? kCaptionHeight : 0);
    m_client->setGeometry(kEdge, top, shape.geometry.width() - 2 * kEdge, shape.geometry.height() - top - kEdge);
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
    QPainter p(this);
    // Sunken edge: dark above and left, light below and right.
    p.fillRect(rect(), QColor(128, 128, 128));
    p.fillRect(QRect(1, 1, width() - 1, height() - 1), QColor(255, 255, 255));
    p.fillRect(QRect(1, 1, width() - 2, height() - 2), QColor(64, 64, 64));
    if (!m_shape.caption_bar)
        return;
    QRect bar(kEdge, kEdge, width() - 2 * kEdge, kCaptionHeight);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, QColor(0, 40, 110));
    g.setColorAt(1, QColor(40, 110, 190));
    p.fillRect(bar, g);
    p.setPen(Qt::white);
    p.setFont(gfx::panel_font({ 14, 700 }));
    p.drawText(bar.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_title);
}

}
