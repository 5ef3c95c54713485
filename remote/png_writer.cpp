/*
 * Builds a PNG of a screen image and keeps it coded in pieces, so that a new frame recodes only
 * what changed. Raw RGB rows, each led by a None filter byte, are split into spans, and each row's
 * span is coded alone as one deflate block that ends on a byte boundary. A piece copies only from
 * earlier bytes in the piece or from the same columns up to kRowsAbove rows above. update() stores
 * the changed pixels and marks their pieces. png() recodes the marked pieces and those below them,
 * rebuilds the affected IDAT bands and joins them with the zlib header, the last block and a
 * combined Adler-32.
 */
#include "remote/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace halcyr::remote {

namespace {

constexpr unsigned char kSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
// The zlib stream's header: deflate with a window of up to 32 KiB (the
// pieces reach back kRowsAbove rows at most), the fastest level.
constexpr unsigned char kZlibHeader[] = { 0x78, 0x01 };
// The stream's last block: final, fixed codes, nothing but the end code.
constexpr unsigned char kLastBlock[] = { 0x03, 0x00 };
constexpr std::size_t kChunkOverhead = 12; // length, type, checksum

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
// Repeats of the pixel (RGB) one, two and four to the left.
constexpr std::array<std::size_t, 3> kPixelDistances = { 3, 6, 12 };
// The most candidates any position tries: the pixel distances plus one for each row above.
constexpr std::size_t kMaxCandidates = kPixelDistances.size() + IncrementalPng::kRowsAbove;

// Reverses the low length bits, e.g. reversed(0b110, 3) is 0b011; deflate sends Huffman codes most
// significant bit first in a stream packed from the least significant bit, so codes kept reversed
// can go straight to BitWriter.
std::uint32_t reversed(std::uint32_t code, int length)
{
    std::uint32_t out = 0;
    for (int i = 0; i < length; ++i)
        out |= ((code >> i) & 1u) << (length - 1 - i);
    return out;
}

// A code with its extra bits, in the order they go out.
struct Code {
    std::uint32_t bits = 0;
    int length = 0;
};

// Deflate's fixed codes for the literals and the match lengths; Huffman
// codes go out first bit first, so they are kept reversed.
struct FixedCodes {
    std::array<Code, 256> literal;
    std::array<Code, kMaxMatch + 1> match_length; // from kMinMatch
    Code end;

    FixedCodes()
    {
        // Deflate's fixed literal/length code: symbols 0 to 143 take 8 bits counting from 0x30,
        // 144 to 255 take 9 bits from 0x190, 256 to 279 take 7 bits from 0, and the rest take 8
        // bits from 0xc0.
        auto symbol = [](int s) {
            if (s < 144)
                return Code { reversed(0x30u + static_cast<std::uint32_t>(s), 8), 8 };
            if (s < 256)
                return Code { reversed(0x190u + static_cast<std::uint32_t>(s - 144), 9), 9 };
            if (s < 280)
                return Code { reversed(static_cast<std::uint32_t>(s - 256), 7), 7 };
            return Code { reversed(0xc0u + static_cast<std::uint32_t>(s - 280), 8), 8 };
        };
        for (int s = 0; s < 256; ++s)
            literal[static_cast<std::size_t>(s)] = symbol(s);
        end = symbol(256);
        constexpr std::array<int, 29> base = { 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
            131, 163, 195, 227, 258 };
        constexpr std::array<int, 29> extra = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
        // Each length maps to the last base that is not above it, and its distance from that base
        // follows the code as extra bits. Length 20 finds base 19 at index 12, which is symbol 269
        // with 7 bits and two extra bits holding 1, so 9 bits in all.
        for (int length = kMinMatch; length <= kMaxMatch; ++length) {
            std::size_t i = base.size() - 1;
            while (base[i] > length)
                --i;
            const Code c = symbol(257 + static_cast<int>(i));
            match_length[static_cast<std::size_t>(length)]
                = { c.bits | (static_cast<std::uint32_t>(length - base[i]) << c.length), c.length + extra[i] };
        }
    }
};

const FixedCodes& fixed_codes()
{
    static const FixedCodes codes;
    return codes;
}

// A distance's fixed code (five bits) and extra bits.
Code distance_code(std::size_t distance)
{
    constexpr std::array<std::uint32_t, 30> base = { 1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025,
        1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577 };
    // Distances use the same lookup: codes 0 to 3 carry no extra bits, and a code i from 4 on
    // carries i/2 - 1. Distance 12 finds base 9 at index 6, which gives two extra bits holding 3,
    // seven bits in all.
    std::size_t i = base.size() - 1;
    while (base[i] > distance)
        --i;
    const int extra = i < 4 ? 0 : static_cast<int>(i / 2 - 1);
    return { reversed(static_cast<std::uint32_t>(i), 5) | ((static_cast<std::uint32_t>(distance) - base[i]) << 5), 5 + extra };
}

// Bits out, least significant first, as deflate packs them. At most 32
// bits a call.
class BitWriter {
public:
    explicit BitWriter(unsigned char* out)
        : m_out(out)
    {
    }

