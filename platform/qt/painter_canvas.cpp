#include "platform/qt/painter_canvas.h"

#include "resources/bitmap_store.h"

#include <QFontMetrics>
#include <QHash>
#include <QPen>
#include <QVector>

#include <algorithm>

namespace halcyr::gfx {

namespace {

QPen pen(int width, Color color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(to_qcolor(color));
    p.setWidth(std::max(1, width));
    p.setStyle(style);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

int pixel_size_for_cell_height(int height)
{
    static QHash<int, int> s_sizes;
    auto it = s_sizes.find(height);
    if (it != s_sizes.end())
        return *it;
    // The cell of Liberation Sans is about 1.15 em; search around that.
    int best = std::max(1, height * 100 / 115);
    for (int size = std::max(1, best - 4); size <= best + 4; ++size) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(size);
        QFontMetrics m(f);
        if (m.ascent() + m.descent() <= height)
            best = size;
    }
    s_sizes.insert(height, best);
    return best;
}

}

QFont panel_font(Font font)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixel_size_for_cell_height(std::max(1, font.height)));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

PainterCanvas::PainterCanvas(QPainter& painter)
    : m_painter(painter)
{
}

void PainterCanvas::fill_rect(Rect r, Color color) { m_painter.fillRect(r.left, r.top, r.width(), r.height(), to_qcolor(color)); }

void PainterCanvas::draw_line(Point from, Point to, int width, Color color)
{
    m_painter.setPen(pen(width, color));
    m_painter.drawLine(from.x, from.y, to.x, to.y);
}

void PainterCanvas::draw_polyline(std::span<const Point> points, int width, Color color)
{
    QVector<QPoint> q;
    q.reserve(static_cast<int>(points.size()));
    for (Point p : points)
        q.append(QPoint(p.x, p.y));
    m_painter.setPen(pen(width, color));
    m_painter.drawPolyline(q.data(), static_cast<int>(q.size()));
}

void PainterCanvas::draw_dotted_line(Point from, Point to, Color color)
{
    m_painter.setPen(pen(1, color, Qt::DotLine));
    m_painter.drawLine(from.x, from.y, to.x, to.y);
}

void PainterCanvas::draw_frame(Rect r, int width, Color color)
{
    QColor c = to_qcolor(color);
    int w = std::max(1, width);
    m_painter.fillRect(r.left, r.top, r.width(), w, c);
    m_painter.fillRect(r.left, r.bottom - w, r.width(), w, c);
    m_painter.fillRect(r.left, r.top, w, r.height(), c);
    m_painter.fillRect(r.right - w, r.top, w, r.height(), c);
}

void PainterCanvas::set_pixel(Point at, Color color)
{
    m_painter.fillRect(at.x, at.y, 1, 1, to_qcolor(color));
}

void PainterCanvas::draw_bitmap(int bitmap_id, Point at)
{
    m_painter.drawPixmap(at.x, at.y, resources::BitmapStore::instance().pixmap(bitmap_id));
}

void PainterCanvas::draw_text(Rect r, std::string_view text, const TextStyle& style)
{
    int flags = 0;
    switch (style.h_align) {
    case HAlign::Left: flags |= Qt::AlignLeft; break;
    case HAlign::Center: flags |= Qt::AlignHCenter; break;
    case HAlign::Right: flags |= Qt::AlignRight; break;
    }
    switch (style.v_align) {
    case VAlign::Top: flags |= Qt::AlignTop; break;
    case VAlign::Center: flags |= Qt::AlignVCenter; break;
    case VAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    flags |= style.wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QFont font = panel_font(style.font);
    // Our face runs a little wider than the panel's: a one-line text that
    // would overrun its rectangle is narrowed to fit, as far as the style lets.
    if (!style.wrap && r.width() > 0) {
        const int advance = QFontMetrics(font).horizontalAdvance(qtext);
        if (advance > r.width())
            font.setStretch(std::max(std::clamp(style.narrowest_percent, 1, 100), r.width() * 100 / advance));
    }
    m_painter.setFont(font);
    m_painter.setPen(to_qcolor(style.color));
    // Like the panel, a text is not clipped to its rectangle.
    m_painter.drawText(QRect(r.left, r.top, r.width(), r.height()), flags | Qt::TextDontClip, qtext);
}

}
