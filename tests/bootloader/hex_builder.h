/*
 * Builds Intel HEX text for tests. hex_record makes one checksummed record line, extended and
 * segment wrap the two address record types around it, and hex_file_of_size lays out a patterned
 * image of a chosen size.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace halcyr::boot::testing {

// One Intel HEX record line with a correct checksum.
inline std::string hex_record(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> bytes { static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
        static_cast<std::uint8_t>(address & 0xFF), type };
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : bytes)
        sum = static_cast<std::uint8_t>(sum + b);
    // The checksum is the two's complement of the byte sum, so all record bytes, checksum
    // included, add to zero mod 256.
    bytes.push_back(static_cast<std::uint8_t>(-sum));
    std::string line = ":";
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
    }
    return line + "\r\n";
}

inline std::string extended(std::uint16_t upper) { return hex_record(4, 0, { static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper) }); }
inline std::string segment(std::uint16_t paragraph) { return hex_record(2, 0, { static_cast<std::uint8_t>(paragraph >> 8), static_cast<std::uint8_t>(paragraph) }); }
inline std::string end_record() { return ":00000001FF\r\n"; }

// A HEX file whose image is `size` bytes from image offset 0 (linear
// address 65536), `record_size` bytes a record, bytes a simple pattern.
inline std::string hex_file_of_size(std::size_t size, std::uint8_t seed = 0, std::size_t record_size = 16)
{
    std::string text;
    for (std::size_t at = 0; at < size; at += record_size) {
        // Page k of the image gets upper address 1+k, so offset 0 lies at linear 0x10000. This
        // relies on record_size dividing 65536, as 1, 16 and 128 do, so that a record starts at
        // each page boundary.
        if (at % 65536 == 0)
            text += extended(static_cast<std::uint16_t>(1 + at / 65536));
        std::vector<std::uint8_t> data;
        for (std::size_t i = at; i < std::min(size, at + record_size); ++i)
            data.push_back(static_cast<std::uint8_t>(i * 7 + seed));
        text += hex_record(0, static_cast<std::uint16_t>(at & 0xFFFF), data);
    }
    return text + end_record();
}

}