    // Fewer than 32 bits are pending after each call, so adding at most 32 more always fits the
    // 64-bit buffer; whole 32-bit words are flushed least significant byte first.
    void put(std::uint32_t bits, int length)
    {
        m_pending |= static_cast<std::uint64_t>(bits) << m_count;
        m_count += length;
        if (m_count >= 32) {
            for (int i = 0; i < 4; ++i)
                *m_out++ = static_cast<unsigned char>(m_pending >> (8 * i));
            m_pending >>= 32;
            m_count -= 32;
        }
    }
    void put(Code code) { put(code.bits, code.length); }

    // Pads with zeros to the next byte boundary.
    unsigned char* align()
    {
        // Each remaining partial byte is written whole; the padding is the unused high bits of the
        // buffer, which are zero.
        while (m_count > 0) {
            *m_out++ = static_cast<unsigned char>(m_pending);
            m_pending >>= 8;
            m_count = std::max(0, m_count - 8);
        }
        m_pending = 0;
        return m_out;
    }

private:
    unsigned char* m_out;
    std::uint64_t m_pending = 0;
    int m_count = 0;
};

// memcpy allows an unaligned read in native byte order.
std::uint64_t load64(const unsigned char* p)
{
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return v;
}

// The top bit of each byte of `v` that is zero, and no other bit.
std::uint64_t zero_bytes(std::uint64_t v)
{
    constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fu;
    // In each byte, adding 0x7f to the low seven bits sets the top bit unless they are all zero,
    // and it can never carry into the next byte. OR-ing in v covers a set top bit, so after the
    // complement only the bytes that were zero keep their top bit.
    return ~(((v & low7) + low7) | v | low7);
}

// How many bytes from `p` repeat those from `q`, up to `limit`.
std::size_t match_length(const unsigned char* p, const unsigned char* q, std::size_t limit)
{
    std::size_t n = 0;
    while (n + 8 <= limit) {
        const std::uint64_t a = load64(p + n);
        const std::uint64_t b = load64(q + n);
        if (a != b) {
            // The lowest differing bit, counted from the first byte in memory, divided by eight
            // gives the number of leading bytes that matched.
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(a ^ b) : std::countl_zero(a ^ b);
            return n + static_cast<std::size_t>(bit / 8);
        }
        n += 8;
    }
    // The remaining tail, shorter than eight bytes, is compared one byte at a time.
    while (n < limit && p[n] == q[n])
        ++n;
    return n;
}

// Writes v as a big-endian 32-bit field, as PNG stores its lengths, sizes and checksums.
void put_u32(unsigned char* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A whole chunk: length, type, data and the checksum of type and data.
std::vector<unsigned char> chunk(const char* type, const unsigned char* data, std::size_t length)
{
    std::vector<unsigned char> out(kChunkOverhead + length);
    put_u32(out.data(), static_cast<std::uint32_t>(length));
    std::memcpy(out.data() + 4, type, 4);
    if (length > 0)
        std::memcpy(out.data() + 8, data, length);
    // The CRC covers the type and the data but not the length field.
    put_u32(out.data() + 8 + length, static_cast<std::uint32_t>(crc32(0, out.data() + 4, static_cast<uInt>(4 + length))));
    return out;
}

}

IncrementalPng::IncrementalPng()
    : IncrementalPng(Options {})
{
}

IncrementalPng::IncrementalPng(Options options)
    : m_options(options)
{
    // A stored piece holds at most 65535 bytes.
    m_options.span_width = std::clamp(m_options.span_width, 8, 16384);
    // At least one row a band, so the band arithmetic never divides by zero.
    m_options.band_rows = std::max(1, m_options.band_rows);
}

void IncrementalPng::start(QSize size)
{
    m_width = size.width();
    m_height = size.height();
    // The span count rounds up: a width of 100 with spans of 64 gives two spans, the second 36
    // pixels wide.
    m_spans = (m_width + m_options.span_width - 1) / m_options.span_width;
    // Each row starts with its filter byte, followed by three bytes for each pixel.
    m_stride = 1 + 3 * static_cast<std::size_t>(m_width);
    m_raw.assign(m_stride * static_cast<std::size_t>(m_height), 0); // filter bytes: None
    m_pieces.assign(static_cast<std::size_t>(m_spans) * static_cast<std::size_t>(m_height), Piece {});
    m_bands.assign(static_cast<std::size_t>((m_height + m_options.band_rows - 1) / m_options.band_rows), Band {});
    m_distances.clear();
    // The candidate distances come in a fixed order: the pixel ones, then one for each row above
    // at multiples of the stride. Their codes are worked out once here for code_piece.
    for (std::size_t d : kPixelDistances)
        m_distances.push_back(d);
    for (int k = 1; k <= kRowsAbove; ++k)
        m_distances.push_back(static_cast<std::size_t>(k) * m_stride);
    m_distance_bits.clear();
    m_distance_lengths.clear();
    for (std::size_t d : m_distances) {
        const Code code = distance_code(d);
        m_distance_bits.push_back(code.bits);
        m_distance_lengths.push_back(code.length);
    }
    m_converted.resize(3 * static_cast<std::size_t>(m_options.span_width));
    m_png.clear();
    m_png_stale = true;
}

int IncrementalPng::span_begin(int span) const
{
    // Span 0 starts at byte 0, so its piece carries the row's filter byte, and the span after the
    // last ends at the row's end. With span_width 64, span 1 starts at 1 + 192 = 193.
    if (span <= 0)
        return 0;
    if (span >= m_spans)
        return static_cast<int>(m_stride);
    return 1 + 3 * span * m_options.span_width;
}

void IncrementalPng::update(const QImage& input, const QRegion& changed)
{
    if (input.isNull())
        return;
    // Pixels are read as 32-bit RGB, so any other format is converted first.
    const QImage image = input.format() == QImage::Format_RGB32 ? input : input.convertToFormat(QImage::Format_RGB32);
    const bool resized = image.width() != m_width || image.height() != m_height;
    if (resized)
        start(image.size());
    // After a size change the whole picture is compared; otherwise only the part of the changed
    // region that lies inside the image.
    const QRegion area = resized ? QRegion(image.rect()) : changed.intersected(image.rect());
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            unsigned char* row = m_raw.data() + static_cast<std::size_t>(y) * m_stride + 1;
            for (int x = r.left(); x <= r.right();) {
                // Each stretch stops at the end of its span, so one comparison decides the mark of
                // one piece.
                const int span = x / m_options.span_width;
                const int end = std::min(r.right() + 1, (span + 1) * m_options.span_width);
                // Converted aside, then compared and copied whole: no branch a pixel.
                unsigned char* rgb = m_converted.data();
                for (int k = x; k < end; ++k) {
                    const QRgb p = pixels[k];
                    *rgb++ = static_cast<unsigned char>(qRed(p));
                    *rgb++ = static_cast<unsigned char>(qGreen(p));
                    *rgb++ = static_cast<unsigned char>(qBlue(p));
                }
                const auto bytes = static_cast<std::size_t>(rgb - m_converted.data());
                unsigned char* to = row + 3 * static_cast<std::size_t>(x);
                x = end;
                // A piece is marked only when its bytes differ, so an area repainted with the same
                // pixels is not coded again.
                if (std::memcmp(to, m_converted.data(), bytes) != 0) {
                    std::memcpy(to, m_converted.data(), bytes);
                    m_pieces[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_spans) + static_cast<std::size_t>(span)].changed = true;
                    m_png_stale = true;
                }
            }
        }
    }
}

