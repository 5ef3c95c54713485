#pragma once

#include "link/status_image.h"
#include "platform/recording_canvas.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

namespace halcyr::status::testing {

// Builds a status image byte by byte at the offsets the board uses, so the
// views' own reading of the image is what the tests check. Per-plenum
// arrays are stored with plenum 6 first; the helpers below say where
// plenum k's entry is without going through the image's accessors.
class ImageBuilder {
public:
    // As the live copy starts: all zero but run_flags "not filling".
    ImageBuilder() { m_image.bytes()[171] = 0xA0; }

    ImageBuilder& byte(std::size_t at, std::uint8_t value)
    {
        m_image.bytes()[at] = value;
        return *this;
    }
    ImageBuilder& bits(std::size_t at, std::uint8_t mask)
    {
        m_image.bytes()[at] |= mask;
        return *this;
    }
    ImageBuilder& clear_bits(std::size_t at, std::uint8_t mask)
    {
        m_image.bytes()[at] &= static_cast<std::uint8_t>(~mask);
        return *this;
    }
    ImageBuilder& le16(std::size_t at, int value)
    {
        m_image.bytes()[at] = static_cast<std::uint8_t>(value & 0xFF);
        m_image.bytes()[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        return *this;
    }
    // High byte first, as the board sends most 16-bit fields.
    ImageBuilder& be16(std::size_t at, int value)
    {
        m_image.bytes()[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        m_image.bytes()[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
        return *this;
    }
    ImageBuilder& min_sec(std::size_t at, int minutes, int seconds)
    {
        m_image.bytes()[at] = static_cast<std::uint8_t>(minutes);
        m_image.bytes()[at + 1] = static_cast<std::uint8_t>(seconds);
        return *this;
    }

    ImageBuilder& plenum_temperature(int k, int degrees) { return le16(83 - 2 * k, degrees); }
    ImageBuilder& plenum_setpoint(int k, int degrees) { return le16(71 - 2 * k, degrees); }
    ImageBuilder& burner_sequence(int k, std::uint8_t mask) { return bits(149 - k, mask); }
    ImageBuilder& burner_output(int k, std::uint8_t mask) { return bits(131 - k, mask); }
    ImageBuilder& plenum_sensor_flags(int k, std::uint8_t mask) { return bits(137 - k, mask); }

    const link::StatusImage& image() const { return m_image; }
    operator const link::StatusImage&() const { return m_image; }

private:
    link::StatusImage m_image;
};

// The first call of a paint, when it is a fill.
inline std::optional<gfx::RecordingCanvas::FillRect> first_fill(const gfx::RecordingCanvas& canvas)
{
    if (canvas.calls().empty())
        return std::nullopt;
    if (const auto* f = std::get_if<gfx::RecordingCanvas::FillRect>(&canvas.calls().front()))
        return *f;
    return std::nullopt;
}

}
