#include "resources/bitmap_store.h"

#include "resources/bitmap_table.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtGlobal>

static void init_bitmap_resources() { Q_INIT_RESOURCE(bitmaps); }

namespace halcyr::resources {

namespace {

QString svg_path(int id) { return QStringLiteral(":/bitmaps/%1.svg").arg(id); }
QString bootloader_svg_path(int id) { return QStringLiteral(":/bitmaps/bootloader/%1.svg").arg(id); }

QPixmap render(const QString& path, const BitmapInfo* info, const char* table, int id);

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

}

void init_resources() { init_bitmap_resources(); }

BitmapStore& BitmapStore::instance()
{
    static BitmapStore store;
    return store;
}

bool BitmapStore::has_artwork(int id) const { return QFile::exists(svg_path(id)); }

const QPixmap& BitmapStore::pixmap(int id)
{
    auto it = m_cache.find(id);
    if (it != m_cache.end())
        return *it;
    const BitmapInfo* info = find_bitmap(id);
    int w = info ? info->width : 16;
    int h = info ? info->height : 16;
    QPixmap p;
    QSvgRenderer svg(svg_path(id));
    if (info && svg.isValid()) {
        p = QPixmap(w, h);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, w, h));
    } else {
        qWarning("bitmap %d: %s", id, info ? "no artwork" : "unknown id");
        p = placeholder(w, h);
    }
    return *m_cache.insert(id, p);
}

bool BitmapStore::has_bootloader_artwork(int id) const { return QFile::exists(bootloader_svg_path(id)); }

const QPixmap& BitmapStore::bootloader_pixmap(int id)
{
    auto it = m_bootloader_cache.find(id);
    if (it != m_bootloader_cache.end())
        return *it;
    return *m_bootloader_cache.insert(id, render(bootloader_svg_path(id), find_bootloader_bitmap(id), "bootloader bitmap", id));
}

namespace {

QPixmap render(const QString& path, const BitmapInfo* info, const char* table, int id)
{
    int w = info ? info->width : 16;
    int h = info ? info->height : 16;
    QSvgRenderer svg(path);
    if (!info || !svg.isValid()) {
        qWarning("%s %d: %s", table, id, info ? "no artwork" : "unknown id");
        return placeholder(w, h);
    }
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, w, h));
    return p;
}

}

}
