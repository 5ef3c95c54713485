/*
 * Draws the frame the panel paints for itself. caption_bar_rect() places the bar inside the edge,
 * paint_caption_bar() fills it with a gradient and the title, and paint_dialog_frame() outlines
 * the whole window before painting the bar over it.
 */
#include "platform/qt/caption_bar.h"

#include "platform/qt/painter_canvas.h"

#include <QLinearGradient>

namespace halcyr::ui {

namespace {
constexpr gfx::Font kCaptionFont { 14, 700 };
}

QRect caption_bar_rect(QSize window_size)
{
    // For a 200-pixel-wide window this gives x 2, y 2, width 196 and height 18.
    return { kFrameEdge, kFrameEdge, window_size.width() - 2 * kFrameEdge, kCaptionHeight };
}

void paint_caption_bar(QPainter& painter, const QRect& bar, const QString& title)
{
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, QColor(0, 40, 110));
    g.setColorAt(1, QColor(40, 110, 190));
    painter.fillRect(bar, g);
    painter.setPen(Qt::white);
    painter.setFont(gfx::panel_font(kCaptionFont));
    // The title is inset 2 pixels from each end of the bar.
    painter.drawText(bar.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
}

void paint_dialog_frame(QPainter& painter, QSize size, const QString& title)
{
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one pixel keeps the outline's right and bottom lines inside the
    // window.
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    paint_caption_bar(painter, caption_bar_rect(size), title);
}

}
