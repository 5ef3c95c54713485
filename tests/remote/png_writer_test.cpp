/*
 * Tests IncrementalPng, which keeps the last picture in pieces and, on each update, re-codes only
 * the pieces that changed. Each PNG it returns is checked twice: by a strict walk of its chunks
 * and zlib stream, and by decoding it with Qt and comparing pixels with the frame. A seeded
 * generator applies random changes at two sizes, with and without a region telling the encoder
 * where. Other tests cover size changes, how much is re-coded, and empty or non-RGB32 input.
 */
#include "remote/png_writer.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <zlib.h>

#include <functional>
#include <string>

namespace halcyr::remote {
namespace {

// Reads a big-endian 32-bit value, the byte order PNG uses for chunk lengths and checksums.
std::uint32_t be32(const unsigned char* p) { return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]; }

// What a strict decoder checks and some skip: every chunk's checksum, and
// one zlib stream in the IDAT chunks that ends where they end, with the
// right Adler-32 and one filter byte and three bytes a pixel each row.
std::string stream_fault(const QByteArray& png, QSize size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(png.constData());
    const auto n = static_cast<std::size_t>(png.size());
    if (n < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0)
        return "no PNG signature";
    std::string idat;
    // A chunk is a 4-byte length, 4-byte type, its data and a 4-byte CRC, so 12 bytes plus the
    // data. Both bounds checks run before anything in the chunk is read.
    for (std::size_t at = 8; at < n;) {
        if (at + 12 > n)
            return "a chunk runs past the end";
        const std::uint32_t length = be32(p + at);
        if (at + 12 + length > n)
            return "a chunk runs past the end";
        // The CRC covers the type and data, not the length.
        const uLong crc = crc32(0, p + at + 4, 4 + length);
        if (crc != be32(p + at + 8 + length))
            return "wrong checksum on " + std::string(reinterpret_cast<const char*>(p + at + 4), 4);
        if (std::memcmp(p + at + 4, "IDAT", 4) == 0)
            idat.append(reinterpret_cast<const char*>(p + at + 8), length);
        at += 12 + length;
    }
    // Each row is one filter byte plus three per pixel, plus one spare byte in all. At 301 by 57
    // that is 57 × (1 + 903) = 51528 bytes plus 1. Because of the spare byte, too much data shows
    // up in total_out instead of stopping inflate early.
    std::string raw(static_cast<std::size_t>(size.height()) * (1 + 3 * static_cast<std::size_t>(size.width())) + 1, '\0');
    z_stream z {};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(idat.data());
    z.avail_in = static_cast<uInt>(idat.size());
    z.next_out = reinterpret_cast<Bytef*>(raw.data());
    z.avail_out = static_cast<uInt>(raw.size());
    // A single Z_FINISH call inflates everything into raw. It gives Z_STREAM_END only if the
    // stream, including its Adler-32, ends within the data given.
    const int result = inflate(&z, Z_FINISH);
    // msg is copied before inflateEnd.
    const std::string message = z.msg ? z.msg : "";
    inflateEnd(&z);
    if (result != Z_STREAM_END)
        return "the image data does not inflate: " + message;
    // Leftover input means the IDAT data goes on past the end of the zlib stream.
    if (z.avail_in != 0)
        return "bytes after the zlib stream";
    if (z.total_out != raw.size() - 1)
        return "the image data holds " + std::to_string(z.total_out) + " bytes";
    return {};
}

// Encodes `frame` and checks that the PNG is sound and shows exactly it.
void expect_shows(IncrementalPng& encoder, const QImage& frame, const QRegion* changed, const std::string& step)
{
    // With a region the encoder may rely on it; without one it must find the changes itself.
    if (changed)
        encoder.update(frame, *changed);
    else
        encoder.update(frame);
    const QByteArray png = encoder.png();
    EXPECT_EQ(stream_fault(png, frame.size()), "") << step;
    const QImage back = QImage::fromData(png, "PNG");
    ASSERT_FALSE(back.isNull()) << step;
    // Both images are converted to RGB32 so they are compared by pixel values, whatever format the
    // decoder chose.
    EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB32) == frame.convertToFormat(QImage::Format_RGB32)) << step;
}

