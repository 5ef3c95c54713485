#pragma once

#include <QHash>
#include <QPixmap>

namespace halcyr::resources {

// Each bitmap resource as a pixmap, made once from the pixels rendered from
// its SVG at build time (resources/render_bitmaps). A bitmap without
// artwork is drawn as a marked placeholder of the right size and logged
// once, never a crash.
class BitmapStore {
public:
    static BitmapStore& instance();

    const QPixmap& pixmap(int id);
    bool has_artwork(int id) const;
    // The bootloader's own bitmaps, by its ids.
    const QPixmap& bootloader_pixmap(int id);
    bool has_bootloader_artwork(int id) const;

private:
    QHash<int, QPixmap> m_cache;
    QHash<int, QPixmap> m_bootloader_cache;
};

}
