#pragma once

#include "platform/canvas.h"

#include <QFont>
#include <QPainter>
#include <QRegion>

#include <optional>

namespace halcyr::gfx {

// The canvas on the screen: a QPainter over a window's part of Qt's backing
// store. Fonts and laid-out texts come from a cache that lives as long as
// the program (see text_layout), so a paint builds neither.
//
// Given the region being painted, calls that touch no pixel of it are
// skipped before they reach the painter: a window whose view draws the
// whole client area costs only what lies in the region repainted.
class PainterCanvas final : public Canvas {
public:
    explicit PainterCanvas(QPainter& painter);
    PainterCanvas(QPainter& painter, const QRegion& region);

    void fill_rect(Rect rect, Color color) override;
    void draw_line(Point from, Point to, int width, Color color) override;
    void draw_polyline(std::span<const Point> points, int width, Color color) override;
    void draw_dotted_line(Point from, Point to, Color color) override;
    void draw_frame(Rect rect, int width, Color color) override;
    void set_pixel(Point at, Color color) override;
    void draw_bitmap(int bitmap_id, Point at) override;
    void draw_text(Rect rect, std::string_view text, const TextStyle& style) override;

    // Where this canvas's (0, 0) lies in the coordinates its texts are
    // rasterised in: by default the painter's device, as drawText would. A
    // large text comes out a little differently at other places (Qt rounds
    // its position away from zero), so a window whose texts were drawn in
    // its client area's own coordinates keeps them.
    void set_text_origin(QPoint origin) { m_text_origin = origin; }
    // Calls outside `region` are left out from here on.
    void set_region(const QRegion& region) { m_region = region; }

private:
    bool outside(const QRect& bounds) const { return m_region && !m_region->intersects(bounds); }
    void set_font(const QFont& font);

    QPainter& m_painter;
    std::optional<QRegion> m_region;
    QPoint m_text_origin;
};

inline QColor to_qcolor(Color c) { return QColor(c.r, c.g, c.b); }

// The panel's face (Liberation Sans) sized so that ascent plus descent is
// `font.height` pixels, as the panel's font heights are cell heights. Built
// once per height and weight.
const QFont& panel_font(Font font);
// The pixel size that panel_font gives a cell height.
int pixel_size_for_cell_height(int height);

// The pixels each call may touch, for repaint regions and for skipping
// calls outside the region being painted. Generous rather than tight: a
// pixel left out would keep a stale picture on the screen. A text's are
// those it has where its coordinates are those it is rasterised in.
QRect fill_bounds(Rect rect);
QRect line_bounds(Point from, Point to, int width);
QRect polyline_bounds(std::span<const Point> points, int width);
QRect bitmap_bounds(int bitmap_id, Point at);
// Where two bitmaps of one size differ, in their own coordinates (empty
// where they are alike); nullopt for bitmaps of different sizes. One
// sprite's frames differ in a part of it: only that part needs painting.
std::optional<QRect> bitmap_difference(int first_id, int second_id);
QRect text_bounds(Rect rect, std::string_view text, const TextStyle& style);

// How many texts the layout cache holds and the bytes of the pictures of
// large texts among them: for tests and benchmarks.
struct TextCacheStats {
    int texts = 0;
    qsizetype picture_bytes = 0;
};
TextCacheStats text_cache_stats();

}
