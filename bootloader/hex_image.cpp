#include "bootloader/hex_image.h"

#include <algorithm>
#include <optional>

namespace halcyr::boot {

void MemoryImage::clear()
{
    // Nothing past the end was ever written: it is still 0xFF.
    std::fill_n(m_bytes.begin(), m_end, 0xFF);
    m_end = 0;
}

namespace {

std::optional<std::uint8_t> hex_digit(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

}

struct HexLoader {
    static HexResult load(std::span<const std::uint8_t> text, MemoryImage& image)
    {
        image.clear();
        HexResult result = parse(text, image);
        if (!result.ok)
            image.clear();
        return result;
    }

    static HexResult parse(std::span<const std::uint8_t> text, MemoryImage& image)
    {
        auto fail = [](std::size_t line, const std::string& why) {
            return HexResult { false, "line " + std::to_string(line) + ": " + why };
        };
        std::int64_t base = 0;
        std::size_t line = 1;
        std::size_t pos = 0;
        std::vector<std::uint8_t> record;
        while (pos < text.size()) {
            std::uint8_t c = text[pos];
            if (c == '\n')
                ++line;
            if (c != ':') {
                // Line ends and anything between records are passed over.
                ++pos;
                continue;
            }
            ++pos;
            // The record's bytes, up to the end of its line.
            record.clear();
            while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') {
                if (pos + 1 >= text.size())
                    return fail(line, "odd number of hex digits");
                auto hi = hex_digit(text[pos]);
                auto lo = hex_digit(text[pos + 1]);
                if (!hi || !lo)
                    return fail(line, "not a hex digit");
                record.push_back(static_cast<std::uint8_t>(*hi << 4 | *lo));
                pos += 2;
            }
            if (record.size() < 5 || record.size() != std::size_t { record[0] } + 5)
                return fail(line, "record length does not match its byte count");
            std::uint8_t sum = 0;
            for (std::uint8_t b : record)
                sum = static_cast<std::uint8_t>(sum + b);
            if (sum != 0)
                return fail(line, "checksum wrong");

            std::size_t count = record[0];
            std::uint32_t address = std::uint32_t { record[1] } << 8 | record[2];
            std::uint8_t type = record[3];
            const std::uint8_t* data = record.data() + 4;
            switch (type) {
            case 0x00: {
                std::int64_t first = base + address;
                std::int64_t past = first + static_cast<std::int64_t>(count);
                if (first < 0 || past > static_cast<std::int64_t>(MemoryImage::kSize))
                    return fail(line, "data outside the 512 KiB image");
                std::copy_n(data, count, image.m_bytes.begin() + first);
                image.m_end = std::max(image.m_end, static_cast<std::size_t>(past));
                break;
            }
            case 0x01:
                return { true, {} };
            case 0x04: {
                if (count != 2)
                    return fail(line, "extended address record without two bytes");
                std::uint32_t upper = std::uint32_t { data[0] } << 8 | data[1];
                // Linear addresses 65536 to 589823 make the image; others,
                // a base of 0 among them, can only land outside it.
                if (upper < 1 || upper > 8)
                    return fail(line, "extended address outside the 512 KiB image");
                base = (static_cast<std::int64_t>(upper) - 1) * 65536;
                break;
            }
            default:
                // Segment and start address records say nothing about the image.
                break;
            }
        }
        return { false, "no end record" };
    }
};

HexResult load_hex(std::span<const std::uint8_t> text, MemoryImage& image) { return HexLoader::load(text, image); }

}