// Flat panels, text, a gradient and blended edges: what a screen holds.
QImage screen_like(QSize size)
{
    // RGB32 is opaque, matching the three bytes a pixel that stream_fault expects.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 30, 90));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), 0);
    gradient.setColorAt(0, Qt::darkGreen);
    gradient.setColorAt(1, Qt::yellow);
    p.fillRect(0, 0, size.width(), size.height() / 6, gradient);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
    // Text repeats every 40 rows, so many rows carry similar content.
    for (int y = size.height() / 5; y < size.height(); y += 40)
        p.drawText(10, y, QStringLiteral("MOIST 20.0%  PLENUM 190 °F"));
    p.setPen(QPen(Qt::red, 3));
    p.drawEllipse(QRect(size.width() / 3, size.height() / 3, size.width() / 4, size.height() / 3));
    return image;
}

// Changes to a picture, each with the area it may touch.
struct Change {
    const char* what;
    std::function<QRegion(QImage&, QRandomGenerator&)> apply;
};

// Each apply changes the picture in place and returns a region covering every pixel it may have
// touched. That region is what update receives when told_where is set.
const Change kChanges[] = {
    { "nothing", [](QImage&, QRandomGenerator&) { return QRegion(); } },
    { "small rectangles", [](QImage& image, QRandomGenerator& random) {
          QRegion touched;
          QPainter p(&image);
          for (int i = 0; i < 5; ++i) {
              // The origin is bounded so that a rectangle of at most 30 by 20 stays inside the
              // picture.
              const QRect r(random.bounded(image.width() - 30), random.bounded(image.height() - 20), 1 + random.bounded(30), 1 + random.bounded(20));
              p.fillRect(r, QColor::fromRgb(random.generate()));
              touched += r;
          }
          return touched;
      } },
    { "a turning fan", [](QImage& image, QRandomGenerator& random) {
          const QRect box(40, 60, 80, 80);
          QPainter p(&image);
          p.setClipRect(box); // blended edges reach half a pixel out
          p.setRenderHint(QPainter::Antialiasing);
          p.fillRect(box, Qt::darkGray);
          p.setBrush(Qt::lightGray);
          p.drawPie(box, random.bounded(360) * 16, 40 * 16);
          p.drawPie(box, random.bounded(360) * 16, 40 * 16);
          return QRegion(box);
      } },
    { "single pixels at the edges of pieces", [](QImage& image, QRandomGenerator& random) {
          QRegion touched;
          // The pictures are at least 301 wide, so the check on x keeps only columns that exist.
          for (int x : { 0, 127, 128, 129, 255, 256, image.width() - 1 }) {
              for (int y : { 0, 1, image.height() / 2, image.height() - 1 }) {
                  if (x < image.width()) {
                      // ORing in 0xff000000 makes the alpha full, so the pixel stays opaque.
                      image.setPixel(x, y, random.generate() | 0xff000000u);
                      touched += QRect(x, y, 1, 1);
                  }
              }
          }
          return touched;
      } },
    { "a row repeated below", [](QImage& image, QRandomGenerator& random) {
          // y is bounded by the height minus 8 so the seven rows copied below it stay inside the
          // picture.
          const int y = random.bounded(image.height() - 8);
          for (int k = 1; k < 8; ++k)
              std::memcpy(image.scanLine(y + k), image.constScanLine(y), static_cast<std::size_t>(image.bytesPerLine()));
          return QRegion(0, y, image.width(), 8);
      } },
    { "noise that does not pack", [](QImage& image, QRandomGenerator& random) {
          // Random opaque pixels over a box a quarter of each dimension; its compressed data stays
          // close to the raw size.
          const QRect box(image.width() / 3, image.height() / 4, image.width() / 4, image.height() / 4);
          for (int y = box.top(); y <= box.bottom(); ++y)
              for (int x = box.left(); x <= box.right(); ++x)
                  image.setPixel(x, y, random.generate() | 0xff000000u);
          return QRegion(box);
      } },
    { "a whole new picture", [](QImage& image, QRandomGenerator& random) {
          image.fill(QColor::fromRgb(random.generate()));
          QPainter p(&image);
          p.setPen(Qt::black);
          p.drawText(image.rect(), Qt::AlignCenter, QString::number(random.generate()));
          return QRegion(image.rect());
      } },
};

