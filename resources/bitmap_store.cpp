#include "resources/bitmap_store.h"

#include "resources/bitmap_pixels.h"
#include "resources/bitmap_table.h"

#include <QImage>
#include <QPainter>

namespace halcyr::resources {

namespace {

QPixmap placeholder(int width, int height)
{
    QPixmap p(width, height);
    p.fill(QColor(255, 0, 255));
    QPainter painter(&p);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(0, 0, width - 1, height - 1);
    painter.drawLine(0, 0, width - 1, height - 1);
    painter.drawLine(0, height - 1, width - 1, 0);
    return p;
}

const PixelsEntry* find_pixels(std::span<const PixelsEntry> index, int id)
{
    for (const PixelsEntry& e : index)
        if (e.id == id && e.offset >= 0)
            return &e;
    return nullptr;
}

// The compiled-in image of a bitmap, or its placeholder. The pixmap holds a
// copy of the bitmap's pixels, and the pages read for it are let go: kept
// mapped, every bitmap drawn would keep its neighbours in the file resident
// too, several times the bytes of the copies.
QPixmap load(std::span<const PixelsEntry> index, const BitmapInfo* info, const char* table, int id)
{
    const int w = info ? info->width : 16;
    const int h = info ? info->height : 16;
    const PixelsEntry* pixels = info ? find_pixels(index, id) : nullptr;
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    if (!pixels || static_cast<std::size_t>(pixels->offset) + bytes > bitmap_pixels_size()) {
        qWarning("%s %d: %s", table, id, info ? "no artwork" : "unknown id");
        return placeholder(w, h);
    }
    QImage image = QImage(bitmap_pixels() + pixels->offset, w, h, w * 4, QImage::Format_ARGB32_Premultiplied).copy();
    release_bitmap_pixel_pages();
    // No look for opaque images: that would convert, and copy, them again.
    return QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection);
}

}

BitmapStore& BitmapStore::instance()
{
    static BitmapStore store;
    return store;
}

bool BitmapStore::has_artwork(int id) const { return find_pixels(panel_pixels_index(), id) != nullptr; }

const QPixmap& BitmapStore::pixmap(int id)
{
    auto it = m_cache.find(id);
    if (it != m_cache.end())
        return *it;
    return *m_cache.insert(id, load(panel_pixels_index(), find_bitmap(id), "bitmap", id));
}

bool BitmapStore::has_bootloader_artwork(int id) const { return find_pixels(bootloader_pixels_index(), id) != nullptr; }

const QPixmap& BitmapStore::bootloader_pixmap(int id)
{
    auto it = m_bootloader_cache.find(id);
    if (it != m_bootloader_cache.end())
        return *it;
    return *m_bootloader_cache.insert(id, load(bootloader_pixels_index(), find_bootloader_bitmap(id), "bootloader bitmap", id));
}

}
