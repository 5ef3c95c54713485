/*
 * Parses Intel HEX text into a MemoryImage through HexLoader, the one friend allowed to write the
 * image's bytes and end. load clears the image, parses, and clears it again on failure, so the
 * image holds either a whole file or nothing. parse walks the text line by line and checks each
 * record's form and checksum. It tracks the current extended address base, places data bytes at
 * offsets from the first linear address and stops at the end record. Every byte written raises
 * m_end, which is what lets clear reset only the written part.
 */
#include "bootloader/hex_image.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace halcyr::boot {

// Resetting only up to m_end suffices because every write in parse raises m_end past the offset it
// wrote.
void MemoryImage::clear()
{
    // Nothing past the end was ever written: it is still 0xFF.
    std::fill_n(m_bytes.begin(), m_end, 0xFF);
    m_end = 0;
}

namespace {

// Upper- and lower-case letters are both accepted; anything else gives nullopt, which the record
// check reports as "not a hex digit".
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
        // Cleared before parsing so that no byte of an earlier file survives in this file's gaps.
        image.clear();
        HexResult result = parse(text, image);
        if (!result.ok)
            image.clear();
        return result;
    }

    static HexResult parse(std::span<const std::uint8_t> text, MemoryImage& image)
    {
        constexpr std::uint64_t kFirst = MemoryImage::kFirstLinearAddress;
        // kPast is 65536 + 524288 = 589824, the first address outside the image.
        constexpr std::uint64_t kPast = kFirst + MemoryImage::kSize;

        std::size_t line_number = 0;
        // Every error text is prefixed with the line where it was found, counted from 1.
        auto fail = [&line_number](const std::string& why) { return HexResult { false, "line " + std::to_string(line_number) + ": " + why }; };
        auto at_address = [](const char* what, std::uint64_t address) {
            char text[96];
            std::snprintf(text, sizeof text, "%s 0x%llX", what, static_cast<unsigned long long>(address));
            return std::string(text);
        };

        // A byte given by two records must be given the same both times.
        std::vector<bool> written(MemoryImage::kSize);
        bool segment_mode = false;
        // The base set by the latest 02 or 04 record. It stays 0 until one arrives, so data
        // records before any such record fall below the image and are refused.
        std::uint64_t base = 0;
        bool any_data = false;
        std::vector<std::uint8_t> record;
        record.reserve(260);

        std::size_t pos = 0;
        while (pos < text.size()) {
            ++line_number;
            std::size_t eol = pos;
            while (eol < text.size() && text[eol] != '\n')
                ++eol;
            std::span<const std::uint8_t> line = text.subspan(pos, eol - pos);
            pos = eol + 1;
            if (!line.empty() && line.back() == '\r')
                line = line.first(line.size() - 1);
            // An empty line passes this test too, so line[0] below is only read on a non-empty
            // line.
            if (std::all_of(line.begin(), line.end(), [](std::uint8_t c) { return c == ' ' || c == '\t'; }))
                continue;
            if (line[0] != ':')
                return fail("not a record (a record starts with ':' and nothing else is allowed on its line)");
            if (!std::all_of(line.begin() + 1, line.end(), [](std::uint8_t c) { return hex_digit(c).has_value(); }))
                return fail("not a hex digit");
            // The ':' plus an odd count of digits makes the line length even, so an even length
            // means an odd digit count.
            if (line.size() % 2 == 0)
                return fail("odd number of hex digits");
            record.clear();
            for (std::size_t i = 1; i < line.size(); i += 2)
                record.push_back(static_cast<std::uint8_t>(*hex_digit(line[i]) << 4 | *hex_digit(line[i + 1])));
            // A record is its count byte, two address bytes, a type byte, count data bytes and a
            // checksum byte: count + 5 bytes in all.
            if (record.size() < 5 || record.size() != std::size_t { record[0] } + 5)
                return fail("record length does not match its byte count");
            // All bytes, checksum included, must sum to 0 modulo 256: ":00000001FF" gives 0x01 +
            // 0xFF = 0x100, which truncates to 0.
            std::uint8_t sum = 0;
            for (std::uint8_t b : record)
                sum = static_cast<std::uint8_t>(sum + b);
            if (sum != 0)
                return fail("checksum wrong");

            std::size_t count = record[0];
            std::uint32_t address = std::uint32_t { record[1] } << 8 | record[2];
            std::uint8_t type = record[3];
            const std::uint8_t* data = record.data() + 4;
            switch (type) {
            case 0x00:
                // With linear base 0x10000, two bytes at 0xFFFF land at 0x1FFFF and 0x20000; with
                // segment 0x1000 (base 0x10000), the second byte wraps to 0x10000.
                for (std::size_t i = 0; i < count; ++i) {
                    // Segment addresses wrap inside their 64 KiB; linear ones run on.
                    std::uint64_t linear = segment_mode ? base + ((address + i) & 0xFFFF) : base + address + i;
                    if (linear < kFirst || linear >= kPast)
                        return fail(at_address("data outside the 512 KiB image (0x10000 to 0x8FFFF) at address", linear));
                    std::size_t at = static_cast<std::size_t>(linear - kFirst);
                    // A byte given again with the same value is accepted; only a different value
                    // fails.
                    if (written[at] && image.m_bytes[at] != data[i])
                        return fail(at_address("two different values for address", linear));
                    written[at] = true;
                    image.m_bytes[at] = data[i];
                    // Taking the maximum keeps m_end one past the highest offset even when records
                    // come out of address order.
                    image.m_end = std::max(image.m_end, at + 1);
                }
                any_data = any_data || count > 0;
                break;
            case 0x01:
                if (count != 0)
                    return fail("end record with data");
                if (!any_data)
                    return fail("no data before the end record");
                // Parsing returns at the end record, so lines after it are never read.
                return { true, {} };
            case 0x02:
            case 0x04:
                if (count != 2 || address != 0)
                    return fail("extended address record without two bytes and a zero address field");
                segment_mode = type == 0x02;
                // A type 02 value is shifted left by 4 and a type 04 value by 16, so an 04 record
                // with 0x0001 gives base 0x10000, the image's first address.
                base = std::uint64_t { std::uint32_t { data[0] } << 8 | data[1] } << (segment_mode ? 4 : 16);
                break;
            case 0x03:
            case 0x05:
                // Where the program starts is the node's own business.
                if (count != 4 || address != 0)
                    return fail("start address record without four bytes and a zero address field");
                break;
            default: {
                char text[48];
                std::snprintf(text, sizeof text, "unknown record type %02X", unsigned { type });
                return fail(text);
            }
            }
        }
        line_number = std::max<std::size_t>(line_number, 1);
        return fail("no end record");
    }
};

HexResult load_hex(std::span<const std::uint8_t> text, MemoryImage& image) { return HexLoader::load(text, image); }

}