void IncrementalPng::code_piece(int y, int span)
{
    const FixedCodes& codes = fixed_codes();
    const unsigned char* row = m_raw.data() + static_cast<std::size_t>(y) * m_stride;
    const auto begin = static_cast<std::size_t>(span_begin(span));
    const auto end = static_cast<std::size_t>(span_begin(span + 1));
    const std::size_t length = end - begin;
    Piece& piece = m_pieces[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_spans) + static_cast<std::size_t>(span)];
    // The Adler-32 of the piece's raw bytes is kept for build_band; a piece recoded only because a
    // row above changed keeps its checksum, since its own bytes did not change.
    if (piece.changed)
        piece.adler = static_cast<std::uint32_t>(adler32(1, row + begin, static_cast<uInt>(length)));

    // Copies from the pixels to the left within the piece, and from the
    // same columns of the rows above: the piece never depends on the rest
    // of the picture.
    const std::size_t candidates = kPixelDistances.size() + static_cast<std::size_t>(std::min(y, kRowsAbove));
    // The row candidates are the first min(y, kRowsAbove) after the pixel ones, so row 1 may copy
    // only from row 0, and row 0 from no row.
    const std::size_t* distances = m_distances.data();

    // Nine bits a literal at worst, the block's head and end, and the
    // empty stored block that ends it.
    m_coded.resize(length + length / 8 + 16);
    BitWriter out(m_coded.data());
    out.put(0b010, 3); // not the last block; fixed codes
    for (std::size_t i = begin; i < end;) {
        const std::size_t room = std::min<std::size_t>(kMaxMatch, end - i);
        std::size_t best = 0;
        std::size_t best_candidate = 0;
        constexpr bool little = std::endian::native == std::endian::little;
        // The word-wide path needs eight bytes left in the piece and little-endian byte positions;
        // otherwise each candidate is measured from this position directly.
        if (little && i + 8 <= end) {
            // Eight bytes at a time: where in the next six bytes each
            // candidate repeats at least three. Up to there, literals.
            const std::uint64_t here = load64(row + i);
            std::array<std::uint64_t, kMaxCandidates> starts {};
            std::uint64_t any = 0;
            for (std::size_t c = 0; c < candidates; ++c) {
                // A pixel distance that would reach back past the piece's first byte is skipped,
                // which keeps the piece independent of the span to its left.
                if (c < kPixelDistances.size() && i - begin < distances[c])
                    continue;
                const std::uint64_t same = zero_bytes(here ^ load64(row + i - distances[c]));
                // A bit survives at byte k only when bytes k, k+1 and k+2 all match; the mask
                // keeps k from 0 to 5, so those three bytes lie inside the eight that were loaded.
                starts[c] = same & (same >> 8) & (same >> 16) & 0x0000808080808080u;
                any |= starts[c];
            }
            // The lowest start over all candidates sets how many literals go first; with none, the
            // six bytes where no three-byte match can start all go out as literals.
            const std::size_t literals = any == 0 ? 6 : static_cast<std::size_t>(std::countr_zero(any) / 8);
            for (std::size_t k = 0; k < literals; ++k)
                out.put(codes.literal[row[i + k]]);
            i += literals;
            if (any == 0)
                continue;
            // Only candidates with a start at that same offset are measured, and the three bytes
            // already known to match are skipped in the comparison.
            const std::uint64_t bit = std::uint64_t(0x80) << (8 * literals);
            const std::size_t left = std::min<std::size_t>(kMaxMatch, end - i);
            for (std::size_t c = 0; c < candidates && best < left; ++c) {
                if (!(starts[c] & bit))
                    continue;
                // left is at least 3 here, because at most five literals were sent from a window
                // of at least eight bytes.
                const std::size_t n = 3 + match_length(row + i + 3, row + i + 3 - distances[c], left - 3);
                if (n > best) {
                    best = n;
                    best_candidate = c;
                }
            }
        } else {
            for (std::size_t c = 0; c < candidates && best < room; ++c) {
                if (c < kPixelDistances.size() && i - begin < distances[c])
                    continue;
                const std::size_t n = match_length(row + i, row + i - distances[c], room);
                if (n > best) {
                    best = n;
                    best_candidate = c;
                }
            }
        }
        // A repeat shorter than three bytes is not worth a match, so one literal goes out and the
        // position moves on by one.
        if (best >= static_cast<std::size_t>(kMinMatch)) {
            out.put(codes.match_length[best]);
            out.put(m_distance_bits[best_candidate], m_distance_lengths[best_candidate]);
            i += best;
        } else {
            out.put(codes.literal[row[i]]);
            ++i;
        }
    }
    out.put(codes.end);
    out.put(0b000, 3); // an empty stored block: not the last, stored
    unsigned char* tail = out.align();
    // The empty stored block after the end code is padded to a byte, then given a zero length and
    // its complement, so every piece ends on a byte boundary and pieces can be joined as plain
    // bytes.
    const unsigned char marker[] = { 0x00, 0x00, 0xff, 0xff };
    std::memcpy(tail, marker, sizeof marker);
    const std::size_t coded = static_cast<std::size_t>(tail - m_coded.data()) + sizeof marker;
    // The stored form costs five bytes more than the raw pixels, so the coded form is kept
    // whenever it is no larger than that.
    if (coded <= length + 5) {
        piece.bytes.assign(m_coded.data(), m_coded.data() + coded);
    } else {
        // Pixels that do not pack (a photograph, noise) go as they are.
        piece.bytes.resize(length + 5);
        unsigned char* stored = piece.bytes.data();
        stored[0] = 0x00; // not the last block, stored, padded to the byte
        // LEN and then its ones' complement NLEN, both little-endian; the clamp on span_width
        // keeps the length within 16 bits.
        stored[1] = static_cast<unsigned char>(length);
        stored[2] = static_cast<unsigned char>(length >> 8);
        stored[3] = static_cast<unsigned char>(~length);
        stored[4] = static_cast<unsigned char>(~length >> 8);
        std::memcpy(stored + 5, row + begin, length);
    }
    piece.changed = false;
}

