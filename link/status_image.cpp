#include "link/status_image.h"

#include <algorithm>

namespace halcyr::link {

namespace {

using E = Encoding;
using O = ArrayOrder;
using U = FieldUse;

constexpr Field one(std::string_view name, std::uint16_t at, std::uint8_t size, Encoding e, bool writable, FieldUse use = U::Read)
{
    return { name, at, size, 1, e, O::Single, writable, use };
}
constexpr Field per_unit(std::string_view name, std::uint16_t at, Encoding e, bool writable, FieldUse use = U::Read)
{
    return { name, at, 1, 6, e, O::PerFanHeater, writable, use };
}
constexpr Field bytes(std::string_view name, std::uint16_t at, std::uint8_t count, Encoding e, bool writable)
{
    return { name, at, 1, count, e, O::Forward, writable, U::Read };
}
constexpr Field kept(std::uint16_t at, std::uint8_t size)
{
    return { {}, at, 1, size, E::Raw, O::Forward, false, U::Kept };
}
constexpr Field skipped(std::uint16_t at, std::uint8_t size)
{
    return { {}, at, 1, size, E::Raw, O::Forward, false, U::NotInterpreted };
}

constexpr bool W = true;
constexpr bool R = false;

constexpr Field s_fields[] = {
    skipped(0, 3),
    one("fan_heater_index", 3, 1, E::U8, W),
    one("module_index", 4, 1, E::U8, W),
    one("fuel_type", 5, 1, E::U8, W),
    one("load_system", 6, 1, E::U8, W),
    one("dryer_length_index", 7, 1, E::U8, W),
    one("drying_mode", 8, 1, E::U8, W),
    one("dry_timer", 9, 2, E::MinSec, W),
    one("dry_timer_setpoint", 11, 2, E::MinSec, W),
    one("dry_timer_flags", 13, 1, E::Bits, R),
    one("cool_timer", 14, 2, E::MinSec, W),
    one("cool_timer_setpoint", 16, 2, E::MinSec, W),
    kept(18, 1),
    one("unload_timer", 19, 2, E::MinSec, W),
    one("unload_timer_setpoint", 21, 2, E::MinSec, W),
    kept(23, 1),
    one("out_of_grain_time_left", 24, 2, E::MinSec, R),
    one("out_of_grain_timer", 26, 2, E::MinSec, W),
    one("load_flags", 28, 1, E::Bits, R),
    kept(29, 2),
    one("load_startup_delay", 31, 2, E::MinSec, W),
    skipped(33, 6),
    one("unload_cleanout_time", 39, 2, E::MinSec, R),
    one("unload_cleanout_delay", 41, 2, E::MinSec, W),
    one("unload_flags", 43, 1, E::Bits, R),
    kept(44, 2),
    one("fan_start_delay", 46, 2, E::MinSec, W),
    skipped(48, 1),
    one("metering_options", 49, 1, E::Bits, W),
    one("plenum_temp_manager", 50, 1, E::Bits, W),
    kept(51, 1),
    one("mc_auto_countdown", 52, 1, E::U8, R),
    skipped(53, 5), // the panel clock goes out as parameter 53; nothing comes back
    one("output_flags", 58, 1, E::Bits, R),
    one("plenum_6_setpoint", 59, 2, E::LE16Signed, W),
    one("plenum_5_setpoint", 61, 2, E::LE16Signed, W),
    one("plenum_4_setpoint", 63, 2, E::LE16Signed, W),
    one("plenum_3_setpoint", 65, 2, E::LE16Signed, W),
    one("plenum_2_setpoint", 67, 2, E::LE16Signed, W),
    one("plenum_1_setpoint", 69, 2, E::LE16Signed, W),
    one("plenum_6_temperature", 71, 2, E::LE16Signed, R),
    one("plenum_5_temperature", 73, 2, E::LE16Signed, R),
    one("plenum_4_temperature", 75, 2, E::LE16Signed, R),
    one("plenum_3_temperature", 77, 2, E::LE16Signed, R),
    one("plenum_2_temperature", 79, 2, E::LE16Signed, R),
    one("plenum_1_temperature", 81, 2, E::LE16Signed, R),
    kept(83, 6),
    one("grain_temp_3", 89, 2, E::LE16Signed, R),
    one("grain_temp_2", 91, 2, E::LE16Signed, R),
    one("grain_temp_1", 93, 2, E::LE16Signed, R),
    per_unit("burner_differential", 95, E::U8, W),
    per_unit("burner_mode", 101, E::Bits, W),
    skipped(107, 6),
    per_unit("fan_heater_flags", 113, E::Bits, R),
    skipped(119, 6),
    per_unit("burner_output", 125, E::Bits, R),
    per_unit("plenum_sensor_flags", 131, E::Bits, R),
    kept(137, 6),
    per_unit("burner_sequence", 143, E::Bits, R),
    one("grain_temp_setpoint", 149, 2, E::LE16Signed, W),
    one("grain_temp_high_setpoint", 151, 2, E::LE16Signed, W),
    one("grain_temp_low_setpoint", 153, 2, E::LE16Signed, W),
    one("meter_roll_speed_select", 155, 1, E::U8, R),
    one("meter_roll_high_speed", 156, 1, E::U8, W),
    one("meter_roll_med_speed", 157, 1, E::U8, W),
    one("meter_roll_low_speed", 158, 1, E::U8, W),
    bytes("meter_roll_knob", 159, 4, E::U8, W),
    one("bushel_multiplier", 163, 1, E::U8, W),
    one("total_bushels", 164, 4, E::LE32, R),
    one("picture_flags_a", 168, 1, E::Bits, R),
    one("picture_flags_b", 169, 1, E::Bits, R),
    skipped(170, 1),
    one("run_flags", 171, 1, E::Bits, R),
    one("unload_flags_b", 172, 1, E::Bits, R),
    one("bushels_per_hour", 173, 2, E::BE16, R),
    kept(175, 2),
    bytes("light_short_flags", 177, 2, E::Bits, R),
    bytes("switch_inputs", 179, 5, E::Bits, R),
    one("grain_temp_select", 184, 1, E::U8, R),
    one("warning_id", 185, 1, E::U8, R),
    one("warning_node_id", 186, 1, E::U8, R),
    one("mc_scheme", 187, 1, E::Bits, W),
    one("dryer_flags", 188, 1, E::Bits, R),
    one("discharge_moisture", 189, 2, E::BE16, R),
    one("incoming_moisture", 191, 2, E::BE16, R),
    one("discharge_grain_temp", 193, 2, E::BE16Signed, R),
    one("incoming_grain_temp", 195, 2, E::BE16Signed, R),
    one("meter_roll_speed", 197, 2, E::BE16, R),
    one("moisture_setpoint", 199, 2, E::BE16, W),
    one("mc_type", 201, 1, E::U8, R),
    one("printer_bin_number", 202, 1, E::U8, W),
    one("printer_grain_type", 203, 1, E::U8, W),
    skipped(204, 2),
    one("max_unload_rate", 206, 2, E::BE16, W),
    one("min_unload_rate", 208, 2, E::BE16, W),
    skipped(210, 6),
    bytes("printer_options", 216, 2, E::Bits, W),
    bytes("printer_commands", 218, 2, E::Bits, W),
    one("mc_speed_step", 220, 1, E::U8, R),
    one("batch_count", 221, 2, E::BE16, W),
    one("mc_speed_tenths", 223, 1, E::U8, R),
    one("mc_options", 224, 1, E::Bits, W),
    one("dryer_type_switch", 225, 1, E::Bits, R),
    bytes("bracketed_speed_limits", 226, 4, E::U8, W),
    one("speed_offset", 230, 1, E::U8, R),
    skipped(231, 1),
    one("dry_moisture_offset", 232, 2, E::BE16Signed, W),
    one("wet_moisture_offset", 234, 2, E::BE16Signed, W),
    bytes("meter_roll_voltage_limits", 236, 2, E::U8, W),
    one("counter_commands", 238, 1, E::Bits, W),
    bytes("light_active_flags", 239, 2, E::Bits, R),
    one("dry_temp_offset", 241, 2, E::BE16Signed, W),
    one("wet_temp_offset", 243, 2, E::BE16Signed, W),
    one("mc_speed_value", 245, 1, E::U8, R),
    kept(246, 1),
    one("batch_avg_incoming_moisture", 247, 2, E::BE16, R),
    one("batch_avg_discharge_moisture", 249, 2, E::BE16, R),
    kept(251, 1),
    one("lo_heat_dry_timer", 252, 2, E::MinSec, W),
    one("lo_heat_dry_timer_setpoint", 254, 2, E::MinSec, W),
    skipped(256, 1),
    one("option_flags", 257, 1, E::Bits, W),
    one("plenum_2_low_setpoint", 258, 2, E::LE16Signed, W),
    one("plenum_1_low_setpoint", 260, 2, E::LE16Signed, W),
    kept(262, 4),
    one("user_settings", 266, 1, E::Bits, W),
    one("cool_down_time_left", 267, 2, E::MinSec, R),
    one("cool_down_timer", 269, 2, E::MinSec, W),
    one("stop_state", 271, 1, E::Bits, R),
    kept(272, 2),
    one("max_drying_time", 274, 2, E::MinSec, W),
    skipped(276, 1),
    one("max_grain_temp", 277, 2, E::LE16Signed, W),
    kept(279, 6),
    skipped(285, 2),
    kept(287, 2),
    one("data_logger_flags", 289, 1, E::Bits, W),
    one("center_adjust_time", 290, 2, E::LE16, R),
    one("sampler_state", 292, 1, E::Bits, R),
    one("sampler_options", 293, 1, E::Bits, W),
    skipped(294, 6),
};

constexpr bool fields_tile_the_image()
{
    std::size_t next = 0;
    for (const Field& f : s_fields) {
        if (f.offset != next)
            return false;
        next += f.total_size();
    }
    return next == kImageSize;
}
static_assert(fields_tile_the_image(), "every status byte belongs to exactly one field row");

constexpr int kFanHeaterCounts[] = { 1, 2, 3, 4, 6 };
constexpr int kDryerLengths[] = { 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 34, 36, 38, 40 };

}

std::span<const Field> status_fields() { return s_fields; }

const Field* find_field(std::string_view name)
{
    if (name.empty())
        return nullptr;
    for (const Field& f : s_fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

const Field* field_at(std::size_t at)
{
    for (const Field& f : s_fields)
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
    case ArrayOrder::PerFanHeater:
        if (index < 1 || index > field.count)
            return std::nullopt;
        return field.offset + std::size_t { field.size } * static_cast<std::size_t>(field.count - index);
    case ArrayOrder::Forward:
        if (index < 0 || index >= field.count)
            return std::nullopt;
        return field.offset + std::size_t { field.size } * static_cast<std::size_t>(index);
    }
    return std::nullopt;
}

std::int64_t read_entry(std::span<const std::uint8_t, kImageSize> image, const Field& field, std::size_t at)
{
    if (at + field.size > kImageSize)
        return 0;
    const std::uint8_t* p = image.data() + at;
    switch (field.encoding) {
    case E::U8:
    case E::Bits:
    case E::Raw:
        if (field.size == 1)
            return p[0];
        return static_cast<std::int64_t>(p[0]) << 8 | p[1]; // raw pairs read high byte first
    case E::LE16:
        return p[0] | p[1] << 8;
    case E::LE16Signed:
        return static_cast<std::int16_t>(p[0] | p[1] << 8);
    case E::BE16:
        return p[0] << 8 | p[1];
    case E::BE16Signed:
        return static_cast<std::int16_t>(p[0] << 8 | p[1]);
    case E::LE32:
        return static_cast<std::int64_t>(p[0]) | static_cast<std::int64_t>(p[1]) << 8
            | static_cast<std::int64_t>(p[2]) << 16 | static_cast<std::int64_t>(p[3]) << 24;
    case E::MinSec:
        return p[0] * 60 + p[1];
    }
    return 0;
}

bool write_entry(std::span<std::uint8_t, kImageSize> image, const Field& field, std::size_t at, std::int64_t v)
{
    if (at + field.size > kImageSize)
        return false;
    std::uint8_t* p = image.data() + at;
    auto u8 = [](std::int64_t x) { return static_cast<std::uint8_t>(x & 0xFF); };
    switch (field.encoding) {
    case E::U8:
    case E::Bits:
    case E::Raw:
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
    if (index >= std::size(kFanHeaterCounts))
        return kMaxFanHeaters;
    return kFanHeaterCounts[index];
}

int StatusImage::module_count() const
{
    std::uint8_t index = u8(offset::module_index);
    return index <= 2 ? index + 1 : 1;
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
    if (byte_index < 0 || byte_index > 4 || bit_number < 0 || bit_number > 7)
        return false;
    return bit(offset::switch_inputs + static_cast<std::size_t>(byte_index), bit_number);
}

ImageBytes initial_live_copy()
{
    ImageBytes b {};
    b[offset::run_flags] = 0xA0;
    return b;
}

}
