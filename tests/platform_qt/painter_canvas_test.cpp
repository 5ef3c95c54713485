#include "platform/qt/painter_canvas.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace halcyr::gfx {
namespace {

// Texts as QPainter::drawText draws them with the panel's font, narrowed
// to fit as the panel narrows them, with nothing kept between calls: what
// the canvas must still draw, pixel for pixel, however it caches.
void draw_text_directly(QPainter& painter, Rect r, const std::string& text, const TextStyle& style)
{
    int flags = Qt::TextDontClip | (style.wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    flags |= style.h_align == HAlign::Left ? Qt::AlignLeft : style.h_align == HAlign::Right ? Qt::AlignRight : Qt::AlignHCenter;
    flags |= style.v_align == VAlign::Top ? Qt::AlignTop : style.v_align == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
    const QString qtext = QString::fromStdString(text);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixel_size_for_cell_height(style.font.height));
    font.setWeight(static_cast<QFont::Weight>(style.font.weight));
    font.setStyleStrategy(QFont::PreferAntialias);
    if (!style.wrap && r.width() > 0) {
        const int advance = QFontMetrics(font).horizontalAdvance(qtext);
        if (advance > r.width())
            font.setStretch(std::max(style.narrowest_percent, r.width() * 100 / advance));
    }
    painter.setFont(font);
    painter.setPen(to_qcolor(style.color));
    painter.drawText(QRect(r.left, r.top, r.width(), r.height()), flags, qtext);
}

struct TextCase {
    const char* name;
    Rect rect;
    std::string text;
    TextStyle style;
};

TextStyle style(int height, int weight, Color color, HAlign h = HAlign::Left, VAlign v = VAlign::Top, bool wrap = false)
{
    return { { height, weight }, color, h, v, wrap };
}

// The panel's kinds of text: the large figures Qt draws from outlines, the
// small ones it draws from its glyph cache, in colours that blend unevenly
// over grounds that are not black, in every weight the views ask for.
const TextCase kTexts[] = {
    { "thin", { 0, 0, 200, 20 }, "PLENUM 1 (LOWER)", style(12, 100, colors::blue) },
    { "light", { 0, 0, 200, 20 }, "SETPOINT 190\u00B0F", style(18, 300, colors::olive) },
    { "medium", { 0, 0, 200, 20 }, "SP 15.5%", style(20, 500, colors::olive) },
    { "demibold", { 0, 0, 200, 20 }, "PLENUM 4", style(14, 600, colors::blue) },
    { "extra bold", { 0, 0, 200, 20 }, "SETPOINT", style(16, 800, colors::olive) },
    { "thin large figure", { 0, 0, 250, 100 }, "20.0", style(75, 100, colors::green) },
    { "large centred figure", { 150, 0, 400, 120 }, "178\u00B0F", style(80, 900, colors::red, HAlign::Center, VAlign::Center) },
    { "large figure half a pixel down", { 150, 0, 400, 70 }, "60\u00B0F", style(80, 900, colors::red, HAlign::Center, VAlign::Center) },
    { "large figure with a trailing blank", { 150, 0, 400, 120 }, "201 \u00B0F ", style(80, 900, colors::red, HAlign::Center, VAlign::Center) },
    { "large right-aligned figure", { 0, 135, 140, 215 }, "20.0", style(75, 900, colors::green, HAlign::Right) },
    { "large figure in orange", { 10, 20, 300, 100 }, "61\u00B0F", style(80, 900, colors::orange, HAlign::Center, VAlign::Bottom) },
    { "status bar message", { 5, 0, 390, 45 }, "** AIRSWITCH DISABLED **", style(30, 900, colors::red, HAlign::Center) },
    { "narrowed to fit", { 155, 272, 195, 292 }, "AUTO CENTER", style(12, 500, colors::green) },
    { "wrapped in orange", { 100, 10, 200, 44 }, "Plenum 3 Sensor Shorted", style(12, 400, colors::orange, HAlign::Center, VAlign::Top, true) },
    { "small olive", { 160, 180, 250, 200 }, "SP 15.5%", style(16, 500, colors::olive) },
    { "blank", { 0, 0, 100, 20 }, "   ", style(16, 500, colors::white) },
};

constexpr Color kGrounds[] = { colors::black, { 100, 100, 100 }, colors::light_grey, colors::white, colors::teal };

// A ground of a different colour in every pixel near the glyphs' edges, as
// under a text drawn over a bitmap or a chart: a picture's pixels must
// blend with each pixel beneath as drawText's do, not only with one colour.
QImage patterned_ground()
{
    QImage image(420, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 37 + y * 3) & 0xFF, (y * 59 + x) & 0xFF, ((x + y) * 11) & 0xFF);
    }
    return image;
}

