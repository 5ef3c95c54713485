#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halcyr::boot {

// The flat image of one node's program: linear addresses 65536 to 589823
// land at offsets 0 to 524287. Data blocks are cut from it.
class MemoryImage {
public:
    static constexpr std::size_t kSize = 524288;
    static constexpr std::uint32_t kFirstLinearAddress = 65536;

    MemoryImage() : m_bytes(kSize, 0xFF) { }

    // Back to all 0xFF with nothing written.
    void clear();
    std::span<const std::uint8_t> bytes() const { return m_bytes; }
    // One past the highest offset written; 0 for an empty image.
    std::size_t end() const { return m_end; }
    // The written part, gaps as 0xFF.
    std::span<const std::uint8_t> content() const { return { m_bytes.data(), m_end }; }

private:
    friend struct HexLoader;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_end = 0;
};

// The longest HEX text a full image can come in: every byte in a record of
// its own is 15 characters with its CR LF, and a little more for the
// address, start and end records. A longer file cannot be a whole image
// written out in any record size, and is refused before it is read.
constexpr std::size_t kMaxHexText = 15 * MemoryImage::kSize + 4096;

struct HexResult {
    bool ok = false;
    std::string error; // what is wrong, ready for the upload log
};

// Reads an Intel HEX file's text into the image, which is cleared first.
// Data, extended linear (04) and extended segment (02) address records
// place bytes; start address records (03, 05) are passed over; blank lines
// are skipped. A file is taken whole or not at all, and only when every
// byte has exactly one place in the image: a malformed record, a bad
// checksum, an unknown record type, data outside the image or given twice
// with different values, a file without data or without an end record is
// refused with its line and the reason, and the image is left cleared, so
// nothing of a bad file, nor of an earlier one, can reach a node.
HexResult load_hex(std::span<const std::uint8_t> text, MemoryImage& image);

}
