/*
 * Looks up status fields by name or byte position, converts entries between image bytes and
 * integers by field encoding, and derives dryer facts from fixed index tables. entry_offset turns
 * a field and an index into the byte offset that read_entry and write_entry take. Both of those
 * check that the entry fits inside kImageSize. StatusImage members map index bytes through the
 * tables, falling back when an index is out of range.
 */
#include "link/status_image.h"

#include <algorithm>

namespace halcyr::link {

namespace {

using E = Encoding;

// Indexes 0..4; index 4 means 6 fan/heaters, and no index gives 5.
constexpr int kFanHeaterCounts[] = { 1, 2, 3, 4, 6 };
constexpr int kDryerLengths[] = { 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 34, 36, 38, 40 };

}

const Field* find_field(std::string_view name)
{
    if (name.empty())
        return nullptr;
    // The first field with that name wins.
    for (const Field& f : kStatusFields)
        if (f.name == name)
            return &f;
    return nullptr;
}

const Field* field_at(std::size_t at)
{
    // The first field whose byte range covers `at` wins; bytes outside every field give nullptr.
    for (const Field& f : kStatusFields)
        if (at >= f.offset && at < f.offset + f.total_size())
            return &f;
    return nullptr;
}

std::optional<std::size_t> entry_offset(const Field& field, int index)
{
    switch (field.order) {
    case ArrayOrder::Single:
        if (index != 0)
            return std::nullopt;
        return field.offset;
    // Stored in reverse: with count 6 and size 2, index 6 sits at offset + 0 and index 1 at offset
    // + 10.
    case ArrayOrder::PerFanHeater:
        if (index < 1 || index > field.count)
            return std::nullopt;
        return field.offset + std::size_t { field.size } * static_cast<std::size_t>(field.count - index);
    case ArrayOrder::Forward:
        // Forward indexes are 0-based, unlike PerFanHeater.
        if (index < 0 || index >= field.count)
            return std::nullopt;
        return field.offset + std::size_t { field.size } * static_cast<std::size_t>(index);
    }
    return std::nullopt;
}

std::int64_t read_entry(std::span<const std::uint8_t, kImageSize> image, const Field& field, std::size_t at)
{
    // An out-of-range read gives 0, which cannot be told from a stored zero.
    if (at + field.size > kImageSize)
        return 0;
    const std::uint8_t* p = image.data() + at;
    switch (field.encoding) {
    case E::U8:
    case E::Bits:
    case E::Raw:
        if (field.size == 1)
            return p[0];
        // Only the first two bytes are read, even for a longer field.
        return static_cast<std::int64_t>(p[0]) << 8 | p[1]; // raw pairs read high byte first
    case E::LE16:
        // Bytes 0x34 0x12 give 0x1234.
        return p[0] | p[1] << 8;
    case E::LE16Signed:
        // The cast makes 0xFF 0xFF read as -1.
        return static_cast<std::int16_t>(p[0] | p[1] << 8);
    case E::BE16:
        return p[0] << 8 | p[1];
    case E::BE16Signed:
        return static_cast<std::int16_t>(p[0] << 8 | p[1]);
    case E::LE32:
        return static_cast<std::int64_t>(p[0]) | static_cast<std::int64_t>(p[1]) << 8
            | static_cast<std::int64_t>(p[2]) << 16 | static_cast<std::int64_t>(p[3]) << 24;
    case E::MinSec:
        // Bytes 2, 30 give 150 seconds.
        return p[0] * 60 + p[1];
    }
    return 0;
}

bool write_entry(std::span<std::uint8_t, kImageSize> image, const Field& field, std::size_t at, std::int64_t v)
{
    // Every failing path returns before writing, so a rejected value leaves the image unchanged.
    if (at + field.size > kImageSize)
        return false;
    std::uint8_t* p = image.data() + at;
    auto u8 = [](std::int64_t x) { return static_cast<std::uint8_t>(x & 0xFF); };
    switch (field.encoding) {
    case E::U8:
    case E::Bits:
    case E::Raw:
        // Single-byte encodings write only size-1 fields, so a 2-byte Raw field can be read but
        // not written.
        if (field.size != 1 || v < 0 || v > 0xFF)
            return false;
        p[0] = u8(v);
        return true;
    case E::LE16:
    case E::LE16Signed:
    case E::BE16:
    case E::BE16Signed: {
        bool is_signed = field.encoding == E::LE16Signed || field.encoding == E::BE16Signed;
        if (is_signed ? (v < -32768 || v > 32767) : (v < 0 || v > 0xFFFF))
            return false;
        bool little = field.encoding == E::LE16 || field.encoding == E::LE16Signed;
        p[little ? 0 : 1] = u8(v);
        p[little ? 1 : 0] = u8(v >> 8);
        return true;
    }
    case E::LE32:
        if (v < 0 || v > 0xFFFFFFFFLL)
            return false;
        for (int i = 0; i < 4; ++i)
            p[i] = u8(v >> (8 * i));
        return true;
    case E::MinSec:
        // 255 minutes 59 seconds, 15359, is the largest value that fits.
        if (v < 0 || v > 255 * 60 + 59)
            return false;
        p[0] = u8(v / 60);
        p[1] = u8(v % 60);
        return true;
    }
    return false;
}

int StatusImage::fan_heater_count() const
{
    std::uint8_t index = fan_heater_index();
    // An unknown index counts as the maximum instead of failing.
    if (index >= std::size(kFanHeaterCounts))
        return kMaxFanHeaters;
    return kFanHeaterCounts[index];
}

int StatusImage::module_count() const
{
    std::uint8_t index = u8(offset::module_index);
    // Indexes 0..2 give 1..3 modules; anything else counts as 1.
    return index <= 2 ? index + 1 : 1;
}

// Gives 0 for an unknown index, where the member returns nullopt.
int dryer_length_feet(std::uint8_t index) { return index < std::size(kDryerLengths) ? kDryerLengths[index] : 0; }

float kv_model_capacity(std::uint8_t index)
{
    // Indexes 0-3 give 3000, 4-5 4000, 6 6400, 7-8 7000, and every higher index 8000.
    if (index <= 3)
        return 3000.0f;
    if (index <= 5)
        return 4000.0f;
    if (index == 6)
        return 6400.0f;
    if (index <= 8)
        return 7000.0f;
    return 8000.0f;
}

float StatusImage::full_unload_bushels_per_hour() const
{
    const std::uint8_t index = u8(offset::dryer_length_index);
    if (kv_series())
        return kv_model_capacity(index);
    // An unknown length index gives 0 feet and so 0 bushels per hour.
    const float feet = static_cast<float>(link::dryer_length_feet(index));
    return feet * (four_inch_rolls() ? kBushelsPerFootFourInch : kBushelsPerFootSevenInch);
}

std::optional<int> StatusImage::dryer_length_feet() const
{
    std::uint8_t index = u8(offset::dryer_length_index);
    if (index >= std::size(kDryerLengths))
        return std::nullopt;
    return kDryerLengths[index];
}

int StatusImage::grain_temp(int sensor) const
{
    switch (sensor) {
    case 1:
        return le16_signed(offset::grain_temp_1);
    case 2:
        return le16_signed(offset::grain_temp_2);
    case 3:
        return le16_signed(offset::grain_temp_3);
    default:
        return 0;
    }
}

bool StatusImage::switch_input(int byte_index, int bit_number) const
{
    // Five switch bytes from offset::switch_inputs; out-of-range arguments read as false.
    if (byte_index < 0 || byte_index > 4 || bit_number < 0 || bit_number > 7)
        return false;
    return bit(offset::switch_inputs + static_cast<std::size_t>(byte_index), bit_number);
}

ImageBytes initial_live_copy()
{
    ImageBytes b {};
    // All zero except run_flags, which has bits 7 and 5 set.
    b[offset::run_flags] = 0xA0;
    return b;
}

}
