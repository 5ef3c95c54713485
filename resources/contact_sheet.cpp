// Draws every bitmap resource with its id and size on one PNG, so the
// artwork can be checked by eye in one look.

#include "resources/bitmap_store.h"
#include "resources/bitmap_table.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    // QPixmap and font text need a gui application object before anything is drawn, so it is made
    // before the usage check.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: contact-sheet OUT.png\n");
        return 2;
    }
    // The panel's bitmaps, then the bootloader's: the two programs number
    // their resources separately, so both tables are shown, each labelled.
    struct Entry {
        const halcyr::resources::BitmapInfo* info;
        bool bootloader;
    };
    std::vector<Entry> entries;
    for (const auto& b : halcyr::resources::bitmap_table())
        entries.push_back({ &b, false });
    for (const auto& b : halcyr::resources::bootloader_bitmap_table())
        entries.push_back({ &b, true });
    const int columns = 4, cell_w = 260, pad = 10;
    // Ceiling division, so a partly filled last row still counts: for example, 9 entries in 4
    // columns make 3 rows.
    int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
    std::vector<int> row_height(static_cast<std::size_t>(rows), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto& h = row_height[i / columns];
        // The label is 32 pixels tall and the image starts 34 below the cell top, so adding 40 to
        // the tallest bitmap leaves 6 pixels under it.
        h = std::max(h, entries[i].info->height + 40);
    }
    int total_h = pad;
    for (int h : row_height)
        total_h += h + pad;
    QImage sheet(columns * cell_w + pad, total_h, QImage::Format_RGB32);
    sheet.fill(QColor(90, 90, 90));
    QPainter p(&sheet);
    QFont font("Liberation Sans");
    font.setPixelSize(12);
    p.setFont(font);
    auto& store = halcyr::resources::BitmapStore::instance();
    int y = pad;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            std::size_t i = static_cast<std::size_t>(r * columns + c);
            // Only the last row can run out of entries.
            if (i >= entries.size())
                break;
            const auto& b = *entries[i].info;
            int x = pad + c * cell_w;
            p.setPen(Qt::white);
            p.drawText(QRect(x, y, cell_w - pad, 32), Qt::TextWordWrap,
                QStringLiteral("%1%2  %3x%4  %5")
                    .arg(entries[i].bootloader ? QStringLiteral("bootloader ") : QString())
                    .arg(b.id)
                    .arg(b.width)
                    .arg(b.height)
                    .arg(QString::fromUtf8(b.description.data(), static_cast<int>(b.description.size()))));
            // Drawn through the store, so a bitmap without artwork appears as its magenta crossed
            // placeholder and is logged, making gaps easy to spot.
            p.drawPixmap(x, y + 34, entries[i].bootloader ? store.bootloader_pixmap(b.id) : store.pixmap(b.id));
        }
        y += row_height[static_cast<std::size_t>(r)] + pad;
    }
    p.end();
    // QImage picks the file format from the output name's suffix. The program exits 1 when it
    // cannot write, and 2 on wrong usage.
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "contact-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", argv[1]);
    return 0;
}
