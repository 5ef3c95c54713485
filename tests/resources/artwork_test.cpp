// The artwork: every bitmap of the table has an SVG drawn at exactly the
// table's size, no SVG lies about without a table entry, and the pressed
// face of each button is darker than its normal face.

#include "resources/bitmap_store.h"
#include "resources/bitmap_table.h"
#include "resources/svg_resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QSvgRenderer>

namespace halcyr::resources {
namespace {

// One application for the whole program, never destroyed: the bitmap store
// keeps its pixmaps until exit, and they must not outlive the application.
void ensure_app()
{
    static int argc = 1;
    static char name[] = "resources_tests";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QGuiApplication(argc, argv);
        init_svg_resources();
        return a;
    }();
    (void)app;
}

QString svg_path(int id) { return QStringLiteral(":/bitmaps/%1.svg").arg(id); }

QImage render(int id)
{
    return BitmapStore::instance().pixmap(id).toImage().convertToFormat(QImage::Format_ARGB32);
}

double mean_lightness(const QImage& image)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() < 128)
                continue;
            sum += c.lightnessF();
            ++n;
        }
    return n ? sum / n : 0;
}

class Artwork : public ::testing::Test {
protected:
    void SetUp() override { ensure_app(); }
};

TEST(BitmapTable, IdsAreUnique)
{
    QSet<int> seen;
    for (const BitmapInfo& b : bitmap_table()) {
        EXPECT_FALSE(seen.contains(b.id)) << "id " << b.id << " twice";
        seen.insert(b.id);
    }
}

TEST_F(Artwork, EveryBitmapHasAnSvgOfExactlyItsSize)
{
    for (const BitmapInfo& b : bitmap_table()) {
        SCOPED_TRACE(b.id);
        ASSERT_TRUE(BitmapStore::instance().has_artwork(b.id));
        QSvgRenderer svg(svg_path(b.id));
        ASSERT_TRUE(svg.isValid());
        EXPECT_EQ(svg.viewBoxF(), QRectF(0, 0, b.width, b.height));
        EXPECT_EQ(svg.defaultSize(), QSize(b.width, b.height));
    }
}

// The SVG drawn as the store drew it when the programs rendered their
// artwork themselves.
QImage render_svg(const QString& path, QSize size)
{
    QSvgRenderer svg(path);
    QPixmap p(size);
    p.fill(Qt::transparent);
    {
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(Artwork, TheCompiledInPixelsAreTheSvgsAsDrawnAtTheirSize)
{
    auto same = [](const QImage& a, const QImage& b) {
        return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32_Premultiplied) == b;
    };
    for (const BitmapInfo& b : bitmap_table()) {
        SCOPED_TRACE(b.id);
        EXPECT_TRUE(same(BitmapStore::instance().pixmap(b.id).toImage(), render_svg(svg_path(b.id), { b.width, b.height })));
    }
    for (const BitmapInfo& b : bootloader_bitmap_table()) {
        SCOPED_TRACE(b.id);
        EXPECT_TRUE(same(BitmapStore::instance().bootloader_pixmap(b.id).toImage(),
            render_svg(QStringLiteral(":/bitmaps/bootloader/%1.svg").arg(b.id), { b.width, b.height })));
    }
}

TEST_F(Artwork, EveryBitmapDrawsSomethingInsideItsBox)
{
    for (const BitmapInfo& b : bitmap_table()) {
        SCOPED_TRACE(b.id);
        QImage image = render(b.id);
        ASSERT_EQ(image.size(), QSize(b.width, b.height));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        // At least a tenth of the box: a picture drawn outside its view box
        // or a file with nothing in it fails.
        EXPECT_GT(opaque, b.width * b.height / 10);
    }
}

TEST_F(Artwork, EveryBootloaderBitmapHasAnSvgOfExactlyItsSize)
{
    ASSERT_FALSE(bootloader_bitmap_table().empty());
    for (const BitmapInfo& b : bootloader_bitmap_table()) {
        SCOPED_TRACE(b.id);
        ASSERT_TRUE(BitmapStore::instance().has_bootloader_artwork(b.id));
        QSvgRenderer svg(QStringLiteral(":/bitmaps/bootloader/%1.svg").arg(b.id));
        ASSERT_TRUE(svg.isValid());
        EXPECT_EQ(svg.viewBoxF(), QRectF(0, 0, b.width, b.height));
        EXPECT_EQ(BitmapStore::instance().bootloader_pixmap(b.id).size(), QSize(b.width, b.height));
    }
}

TEST_F(Artwork, EverySvgFileBelongsToATableEntry)
{
    const QStringList files = QDir(QStringLiteral(":/bitmaps")).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(file.endsWith(QLatin1String(".svg")));
        bool ok = false;
        int id = file.chopped(4).toInt(&ok);
        ASSERT_TRUE(ok);
        EXPECT_NE(find_bitmap(id), nullptr);
    }
}

TEST_F(Artwork, PressedFacesAreDarkerThanNormalFaces)
{
    struct Pair { int normal, pressed; };
    const Pair buttons[] = {
        { 111, 110 }, { 109, 108 }, { 107, 106 }, { 113, 112 }, { 105, 104 }, { 205, 204 },
        { 137, 136 }, { 129, 128 }, { 131, 130 }, { 127, 126 }, { 494, 495 }, { 133, 132 }, { 115, 114 }, { 117, 116 },
        { 119, 118 }, { 121, 120 }, { 123, 122 }, { 125, 124 }, { 474, 473 }, { 472, 471 }, { 478, 477 }, { 476, 475 }, { 135, 134 }, { 466, 465 }, { 468, 467 },
        { 153, 152 }, { 227, 228 }, { 147, 146 }, { 511, 510 }, { 505, 504 }, { 501, 500 }, { 503, 502 }, { 149, 148 }, { 145, 144 },
        { 507, 506 }, { 155, 154 }, { 560, 561 }, { 403, 402 }, { 157, 156 }, { 159, 158 }, { 151, 150 }, { 257, 256 }, { 481, 480 },
        { 458, 457 },
    };
    for (const Pair& p : buttons) {
        SCOPED_TRACE(p.normal);
        QImage normal = render(p.normal);
        QImage pressed = render(p.pressed);
        ASSERT_EQ(normal.size(), pressed.size());
        EXPECT_LT(mean_lightness(pressed), mean_lightness(normal) - 0.03);
    }
}

}
}