void IncrementalPng::build_band(int b)
{
    Band& band = m_bands[static_cast<std::size_t>(b)];
    // Pieces lie in row-major order, so a band's pieces form one contiguous run; the last band may
    // hold fewer rows.
    const std::size_t first = static_cast<std::size_t>(b) * static_cast<std::size_t>(m_options.band_rows) * static_cast<std::size_t>(m_spans);
    const std::size_t last = std::min(m_pieces.size(), first + static_cast<std::size_t>(m_options.band_rows) * static_cast<std::size_t>(m_spans));
    // Only the first band's chunk carries the zlib header before its pieces.
    std::size_t length = b == 0 ? sizeof kZlibHeader : 0;
    for (std::size_t i = first; i < last; ++i)
        length += m_pieces[i].bytes.size();
    band.chunk.resize(kChunkOverhead + length);
    unsigned char* out = band.chunk.data();
    put_u32(out, static_cast<std::uint32_t>(length));
    std::memcpy(out + 4, "IDAT", 4);
    unsigned char* data = out + 8;
    if (b == 0) {
        std::memcpy(data, kZlibHeader, sizeof kZlibHeader);
        data += sizeof kZlibHeader;
    }
    uLong adler = 1;
    band.raw_length = 0;
    for (std::size_t i = first; i < last; ++i) {
        const Piece& piece = m_pieces[i];
        std::memcpy(data, piece.bytes.data(), piece.bytes.size());
        data += piece.bytes.size();
        const int span = static_cast<int>(i % static_cast<std::size_t>(m_spans));
        const auto raw_length = static_cast<std::uint32_t>(span_begin(span + 1) - span_begin(span));
        // The band's Adler-32 is combined from its pieces' checksums and raw lengths rather than
        // computed again over the raw rows.
        adler = adler32_combine(adler, piece.adler, raw_length);
        band.raw_length += raw_length;
    }
    band.adler = static_cast<std::uint32_t>(adler);
    // The chunk's CRC is computed again over its type and data whenever the band is rebuilt.
    put_u32(data, static_cast<std::uint32_t>(crc32(0, out + 4, static_cast<uInt>(4 + length))));
    band.stale = false;
}

