#include "common/crc16.h"

#include <array>

namespace halcyr {

namespace {

// The usual pair of 256-entry tables: one for the high byte of the running
// CRC, one for the low byte. Built at compile time from the polynomial so
// no hand-typed entry can be wrong.
struct CrcTables {
    std::array<std::uint8_t, 256> high {};
    std::array<std::uint8_t, 256> low {};
};

constexpr CrcTables make_tables()
{
    CrcTables t;
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        // The table-driven form keeps the CRC as two bytes that swap roles.
        t.high[i] = static_cast<std::uint8_t>(crc & 0xFF);
        t.low[i] = static_cast<std::uint8_t>(crc >> 8);
    }
    return t;
}

constexpr CrcTables s_tables = make_tables();

static_assert(s_tables.high[1] == 0xC1 && s_tables.high[2] == 0x81 && s_tables.high[3] == 0x40);
static_assert(s_tables.low[1] == 0xC0 && s_tables.low[2] == 0xC1 && s_tables.low[3] == 0x01);

}

std::uint16_t crc16(std::span<const std::uint8_t> bytes)
{
    std::uint8_t crc_lo = 0xFF;
    std::uint8_t crc_hi = 0xFF;
    for (std::uint8_t b : bytes) {
        unsigned index = crc_lo ^ b;
        crc_lo = static_cast<std::uint8_t>(crc_hi ^ s_tables.high[index]);
        crc_hi = s_tables.low[index];
    }
    return static_cast<std::uint16_t>(crc_hi << 8 | crc_lo);
}

void append_crc16(std::span<std::uint8_t> frame, std::size_t length)
{
    std::uint16_t crc = crc16(frame.first(length));
    frame[length] = crc_low(crc);
    frame[length + 1] = crc_high(crc);
}

bool crc16_matches(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 2)
        return false;
    std::size_t n = frame.size() - 2;
    std::uint16_t crc = crc16(frame.first(n));
    return frame[n] == crc_low(crc) && frame[n + 1] == crc_high(crc);
}

}
