/*
 * Paints a mark that shows a state without taking input: a 14-pixel circle (Radio) or box (Check),
 * centred vertically, filled with a dot or a tick when checked, and the text to its right after a
 * 6-pixel gap. The constructor makes it checkable but lets touches pass through and gives it no
 * focus, so only code changes the mark; sizeHint() gives the width and height paintEvent() lays
 * out.
 */
#include "platform/qt/indicator.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"

#include <QPainter>

namespace halcyr::ui {

namespace {
constexpr int kMark = 14; // the circle or box
constexpr int kGap = 6;
}

Indicator::Indicator(int control_id, Shape shape, const QString& text, QWidget* parent, int font_height)
    : QAbstractButton(parent)
    , m_shape(shape)
{
    set_control_id(this, control_id);
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    // Touches go to whatever lies beneath, so a touch cannot toggle the mark.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(gfx::panel_font({ font_height, 400 }));
}

QSize Indicator::sizeHint() const
{
    const QFontMetrics m(font());
    return { kMark + (text().isEmpty() ? 0 : kGap + m.horizontalAdvance(text())), std::max(kMark, m.height()) };
}

void Indicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset puts the 1-pixel pen on pixel centres for crisp edges; for a height of
    // 20 the box spans 3.5 to 16.5.
    const QRectF mark(0.5, (height() - kMark) / 2 + 0.5, kMark - 1, kMark - 1);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(Qt::white);
    if (m_shape == Shape::Radio)
        p.drawEllipse(mark);
    else
        p.drawRect(mark);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        if (m_shape == Shape::Radio) {
            // An inset of 3.5 on each side of the 13-pixel mark leaves a 6-pixel dot.
            p.drawEllipse(mark.adjusted(3.5, 3.5, -3.5, -3.5));
        } else {
            p.setPen(QPen(Qt::black, 2));
            p.setBrush(Qt::NoBrush);
            const QPointF tick[] { mark.topLeft() + QPointF(3, 6.5), mark.topLeft() + QPointF(5.5, 9.5), mark.topLeft() + QPointF(10.5, 3) };
            p.drawPolyline(tick, 3);
        }
    }
    if (!text().isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(QRect(kMark + kGap, 0, width() - kMark - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

}
