#pragma once

#include <QByteArray>
#include <QImage>
#include <QRegion>

#include <cstdint>
#include <vector>

namespace halcyr::remote {

// PNGs of a picture that changes a little at a time, such as the panel's
// screen: only the parts that changed since the last picture are
// compressed again, so a clock ticking or a fan turning costs a small part
// of a whole picture.
//
// The image data, one zlib stream, is made of pieces, each a span of one
// row (the first span of a row carries its filter byte) coded on its own as
// a deflate block with the fixed codes, ended on a byte boundary by an
// empty stored block, so that pieces can be laid side by side. A piece
// copies only from itself and from the same columns of the few rows above
// it; it is coded anew when its pixels or those rows' pixels changed, and
// otherwise keeps its bytes and checksum. Pieces of a band of rows go into
// one IDAT chunk, whose checksum is kept while none of them change.
//
// Speed over size: about half as many bytes again as zlib's fastest level
// on the whole picture, in about half its time for a picture that is all
// new and a tenth or less for a small change. Not thread-safe: one user at
// a time.
class IncrementalPng final {
public:
    struct Options {
        int span_width = 128; // pixels in each piece of a row
        int band_rows = 16;   // rows in each IDAT chunk
    };
    // Rows above a piece that it may copy from.
    static constexpr int kRowsAbove = 4;

    IncrementalPng();
    explicit IncrementalPng(Options options);

    // Takes in the picture (any format; what is not RGB32 is converted).
    // Outside `changed` it must equal the last picture taken in; all of it
    // counts as changed after a size change. Costs a comparison of the
    // changed area: call it while the picture cannot change under it.
    void update(const QImage& image, const QRegion& changed);
    void update(const QImage& image) { update(image, image.rect()); }

    // The last picture taken in as PNG; empty before the first.
    QByteArray png();

    // update() and png() in one.
    QByteArray encode(const QImage& image)
    {
        update(image);
        return png();
    }

    // Pieces in a picture, and how many the last png() coded anew.
    int pieces() const { return static_cast<int>(m_pieces.size()); }
    int coded_last() const { return m_coded_last; }

private:
    struct Piece {
        std::vector<unsigned char> bytes; // coded, ending on a byte boundary
        std::uint32_t adler = 1;          // of the piece's bytes in the image data
        bool changed = true;              // its pixels changed since it was coded
    };
    struct Band {
        std::vector<unsigned char> chunk; // the whole IDAT chunk: length, type, data, checksum
        std::uint32_t adler = 1;
        std::uint32_t raw_length = 0;
        bool stale = true;
    };

    void start(QSize size);
    int span_begin(int span) const; // first byte of the span in its row
    void code_piece(int y, int span);
    void build_band(int band);

    Options m_options;
    int m_width = 0;
    int m_height = 0;
    int m_spans = 0;
    std::size_t m_stride = 0;         // bytes in a row of image data: the filter byte and RGB
    std::vector<unsigned char> m_raw; // the image data as PNG rows, filter None
    std::vector<Piece> m_pieces;      // row by row, span by span
    std::vector<Band> m_bands;
    std::vector<std::size_t> m_distances; // a piece may copy from: pixels to the left, then rows above
    std::vector<std::uint32_t> m_distance_bits; // their codes with extra bits, and the length of those
    std::vector<int> m_distance_lengths;
    std::vector<unsigned char> m_coded;     // scratch: one piece as it is coded
    std::vector<unsigned char> m_converted; // scratch: pixels of one span as RGB
    QByteArray m_png;                     // the last png(), handed out again while nothing changes
    bool m_png_stale = true;
    int m_coded_last = 0;
};

}