QByteArray IncrementalPng::png()
{
    // m_coded_last counts the pieces this call codes; a cached or empty answer leaves it at 0.
    m_coded_last = 0;
    // Before any image, or for an empty one, no PNG is made.
    if (m_width == 0 || m_height == 0)
        return {};
    if (!m_png_stale)
        return m_png;

    // A piece is coded anew when its pixels or those of the rows above it
    // that it may copy from changed: rows since the last change, by span.
    std::vector<int> since_change(static_cast<std::size_t>(m_spans), kRowsAbove + 1);
    for (int y = 0; y < m_height; ++y) {
        for (int span = 0; span < m_spans; ++span) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_spans) + static_cast<std::size_t>(span);
            int& since = since_change[static_cast<std::size_t>(span)];
            since = m_pieces[i].changed ? 0 : std::min(since + 1, kRowsAbove + 1);
            if (since <= kRowsAbove) {
                code_piece(y, span);
                m_bands[static_cast<std::size_t>(y / m_options.band_rows)].stale = true;
                ++m_coded_last;
            }
        }
    }

    // The fixed parts are the signature, IHDR with its 13 data bytes, the closing IDAT with the
    // last block and the 4-byte Adler-32, and the empty IEND.
    std::size_t size = sizeof kSignature + kChunkOverhead + 13 + kChunkOverhead + sizeof kLastBlock + 4 + kChunkOverhead;
    uLong adler = 1;
    for (std::size_t b = 0; b < m_bands.size(); ++b) {
        if (m_bands[b].stale)
            build_band(static_cast<int>(b));
        size += m_bands[b].chunk.size();
        // Combining the band checksums in order gives the zlib Adler-32 over every raw byte of the
        // picture.
        adler = adler32_combine(adler, m_bands[b].adler, m_bands[b].raw_length);
    }

    unsigned char header[13] = {};
    put_u32(header, static_cast<std::uint32_t>(m_width));
    put_u32(header + 4, static_cast<std::uint32_t>(m_height));
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB; compression, filter method and interlace stay 0
    unsigned char last[sizeof kLastBlock + 4];
    std::memcpy(last, kLastBlock, sizeof kLastBlock);
    put_u32(last + sizeof kLastBlock, static_cast<std::uint32_t>(adler));

    // The buffer is filled to exactly the size summed above.
    QByteArray png(static_cast<qsizetype>(size), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(png.data());
    auto append = [&out](const unsigned char* data, std::size_t length) {
        std::memcpy(out, data, length);
        out += length;
    };
    append(kSignature, sizeof kSignature);
    const std::vector<unsigned char> ihdr = chunk("IHDR", header, sizeof header);
    append(ihdr.data(), ihdr.size());
    for (const Band& band : m_bands)
        append(band.chunk.data(), band.chunk.size());
    const std::vector<unsigned char> tail = chunk("IDAT", last, sizeof last);
    append(tail.data(), tail.size());
    const std::vector<unsigned char> end = chunk("IEND", nullptr, 0);
    append(end.data(), end.size());
    // The result is reused until update() changes a piece or start() runs again.
    m_png = png;
    m_png_stale = false;
    return png;
}

}
