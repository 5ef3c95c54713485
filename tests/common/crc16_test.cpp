/*
 * Tests the link's frame checksum: crc16 over a byte span, crc_low and crc_high to split the
 * 16-bit result, append_crc16 to write it after a frame body, and crc16_matches to check a frame
 * that ends in its checksum. The expected bytes are fixed values for a digit string and two link
 * frames.
 */
#include "common/crc16.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace halcyr {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return { s.begin(), s.end() }; }

TEST(Crc16, CheckValueGoesOutLowByteFirst)
{
    auto digits = bytes_of("123456789");
    std::uint16_t crc = crc16(digits);
    // The check value is 0x4B37, and the low byte goes out first.
    EXPECT_EQ(crc_low(crc), 0x37);
    EXPECT_EQ(crc_high(crc), 0x4B);
}

TEST(Crc16, KnownFramesOfTheLink)
{
    struct Case {
        std::vector<std::uint8_t> body;
        std::uint8_t low, high;
    };
    const Case cases[] = {
        { { 0x07, 0x00, 0x00, 0x00, 0x00 }, 0x91, 0xC0 }, // idle frame
        { { 0x06, 0x00 }, 0x02, 0x10 },                   // reconnect frame
        { {}, 0xFF, 0xFF },                               // nothing hashed: the initial value
    };
    for (const Case& c : cases) {
        std::uint16_t crc = crc16(c.body);
        EXPECT_EQ(crc_low(crc), c.low);
        EXPECT_EQ(crc_high(crc), c.high);
    }
}

TEST(Crc16, AppendThenMatch)
{
    std::array<std::uint8_t, 7> frame { 0x07, 0x00, 0x00, 0x00, 0x00, 0, 0 };
    // Hashes bytes 0 to 4 and writes the checksum into bytes 5 and 6, low byte first, the same as
    // the idle frame above.
    append_crc16(frame, 5);
    EXPECT_EQ(frame[5], 0x91);
    EXPECT_EQ(frame[6], 0xC0);
    EXPECT_TRUE(crc16_matches(frame));
    // Any single bit flipped anywhere must be caught.
    for (std::size_t i = 0; i < frame.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            auto damaged = frame;
            damaged[i] ^= static_cast<std::uint8_t>(1 << bit);
            // Damage in the checksum bytes must be caught as well as damage in the body.
            EXPECT_FALSE(crc16_matches(damaged)) << "byte " << i << " bit " << bit;
        }
    }
    // A single byte is too short to hold a checksum, so it must not match.
    EXPECT_FALSE(crc16_matches(std::span<const std::uint8_t>(frame.data(), 1)));
}

}
}
