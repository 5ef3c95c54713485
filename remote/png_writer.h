#pragma once

#include <QByteArray>
#include <QImage>

namespace halcyr::remote {

// A screen picture as PNG, made for speed rather than size: no row filters
// and zlib's fastest level, which the panel's flat colours still pack to
// well under a tenth of the raw pixels. About half the time of QImageWriter,
// which tries every filter on every row. An empty array when it fails.
QByteArray fast_png(const QImage& image);

}
