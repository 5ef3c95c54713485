#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace halcyr {

// Modbus RTU CRC-16: reflected polynomial 0xA001, initial value 0xFFFF, no
// final XOR. Every frame of the panel link and of the node programming
// protocol ends with it, low byte first.
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

inline std::uint8_t crc_low(std::uint16_t crc) { return static_cast<std::uint8_t>(crc & 0xFF); }
inline std::uint8_t crc_high(std::uint16_t crc) { return static_cast<std::uint8_t>(crc >> 8); }

// Writes the CRC of bytes[0, length) at bytes[length] and bytes[length + 1].
// The caller provides room for the two bytes.
void append_crc16(std::span<std::uint8_t> frame, std::size_t length);

// True when the last two bytes of the frame are the CRC of the bytes before them.
bool crc16_matches(std::span<const std::uint8_t> frame);

}
