#include "platform/qt/painter_canvas.h"

#include "resources/bitmap_store.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QRawFont>
#include <QVector>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <list>
#include <string>
#include <unordered_map>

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

// Ascent plus descent of the face at a pixel size, as QFontMetrics rounds
// them. One raw font changes size without another font look-up: each look-up
// of a new size goes through the font database and fontconfig.
int cell_height(int pixel_size)
{
    static QRawFont s_face = [] {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(12);
        return QRawFont::fromFont(f);
    }();
    s_face.setPixelSize(pixel_size);
    return qRound(s_face.ascent()) + qRound(s_face.descent());
}

// Qt draws glyphs larger than this from their outlines on every paint, with
// the font's hinting run each time, instead of from its glyph cache. Such
// texts are drawn once into a picture here and the picture is copied.
int largest_cached_glyph()
{
    static const int size = [] {
        const int from_environment = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return from_environment > 0 ? from_environment : 64;
    }();
    return size;
}

// One text as drawn into rectangles of one size: the fitted font, the
// flags, the pixels it may touch relative to the rectangle's top-left
// corner, and for large fonts its picture.
struct TextLayout {
    QString text;
    QFont font;
    int flags = 0;
    QRect bounds;
    QImage picture; // the glyphs' coverage (Alpha8), drawn in white
    QPoint picture_at;
};

