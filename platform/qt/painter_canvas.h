#pragma once

#include "platform/canvas.h"

#include <QFont>
#include <QPainter>

namespace halcyr::gfx {

// The canvas on the screen: a QPainter over a window's back buffer.
class PainterCanvas final : public Canvas {
public:
    explicit PainterCanvas(QPainter& painter);

    void fill_rect(Rect rect, Color color) override;
    void draw_line(Point from, Point to, int width, Color color) override;
    void draw_polyline(std::span<const Point> points, int width, Color color) override;
    void draw_dotted_line(Point from, Point to, Color color) override;
    void draw_frame(Rect rect, int width, Color color) override;
    void set_pixel(Point at, Color color) override;
    void draw_bitmap(int bitmap_id, Point at) override;
    void draw_text(Rect rect, std::string_view text, const TextStyle& style) override;

private:
    QPainter& m_painter;
};

inline QColor to_qcolor(Color c) { return QColor(c.r, c.g, c.b); }

// The panel's face (Liberation Sans) sized so that ascent plus descent is
// `font.height` pixels, as the panel's font heights are cell heights.
QFont panel_font(Font font);

}