struct Difference {
    int pixels = 0;
    QPoint first;
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && d.pixels++ == 0)
                d.first = { x, y };
    return d;
}

// Every pixel the text changed, as one rectangle.
QRect inked(const QImage& image, const QImage& ground)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

class PainterCanvasTest : public ::testing::Test {
protected:
    void SetUp() override { halcyr::testing::test_app(); }

    static QImage ground(Color c)
    {
        QImage image(420, 240, QImage::Format_RGB32);
        image.fill(to_qcolor(c));
        return image;
    }
};

TEST_F(PainterCanvasTest, TextsHaveThePixelsOfDrawTextOnEveryGround)
{
    std::vector<std::pair<std::string, QImage>> grounds;
    for (Color g : kGrounds)
        grounds.emplace_back("(" + std::to_string(g.r) + "," + std::to_string(g.g) + "," + std::to_string(g.b) + ")", ground(g));
    grounds.emplace_back("a patterned ground", patterned_ground());
    for (const TextCase& t : kTexts)
        for (const auto& [ground_name, under] : grounds) {
            // Twice, and once moved: the second time comes from what the
            // first kept, the moved one from a layout kept for its size.
            for (int dx : { 0, 0, 7 }) {
                const Rect rect { t.rect.left + dx, t.rect.top + dx, t.rect.right + dx, t.rect.bottom + dx };
                QImage expected = under.copy();
                {
                    QPainter p(&expected);
                    draw_text_directly(p, rect, t.text, t.style);
                }
                QImage drawn = under.copy();
                {
                    QPainter p(&drawn);
                    PainterCanvas canvas(p);
                    canvas.draw_text(rect, t.text, t.style);
                }
                const Difference d = compare(drawn, expected);
                EXPECT_EQ(d.pixels, 0) << t.name << " on " << ground_name << " moved " << dx << ": first at " << d.first.x() << ","
                                       << d.first.y();

                // The bounds a repaint relies on hold every pixel drawn.
                const QRect ink = inked(drawn, under);
                const QRect bounds = text_bounds(rect, t.text, t.style);
                EXPECT_TRUE(ink.isEmpty() || bounds.contains(ink)) << t.name << ": ink outside the bounds";
            }
        }
}

TEST_F(PainterCanvasTest, FontSizesAreTheLargestWhoseCellFitsNearTheEstimate)
{
    auto cell = [](int size) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(size);
        const QFontMetrics m(f);
        return m.ascent() + m.descent();
    };
    for (int height = 1; height <= 120; ++height) {
        // Every size around the estimate measured, as the panel once did.
        int expected = std::max(1, height * 100 / 115);
        for (int size = std::max(1, expected - 4), last = expected + 4; size <= last; ++size)
            if (cell(size) <= height)
                expected = size;
        EXPECT_EQ(pixel_size_for_cell_height(height), expected) << "cell height " << height;
    }
}

TEST_F(PainterCanvasTest, CallsOutsideThePaintedRegionAreLeftOut)
{
    const QRegion region(QRect(0, 0, 100, 60));
    QImage drawn = ground(colors::black);
    {
        QPainter p(&drawn);
        PainterCanvas canvas(p, region);
        canvas.fill_rect({ 200, 100, 300, 200 }, colors::white);
        canvas.draw_text({ 150, 0, 400, 120 }, "178\u00B0F", style(80, 900, colors::red, HAlign::Center, VAlign::Center));
        canvas.draw_line({ 120, 0 }, { 120, 200 }, 2, colors::white);
        canvas.fill_rect({ 0, 0, 10, 10 }, colors::red);
    }
    // Without a clip, only what reaches the region shows.
    EXPECT_EQ(inked(drawn, ground(colors::black)), QRect(0, 0, 10, 10));
}

TEST_F(PainterCanvasTest, TheLayoutCacheStaysWithinItsBounds)
{
    // Each figure is a picture of its own: far more than the cache keeps.
    for (int i = 0; i < 200; ++i) {
        QImage image = ground(colors::black);
        QPainter p(&image);
        PainterCanvas canvas(p);
        canvas.draw_text({ 150, 0, 400, 120 }, std::to_string(i) + "\u00B0F", style(80, 900, colors::red, HAlign::Center, VAlign::Center));
    }
    const TextCacheStats stats = text_cache_stats();
    EXPECT_LE(stats.picture_bytes, 1 << 20);
    EXPECT_GT(stats.picture_bytes, 0);
}

}
}