struct TextKey {
    std::string text;
    TextStyle style;
    int width = 0;
    int height = 0;
    // Where the rectangle lies in the coordinates the text is rasterised
    // in: only a picture depends on it.
    QPoint at;
    qreal pixel_ratio = 1;
    bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const
    {
        std::size_t h = std::hash<std::string>()(k.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        const TextStyle& s = k.style;
        mix(static_cast<std::size_t>(s.font.height) << 16 | static_cast<std::size_t>(s.font.weight));
        mix(static_cast<std::size_t>(s.color.r) << 16 | static_cast<std::size_t>(s.color.g) << 8 | s.color.b);
        mix(static_cast<std::size_t>(s.h_align) << 24 | static_cast<std::size_t>(s.v_align) << 16
            | static_cast<std::size_t>(s.wrap) << 8 | static_cast<std::size_t>(s.narrowest_percent & 0xFF));
        mix(static_cast<std::size_t>(k.width) << 20 ^ static_cast<std::size_t>(k.height));
        mix(static_cast<std::size_t>(static_cast<std::uint32_t>(k.at.x())) << 32 | static_cast<std::uint32_t>(k.at.y()));
        mix(std::hash<qreal>()(k.pixel_ratio));
        return h;
    }
};

int text_flags(const TextStyle& style)
{
    int flags = Qt::TextDontClip;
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
    return flags | (style.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

// Whether any pixel on the right or bottom edge of `image`, or on the left
// or top edge where asked, is not fully transparent.
bool ink_on_edge(const QImage& image, bool left, bool top)
{
    const int width = image.width();
    const int height = image.height();
    auto inked = [](const QRgb* pixels, int count, int step) {
        for (int i = 0; i < count; ++i)
            if (qAlpha(pixels[i * step]) != 0)
                return true;
        return false;
    };
    if (width == 0 || height == 0)
        return false;
    const auto* first = reinterpret_cast<const QRgb*>(image.constScanLine(0));
    const auto* last = reinterpret_cast<const QRgb*>(image.constScanLine(height - 1));
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    return (top && inked(first, width, 1)) || inked(last, width, 1) || (left && inked(first, height, stride))
        || inked(first + width - 1, height, stride);
}

// Draws a large text into a transparent picture. Copying the picture over
// any ground gives the very pixels drawText gives there: the outline's
// coverage blends the same way either way. Qt rounds a text's position to
// 1/64 pixel away from zero, so the rasterised outline depends on where the
// text lies: the picture is drawn in the coordinates it would have been
// drawn in, cut to `ink`, where the glyphs are expected, with a margin
// widened until no ink touches its edge. Only the cut is rasterised: moved
// by whole pixels, the outline's points stay positive and round alike.
// drawText itself gives such a text in one of a few variants: Qt leaves
// FreeType's glyph offset set from the last glyph it rasterised in the same
// face at a sub-pixel position, and the outline moves with it (at most
// about 1/40 pixel). The picture keeps the variant of the moment it was
// drawn, so a text looks the same every time it comes back.
void draw_picture(TextLayout& layout, const TextKey& key, const QRect& ink)
{
    const QRect rect(key.at, QSize(key.width, key.height));
    for (int margin = 2;; margin *= 4) {
        const QRect area = ink.translated(key.at).adjusted(-margin, -margin, margin, margin);
        // What lies left of or above the origin was never drawn.
        const QRect kept = area & QRect(0, 0, area.right() + 1, area.bottom() + 1);
        if (kept.isEmpty())
            return;
        const QRect device_kept((QPointF(kept.topLeft()) * key.pixel_ratio).toPoint(), (QSizeF(kept.size()) * key.pixel_ratio).toSize());
        QImage picture(device_kept.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.translate(-device_kept.topLeft());
            p.scale(key.pixel_ratio, key.pixel_ratio);
            p.setFont(layout.font);
            // In white every pixel's channels are its coverage: kept as the
            // coverage alone, a quarter of the bytes, for any colour.
            p.setPen(Qt::white);
            p.drawText(rect, layout.flags, layout.text);
        }
        picture.setDevicePixelRatio(key.pixel_ratio);
        // An edge at the origin is the edge of what was drawn, not of the ink.
        const bool open_left = kept.left() > 0, open_top = kept.top() > 0;
        if (margin < 512 && ink_on_edge(picture, open_left, open_top))
            continue;
        layout.picture = picture.convertToFormat(QImage::Format_Alpha8);
        layout.picture.setDevicePixelRatio(key.pixel_ratio);
        layout.picture_at = kept.topLeft() - key.at;
        layout.bounds |= QRect(layout.picture_at, kept.size());
        return;
    }
}

TextLayout lay_out(const TextKey& key)
{
    TextLayout layout;
    const TextStyle& style = key.style;
    layout.text = QString::fromUtf8(key.text.data(), static_cast<qsizetype>(key.text.size()));
    layout.flags = text_flags(style);
    layout.font = panel_font(style.font);
    // Our face runs a little wider than the panel's: a one-line text that
    // would overrun its rectangle is narrowed to fit, as far as the style
    // lets. Measured here, once for the text and the rectangle's width.
    int unfitted_advance = 0;
    if (!style.wrap && key.width > 0) {
        unfitted_advance = QFontMetrics(layout.font).horizontalAdvance(layout.text);
        if (unfitted_advance > key.width)
            layout.font.setStretch(std::max(std::clamp(style.narrowest_percent, 1, 100), key.width * 100 / unfitted_advance));
    }
    if (layout.text.trimmed().isEmpty())
        return layout; // nothing to draw, no pixels touched
    const QFontMetrics metrics(layout.font);
    const bool one_line = !style.wrap && key.width > 0;
    QRect logical;
    if (one_line) {
        // Placed by its alignment, without laying the text out again unless
        // it was narrowed.
        const int width = layout.font.stretch() == QFont::AnyStretch || layout.font.stretch() == 100
            ? unfitted_advance
            : metrics.horizontalAdvance(layout.text);
        const int height = metrics.height();
        const int x = style.h_align == HAlign::Left ? 0 : style.h_align == HAlign::Right ? key.width - width : (key.width - width) / 2;
        const int y = style.v_align == VAlign::Top ? 0 : style.v_align == VAlign::Bottom ? key.height - height : (key.height - height) / 2;
        logical = QRect(x, y, width, height);
    } else {
        logical = metrics.boundingRect(QRect(0, 0, key.width, key.height), layout.flags, layout.text);
    }
    const int pad = layout.font.pixelSize() / 4 + 2;
    layout.bounds = logical.adjusted(-pad, -pad, pad, pad);
    if (layout.font.pixelSize() * key.pixel_ratio > largest_cached_glyph()) {
        // The glyphs' own extent, from the baseline of the one line.
        const QRect ink = one_line ? metrics.boundingRect(layout.text).translated(logical.left(), logical.top() + metrics.ascent())
                                   : layout.bounds;
        draw_picture(layout, key, ink);
    }
    return layout;
}

// Least recently used texts go first once the cache holds too many texts
// or too many picture bytes. Only the user-interface thread paints.
class TextCache {
public:
    static constexpr std::size_t kMaxTexts = 1024;
    static constexpr qsizetype kMaxPictureBytes = 384 * 1024;

    const TextLayout& get(std::string_view text, const TextStyle& style, int width, int height, QPoint at, qreal pixel_ratio)
    {
        // The colour is the pen's, not the layout's: one layout serves a
        // text in every colour.
        m_probe.text.assign(text.data(), text.size());
        m_probe.style = style;
        m_probe.width = width;
        m_probe.height = height;
        m_probe.pixel_ratio = pixel_ratio;
        const bool pictured = panel_font(style.font).pixelSize() * pixel_ratio > largest_cached_glyph();
        m_probe.at = pictured ? at : QPoint();
        m_probe.style.color = {};
        auto it = m_index.find(m_probe);
        if (it != m_index.end()) {
            m_entries.splice(m_entries.begin(), m_entries, it->second);
            return it->second->second;
        }
        m_entries.emplace_front(m_probe, lay_out(TextKey { m_probe.text, style, width, height, m_probe.at, pixel_ratio }));
        m_index.emplace(m_probe, m_entries.begin());
        m_picture_bytes += m_entries.front().second.picture.sizeInBytes();
        while (m_entries.size() > kMaxTexts)
            evict(std::prev(m_entries.end()));
        // Over the pictures' budget, the least recently used picture goes;
        // the layouts of small texts cost next to nothing and stay.
        for (auto it = m_entries.end(); m_picture_bytes > kMaxPictureBytes && it != std::next(m_entries.begin());) {
            --it;
            if (!it->second.picture.isNull())
                it = evict(it);
        }
        return m_entries.front().second;
    }

    TextCacheStats stats() const { return { static_cast<int>(m_entries.size()), m_picture_bytes }; }

private:
    using Entries = std::list<std::pair<TextKey, TextLayout>>;

    // Drops an entry; gives the one after it.
    Entries::iterator evict(Entries::iterator it)
    {
        m_picture_bytes -= it->second.picture.sizeInBytes();
        m_index.erase(it->first);
        return m_entries.erase(it);
    }

    using Entry = std::pair<TextKey, TextLayout>;
    std::list<Entry> m_entries;
    std::unordered_map<TextKey, std::list<Entry>::iterator, TextKeyHash> m_index;
    qsizetype m_picture_bytes = 0;
    TextKey m_probe;
};

TextCache& text_cache()
{
    static TextCache cache;
    return cache;
}

// A picture's coverage in a colour, premultiplied as Qt's raster engine
// blends an opaque pen over a transparent pixel (its BYTE_MUL), so that
// the copy gives the pixels the text drawn in that colour would. Only
// `part` of the picture is coloured, the part a paint reaches. The image
// shares one buffer with the next call's.
QImage in_colour(const QImage& coverage, const QRect& part, Color color)
{
    static QImage s_buffer;
    const int w = part.width();
    const int h = part.height();
    if (s_buffer.width() < w || s_buffer.height() < h)
        s_buffer = QImage(std::max(w, s_buffer.width()), std::max(h, s_buffer.height()), QImage::Format_ARGB32_Premultiplied);
    // The pixel of each coverage in this colour, looked up: a text's
    // pictures come in one colour paint after paint. No coverage gives 0 in
    // every channel.
    static std::array<QRgb, 256> s_pixels;
    static std::optional<Color> s_pixels_color;
    if (s_pixels_color != color) {
        auto mul = [](std::uint32_t v, std::uint32_t a) {
            const std::uint32_t t = v * a;
            return (t + (t >> 8) + 0x80) >> 8;
        };
        for (std::uint32_t a = 0; a < 256; ++a)
            s_pixels[a] = a << 24 | mul(color.r, a) << 16 | mul(color.g, a) << 8 | mul(color.b, a);
        s_pixels_color = color;
    }
    for (int y = 0; y < h; ++y) {
        const uchar* in = coverage.constScanLine(part.top() + y) + part.left();
        auto* out = reinterpret_cast<QRgb*>(s_buffer.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = s_pixels[in[x]];
    }
    QImage view(s_buffer.constBits(), w, h, s_buffer.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    view.setDevicePixelRatio(coverage.devicePixelRatio());
    return view;
}

qreal pixel_ratio_of(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device ? device->devicePixelRatio() : 1.0;
}

}

int pixel_size_for_cell_height(int height)
{
    // The cell of Liberation Sans is about 1.15 em: the size is the largest
    // within four pixels of that whose cell fits, found from the estimate
    // outwards, as each size measured loads the face at that size.
    const int estimate = std::max(1, height * 100 / 115);
    const int low = std::max(1, estimate - 4);
    const int high = estimate + 4;
    int size = estimate;
    if (cell_height(size) <= height) {
        while (size < high && cell_height(size + 1) <= height)
            ++size;
        return size;
    }
    while (size > low)
        if (cell_height(--size) <= height)
            return size;
    return estimate;
}

// The weight of the face a font of `weight` is drawn with: the nearest
// weight the panel's face comes in (Regular and Bold), or `weight` itself
// halfway between two. Fonts of weights that share a face share Qt's font
// engine, of which each costs a look-up through fontconfig.
int face_weight(int weight)
{
    static const QList<int> s_weights = [] {
        QList<int> weights;
        const QString family = QStringLiteral("Liberation Sans");
        for (const QString& style : QFontDatabase::styles(family))
            if (!QFontDatabase::italic(family, style))
                weights.append(QFontDatabase::weight(family, style));
        return weights;
    }();
    int best = weight;
    int distance = std::numeric_limits<int>::max();
    for (int w : s_weights) {
        const int d = std::abs(w - weight);
        if (d < distance) {
            best = w;
            distance = d;
        } else if (d == distance && w != best) {
            best = weight;
        }
    }
    return best;
}

const QFont& panel_font(Font font)
{
    static QHash<std::uint32_t, QFont> s_fonts;
    static QHash<int, int> s_sizes;
    const int height = std::max(1, font.height);
    const int weight = face_weight(std::clamp(font.weight, 100, 900));
    const std::uint32_t key = static_cast<std::uint32_t>(height) << 16 | static_cast<std::uint32_t>(weight);
    auto it = s_fonts.find(key);
    if (it != s_fonts.end())
        return *it;
    auto size = s_sizes.find(height);
    if (size == s_sizes.end())
        size = s_sizes.insert(height, pixel_size_for_cell_height(height));
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(*size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    return *s_fonts.insert(key, f);
}

QRect fill_bounds(Rect r) { return { r.left, r.top, r.width(), r.height() }; }

QRect line_bounds(Point from, Point to, int width)
{
    const Point points[] { from, to };
    return polyline_bounds(points, width);
}

QRect polyline_bounds(std::span<const Point> points, int width)
{
    if (points.empty())
        return {};
    int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (Point p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Half the pen on either side, and a pixel for the antialiased edge and
    // for the joins of a polyline.
    const int reach = std::max(1, width) / 2 + 2;
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-reach, -reach, reach, reach);
}

QRect bitmap_bounds(int bitmap_id, Point at)
{
    // The store renders a bitmap at its first use, which its drawing is anyway.
    return QRect(QPoint(at.x, at.y), resources::BitmapStore::instance().pixmap(bitmap_id).size());
}

std::optional<QRect> bitmap_difference(int first_id, int second_id)
{
    static QHash<QPair<int, int>, std::optional<QRect>> s_known;
    const QPair<int, int> key(std::min(first_id, second_id), std::max(first_id, second_id));
    if (auto it = s_known.constFind(key); it != s_known.constEnd())
        return *it;
    auto& store = resources::BitmapStore::instance();
    const QImage a = store.pixmap(first_id).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = store.pixmap(second_id).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::optional<QRect> difference;
    if (a.size() == b.size()) {
        QRect found;
        for (int y = 0; y < a.height(); ++y) {
            const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            int left = -1, right = -1;
            for (int x = 0; x < a.width(); ++x)
                if (pa[x] != pb[x]) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
            if (left >= 0)
                found |= QRect(left, y, right - left + 1, 1);
        }
        difference = found;
    }
    s_known.insert(key, difference);
    return difference;
}

QRect text_bounds(Rect r, std::string_view text, const TextStyle& style)
{
    return text_cache().get(text, style, r.width(), r.height(), QPoint(r.left, r.top), 1.0).bounds.translated(r.left, r.top);
}

TextCacheStats text_cache_stats() { return text_cache().stats(); }

PainterCanvas::PainterCanvas(QPainter& painter)
    : m_painter(painter)
    , m_text_origin(painter.deviceTransform().map(QPointF(0, 0)).toPoint())
{
}

PainterCanvas::PainterCanvas(QPainter& painter, const QRegion& region)
    : PainterCanvas(painter)
{
    m_region = region;
}

void PainterCanvas::fill_rect(Rect r, Color color)
{
    if (outside(fill_bounds(r)))
        return;
    m_painter.fillRect(r.left, r.top, r.width(), r.height(), to_qcolor(color));
}

void PainterCanvas::draw_line(Point from, Point to, int width, Color color)
{
    if (outside(line_bounds(from, to, width)))
        return;
    m_painter.setPen(pen(width, color));
    m_painter.drawLine(from.x, from.y, to.x, to.y);
}

void PainterCanvas::draw_polyline(std::span<const Point> points, int width, Color color)
{
    if (outside(polyline_bounds(points, width)))
        return;
    QVector<QPoint> q;
    q.reserve(static_cast<int>(points.size()));
    for (Point p : points)
        q.append(QPoint(p.x, p.y));
    m_painter.setPen(pen(width, color));
    m_painter.drawPolyline(q.data(), static_cast<int>(q.size()));
}

void PainterCanvas::draw_dotted_line(Point from, Point to, Color color)
{
    if (outside(line_bounds(from, to, 1)))
        return;
    m_painter.setPen(pen(1, color, Qt::DotLine));
    m_painter.drawLine(from.x, from.y, to.x, to.y);
}

void PainterCanvas::draw_frame(Rect r, int width, Color color)
{
    if (outside(fill_bounds(r)))
        return;
    QColor c = to_qcolor(color);
    int w = std::max(1, width);
    m_painter.fillRect(r.left, r.top, r.width(), w, c);
    m_painter.fillRect(r.left, r.bottom - w, r.width(), w, c);
    m_painter.fillRect(r.left, r.top, w, r.height(), c);
    m_painter.fillRect(r.right - w, r.top, w, r.height(), c);
}

void PainterCanvas::set_pixel(Point at, Color color)
{
    if (outside(QRect(at.x, at.y, 1, 1)))
        return;
    m_painter.fillRect(at.x, at.y, 1, 1, to_qcolor(color));
}

void PainterCanvas::draw_bitmap(int bitmap_id, Point at)
{
    if (outside(bitmap_bounds(bitmap_id, at)))
        return;
    m_painter.drawPixmap(at.x, at.y, resources::BitmapStore::instance().pixmap(bitmap_id));
}

void PainterCanvas::draw_text(Rect r, std::string_view text, const TextStyle& style)
{
    // Only a painter that maps our pixels one to one may take a cached picture.
    const bool plain = m_painter.transform().type() <= QTransform::TxTranslate;
    const TextLayout& layout = text_cache().get(text, style, r.width(), r.height(), QPoint(r.left, r.top) + m_text_origin,
        plain ? pixel_ratio_of(m_painter) : 1.0);
    if (layout.bounds.isEmpty() || outside(layout.bounds.translated(r.left, r.top)))
        return;
    if (plain && !layout.picture.isNull()) {
        const QPoint at = QPoint(r.left, r.top) + layout.picture_at;
        QRect part(QPoint(0, 0), layout.picture.size());
        if (m_region && layout.picture.devicePixelRatio() == 1.0)
            part &= m_region->boundingRect().translated(-at);
        if (!part.isEmpty())
            m_painter.drawImage(at + part.topLeft(), in_colour(layout.picture, part, style.color));
        return;
    }
    m_painter.setFont(layout.font);
    m_painter.setPen(to_qcolor(style.color));
    // Like the panel, a text is not clipped to its rectangle.
    m_painter.drawText(QRect(r.left, r.top, r.width(), r.height()), layout.flags, layout.text);
}

}