// The pictures are drawn with text: fonts need the application.
class IncrementalPngTest : public ::testing::Test {
protected:
    // The application is created before any painting happens.
    IncrementalPngTest() { halcyr::testing::test_app(); }
};

TEST_F(IncrementalPngTest, EveryPictureOfAChangingSequenceDecodesToItsPixels)
{
    for (const bool told_where : { false, true }) {
        for (const QSize size : { QSize(640, 480), QSize(301, 57) }) {
            // The fixed seed 17 gives the same sequence of changes on every run, so a failing step
            // can be reproduced.
            QRandomGenerator random(17);
            IncrementalPng encoder;
            QImage frame = screen_like(size);
            expect_shows(encoder, frame, nullptr, "the first picture");
            for (int step = 0; step < 60; ++step) {
                // bounded picks one of kChanges with equal chance at each step.
                const Change& change = kChanges[random.bounded(static_cast<int>(std::size(kChanges)))];
                const QRegion touched = change.apply(frame, random);
                expect_shows(encoder, frame, told_where ? &touched : nullptr,
                    std::string(change.what) + " at step " + std::to_string(step) + " of a picture " + std::to_string(size.width()) + " wide"
                        + (told_where ? ", told where" : ""));
            }
        }
    }
}

TEST_F(IncrementalPngTest, ASizeChangeStartsAfresh)
{
    IncrementalPng encoder;
    const QImage big = screen_like(QSize(640, 480));
    expect_shows(encoder, big, nullptr, "640 x 480");
    const QImage small = screen_like(QSize(320, 240));
    const QRegion nothing;
    // A size change must re-code everything even when the region says nothing changed.
    expect_shows(encoder, small, &nothing, "320 x 240, though told nothing changed");
    // coded_last equal to pieces means every piece was coded.
    EXPECT_EQ(encoder.coded_last(), encoder.pieces());
    expect_shows(encoder, big, &nothing, "640 x 480 again");
}

TEST_F(IncrementalPngTest, CodesOnlyWhatChanged)
{
    IncrementalPng encoder;
    QImage frame = screen_like(QSize(640, 480));
    const QByteArray first = encoder.encode(frame);
    EXPECT_EQ(encoder.coded_last(), encoder.pieces());

    // The same pixels again: the same PNG, nothing coded.
    const QByteArray again = encoder.encode(frame);
    // Equal data pointers mean encode handed back the previous result instead of building a new
    // array.
    EXPECT_EQ(again.constData(), first.constData());
    EXPECT_EQ(encoder.coded_last(), 0);

    // One pixel: its piece, and those below it that may copy from it.
    frame.setPixel(200, 100, qRgb(1, 2, 3));
    encoder.update(frame, QRect(200, 100, 1, 1));
    const QByteArray changed = encoder.png();
    EXPECT_GE(encoder.coded_last(), 1);
    EXPECT_LE(encoder.coded_last(), 1 + IncrementalPng::kRowsAbove);
    // The decoded pixel shows the change reached the output, not only the count of coded pieces.
    EXPECT_EQ(QImage::fromData(changed, "PNG").pixel(200, 100), qRgb(1, 2, 3));
}

TEST_F(IncrementalPngTest, OtherFormatsAreConvertedAndNothingGivesNothing)
{
    IncrementalPng encoder;
    // Before any picture, and after an empty image, png returns an empty array, not a PNG.
    EXPECT_TRUE(encoder.png().isEmpty()) << "no picture yet";
    encoder.update(QImage());
    EXPECT_TRUE(encoder.png().isEmpty());
    const QImage frame = screen_like(QSize(100, 50));
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A premultiplied ARGB copy of an opaque picture must decode to the same RGB32 pixels as the
    // original.
    EXPECT_EQ(QImage::fromData(encoder.encode(argb), "PNG").convertToFormat(QImage::Format_RGB32), frame);
}

}
}
