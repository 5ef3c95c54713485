// Renders every bitmap of both tables from its SVG at the table's size, at
// build time: the programs copy compiled-in pixels instead of parsing and
// drawing SVGs while they start (and need no SVG library).
//
//   render_bitmaps SVG_DIR OUT_PIXELS OUT_INDEX_CPP
//
// OUT_PIXELS gets the images one after the other, premultiplied ARGB32
// rows without padding; OUT_INDEX_CPP the offset of each id. An id without
// an SVG is left out: the store draws its placeholder.
#include "resources/bitmap_table.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

namespace {

using halcyr::resources::BitmapInfo;

// The bitmap as the store drew it from its SVG when the programs rendered
// their artwork themselves.
QImage render(const QString& path, const BitmapInfo& info, bool* ok)
{
    QSvgRenderer svg(path);
    *ok = svg.isValid();
    QImage image(info.width, info.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (*ok) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, info.width, info.height));
    }
    return image;
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_bitmaps SVG_DIR OUT_PIXELS OUT_INDEX_CPP\n");
        return 2;
    }
    // Text in the artwork needs the font database; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir svg_dir(QString::fromLocal8Bit(argv[1]));

    QByteArray pixels;
    QString index = QStringLiteral("// Made by render_bitmaps from the SVGs; do not edit.\n"
                                   "#include \"resources/bitmap_pixels.h\"\n\n"
                                   "namespace halcyr::resources {\n");
    struct Table {
        const char* name;
        const char* function;
        std::span<const BitmapInfo> rows;
        QString folder;
    };
    const Table tables[] = {
        { "kPanelPixels", "panel_pixels_index", halcyr::resources::bitmap_table(), svg_dir.path() },
        { "kBootloaderPixels", "bootloader_pixels_index", halcyr::resources::bootloader_bitmap_table(),
            svg_dir.filePath(QStringLiteral("bootloader")) },
    };
    for (const Table& table : tables) {
        index += QStringLiteral("\nconst PixelsEntry %1[] = {\n").arg(QLatin1String(table.name));
        int entries = 0;
        for (const BitmapInfo& info : table.rows) {
            const QString path = QStringLiteral("%1/%2.svg").arg(table.folder).arg(info.id);
            if (!QFile::exists(path))
                continue;
            bool ok = false;
            const QImage image = render(path, info, &ok);
            if (!ok) {
                std::fprintf(stderr, "render_bitmaps: %s is not a valid SVG\n", qPrintable(path));
                return 1;
            }
            index += QStringLiteral("    { %1, %2 },\n").arg(info.id).arg(pixels.size());
            for (int y = 0; y < image.height(); ++y)
                pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
            ++entries;
        }
        if (entries == 0)
            index += QStringLiteral("    { 0, -1 },\n");
        index += QStringLiteral("};\nstd::span<const PixelsEntry> %1() { return %2; }\n")
                     .arg(QLatin1String(table.function), QLatin1String(table.name));
    }
    index += QStringLiteral("\n}\n");

    for (const auto& [name, bytes] : { std::pair { argv[2], pixels }, std::pair { argv[3], index.toUtf8() } }) {
        QSaveFile out(QString::fromLocal8Bit(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            std::fprintf(stderr, "render_bitmaps: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
