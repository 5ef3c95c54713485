#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace halcyr::link {

constexpr std::size_t kImageSize = 300;
constexpr int kMaxFanHeaters = 6;

using ImageBytes = std::array<std::uint8_t, kImageSize>;

// How a field's bytes encode its value.
enum class Encoding : std::uint8_t {
    U8,         // unsigned byte, possibly an enumeration
    Bits,       // independent flags
    LE16,       // unsigned, low byte first
    LE16Signed, // signed, low byte first: whole degrees F
    BE16,       // unsigned, high byte first
    BE16Signed, // signed, high byte first: tenths of a degree, calibration offsets
    LE32,       // unsigned, low byte first
    MinSec,     // whole minutes, then seconds 0..59
    Raw,        // bytes the panel keeps but does not interpret as a number
};

// Whether the panel takes a field over into its live copy.
enum class FieldUse : std::uint8_t {
    Read,           // copied and read by some view
    Kept,           // copied, but no view reads it
    NotInterpreted, // not even copied
};

// Array entries are either one per fan/heater with number 6 stored first,
// or plain consecutive bytes numbered from 0.
enum class ArrayOrder : std::uint8_t {
    Single,
    PerFanHeater, // entry n (1..6) at offset + size * (6 - n)
    Forward,      // entry i (0..count-1) at offset + size * i
};

struct Field {
    std::string_view name; // empty for bytes the board owns but the panel does not name
    std::uint16_t offset;
    std::uint8_t size;  // bytes per entry
    std::uint8_t count; // entries; 1 for a single value
    Encoding encoding;
    ArrayOrder order;
    bool writable; // a parameter of the same number exists
    FieldUse use;

    constexpr std::size_t total_size() const { return std::size_t { size } * count; }
};

const Field* find_field(std::string_view name);
const Field* field_at(std::size_t offset); // the row holding this byte

// Offset of entry `index` of an array field (fan/heater number for
// per-fan/heater arrays, 0-based for forward arrays); nullopt when out of range.
std::optional<std::size_t> entry_offset(const Field& field, int index);

// Reads or writes one entry with the field's encoding. Min:sec values are
// in seconds. write_entry refuses a value the encoding cannot hold.
std::int64_t read_entry(std::span<const std::uint8_t, kImageSize> image, const Field& field, std::size_t offset);
bool write_entry(std::span<std::uint8_t, kImageSize> image, const Field& field, std::size_t offset, std::int64_t value);

// True when no two rows of a table share a name (unnamed rows aside), so a
// look-up by name is unambiguous.
template <typename Rows>
constexpr bool names_are_unique(const Rows& rows)
{
    for (std::size_t i = 0; i < std::size(rows); ++i)
        for (std::size_t j = i + 1; j < std::size(rows); ++j)
            if (!rows[i].name.empty() && rows[i].name == rows[j].name)
                return false;
    return true;
}

// The field table: every byte of the image, in offset order, each byte in
// exactly one row. Everything else that knows an offset takes it from here.
namespace field_rows {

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

inline constexpr bool W = true;
inline constexpr bool R = false;

inline constexpr Field kAll[] = {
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

constexpr bool tile_the_image()
{
    std::size_t next = 0;
    for (const Field& f : kAll) {
        if (f.offset != next)
            return false;
        next += f.total_size();
    }
    return next == kImageSize;
}
static_assert(tile_the_image(), "every status byte belongs to exactly one field row");

static_assert(names_are_unique(kAll), "fields are looked up by name");

}

inline constexpr std::span<const Field> kStatusFields = field_rows::kAll;
constexpr std::span<const Field> status_fields() { return kStatusFields; }

// The index of the row of a table with this name. Evaluated while compiling:
// a name that is not in the table does not compile.
template <typename Rows>
consteval std::size_t index_named(const Rows& rows, std::string_view name)
{
    for (std::size_t i = 0; i < std::size(rows); ++i)
        if (!name.empty() && rows[i].name == name)
            return i;
    throw "no row of this name";
}

// The offset of a named field, checked while compiling.
consteval std::size_t offset_of(std::string_view name) { return kStatusFields[index_named(kStatusFields, name)].offset; }

// Offsets of the fields the panel code reads or writes directly, by the
// table's names.
namespace offset {
inline constexpr std::size_t fan_heater_index = offset_of("fan_heater_index");
inline constexpr std::size_t module_index = offset_of("module_index");
inline constexpr std::size_t fuel_type = offset_of("fuel_type");
inline constexpr std::size_t load_system = offset_of("load_system");
inline constexpr std::size_t dryer_length_index = offset_of("dryer_length_index");
inline constexpr std::size_t drying_mode = offset_of("drying_mode");
inline constexpr std::size_t dry_timer = offset_of("dry_timer");
inline constexpr std::size_t dry_timer_setpoint = offset_of("dry_timer_setpoint");
inline constexpr std::size_t dry_timer_flags = offset_of("dry_timer_flags");
inline constexpr std::size_t cool_timer = offset_of("cool_timer");
inline constexpr std::size_t cool_timer_setpoint = offset_of("cool_timer_setpoint");
inline constexpr std::size_t unload_timer = offset_of("unload_timer");
inline constexpr std::size_t unload_timer_setpoint = offset_of("unload_timer_setpoint");
inline constexpr std::size_t out_of_grain_time_left = offset_of("out_of_grain_time_left");
inline constexpr std::size_t out_of_grain_timer = offset_of("out_of_grain_timer");
inline constexpr std::size_t load_flags = offset_of("load_flags");
inline constexpr std::size_t load_startup_delay = offset_of("load_startup_delay");
inline constexpr std::size_t unload_cleanout_time = offset_of("unload_cleanout_time");
inline constexpr std::size_t unload_cleanout_delay = offset_of("unload_cleanout_delay");
inline constexpr std::size_t unload_flags = offset_of("unload_flags");
inline constexpr std::size_t fan_start_delay = offset_of("fan_start_delay");
inline constexpr std::size_t metering_options = offset_of("metering_options");
inline constexpr std::size_t plenum_temp_manager = offset_of("plenum_temp_manager");
inline constexpr std::size_t mc_auto_countdown = offset_of("mc_auto_countdown");
inline constexpr std::size_t output_flags = offset_of("output_flags");
inline constexpr std::size_t plenum_setpoints = offset_of("plenum_6_setpoint");  // plenum 6 first
inline constexpr std::size_t plenum_temperatures = offset_of("plenum_6_temperature");  // plenum 6 first
inline constexpr std::size_t grain_temp_3 = offset_of("grain_temp_3");
inline constexpr std::size_t grain_temp_2 = offset_of("grain_temp_2");
inline constexpr std::size_t grain_temp_1 = offset_of("grain_temp_1");
inline constexpr std::size_t burner_differential = offset_of("burner_differential");
inline constexpr std::size_t burner_mode = offset_of("burner_mode");
inline constexpr std::size_t fan_heater_flags = offset_of("fan_heater_flags");
inline constexpr std::size_t burner_output = offset_of("burner_output");
inline constexpr std::size_t plenum_sensor_flags = offset_of("plenum_sensor_flags");
inline constexpr std::size_t burner_sequence = offset_of("burner_sequence");
inline constexpr std::size_t grain_temp_setpoint = offset_of("grain_temp_setpoint");
inline constexpr std::size_t grain_temp_high_setpoint = offset_of("grain_temp_high_setpoint");
inline constexpr std::size_t grain_temp_low_setpoint = offset_of("grain_temp_low_setpoint");
inline constexpr std::size_t meter_roll_speed_select = offset_of("meter_roll_speed_select");
inline constexpr std::size_t meter_roll_high_speed = offset_of("meter_roll_high_speed");
inline constexpr std::size_t meter_roll_med_speed = offset_of("meter_roll_med_speed");
inline constexpr std::size_t meter_roll_low_speed = offset_of("meter_roll_low_speed");
inline constexpr std::size_t meter_roll_knob = offset_of("meter_roll_knob");
inline constexpr std::size_t bushel_multiplier = offset_of("bushel_multiplier");
inline constexpr std::size_t total_bushels = offset_of("total_bushels");
inline constexpr std::size_t picture_flags_a = offset_of("picture_flags_a");
inline constexpr std::size_t picture_flags_b = offset_of("picture_flags_b");
inline constexpr std::size_t run_flags = offset_of("run_flags");
inline constexpr std::size_t unload_flags_b = offset_of("unload_flags_b");
inline constexpr std::size_t bushels_per_hour = offset_of("bushels_per_hour");
inline constexpr std::size_t light_short_flags = offset_of("light_short_flags");
inline constexpr std::size_t switch_inputs = offset_of("switch_inputs");
inline constexpr std::size_t grain_temp_select = offset_of("grain_temp_select");
inline constexpr std::size_t warning_id = offset_of("warning_id");
inline constexpr std::size_t warning_node_id = offset_of("warning_node_id");
inline constexpr std::size_t mc_scheme = offset_of("mc_scheme");
inline constexpr std::size_t dryer_flags = offset_of("dryer_flags");
inline constexpr std::size_t discharge_moisture = offset_of("discharge_moisture");
inline constexpr std::size_t incoming_moisture = offset_of("incoming_moisture");
inline constexpr std::size_t discharge_grain_temp = offset_of("discharge_grain_temp");
inline constexpr std::size_t incoming_grain_temp = offset_of("incoming_grain_temp");
inline constexpr std::size_t meter_roll_speed = offset_of("meter_roll_speed");
inline constexpr std::size_t moisture_setpoint = offset_of("moisture_setpoint");
inline constexpr std::size_t mc_type = offset_of("mc_type");
inline constexpr std::size_t printer_bin_number = offset_of("printer_bin_number");
inline constexpr std::size_t printer_grain_type = offset_of("printer_grain_type");
inline constexpr std::size_t max_unload_rate = offset_of("max_unload_rate");
inline constexpr std::size_t min_unload_rate = offset_of("min_unload_rate");
inline constexpr std::size_t printer_options = offset_of("printer_options");
inline constexpr std::size_t printer_commands = offset_of("printer_commands");
inline constexpr std::size_t mc_speed_step = offset_of("mc_speed_step");
inline constexpr std::size_t batch_count = offset_of("batch_count");
inline constexpr std::size_t mc_speed_tenths = offset_of("mc_speed_tenths");
inline constexpr std::size_t mc_options = offset_of("mc_options");
inline constexpr std::size_t dryer_type_switch = offset_of("dryer_type_switch");
inline constexpr std::size_t bracketed_speed_limits = offset_of("bracketed_speed_limits");
inline constexpr std::size_t speed_offset = offset_of("speed_offset");
inline constexpr std::size_t dry_moisture_offset = offset_of("dry_moisture_offset");
inline constexpr std::size_t wet_moisture_offset = offset_of("wet_moisture_offset");
inline constexpr std::size_t meter_roll_voltage_limits = offset_of("meter_roll_voltage_limits");
inline constexpr std::size_t counter_commands = offset_of("counter_commands");
inline constexpr std::size_t light_active_flags = offset_of("light_active_flags");
inline constexpr std::size_t dry_temp_offset = offset_of("dry_temp_offset");
inline constexpr std::size_t wet_temp_offset = offset_of("wet_temp_offset");
inline constexpr std::size_t mc_speed_value = offset_of("mc_speed_value");
inline constexpr std::size_t batch_avg_incoming_moisture = offset_of("batch_avg_incoming_moisture");
inline constexpr std::size_t batch_avg_discharge_moisture = offset_of("batch_avg_discharge_moisture");
inline constexpr std::size_t lo_heat_dry_timer = offset_of("lo_heat_dry_timer");
inline constexpr std::size_t lo_heat_dry_timer_setpoint = offset_of("lo_heat_dry_timer_setpoint");
inline constexpr std::size_t option_flags = offset_of("option_flags");
inline constexpr std::size_t plenum_2_low_setpoint = offset_of("plenum_2_low_setpoint");
inline constexpr std::size_t plenum_1_low_setpoint = offset_of("plenum_1_low_setpoint");
inline constexpr std::size_t user_settings = offset_of("user_settings");
inline constexpr std::size_t cool_down_time_left = offset_of("cool_down_time_left");
inline constexpr std::size_t cool_down_timer = offset_of("cool_down_timer");
inline constexpr std::size_t stop_state = offset_of("stop_state");
inline constexpr std::size_t max_drying_time = offset_of("max_drying_time");
inline constexpr std::size_t max_grain_temp = offset_of("max_grain_temp");
inline constexpr std::size_t data_logger_flags = offset_of("data_logger_flags");
inline constexpr std::size_t center_adjust_time = offset_of("center_adjust_time");
inline constexpr std::size_t sampler_state = offset_of("sampler_state");
inline constexpr std::size_t sampler_options = offset_of("sampler_options");
}

// Offset of fan/heater or plenum n (1..6) in a per-fan/heater array starting
// at `base` with `entry_size` bytes per entry. The board stores number 6
// first; this is the one place that knows it. n is clamped to 1..6.
constexpr std::size_t per_unit_offset(std::size_t base, int n, std::size_t entry_size = 1)
{
    if (n < 1)
        n = 1;
    if (n > kMaxFanHeaters)
        n = kMaxFanHeaters;
    return base + entry_size * static_cast<std::size_t>(kMaxFanHeaters - n);
}

struct MinSec {
    int minutes = 0;
    int seconds = 0;
    int total_seconds() const { return minutes * 60 + seconds; }
    bool operator==(const MinSec&) const = default;
};

// The dryer length of a dryer_length_index in feet; 0 for an index past
// the table (there are no 30 and 32 foot dryers).
int dryer_length_feet(std::uint8_t index);
// The nominal capacity of a KV series model by its size index, bushels per hour.
float kv_model_capacity(std::uint8_t index);
// Bushels per hour per foot of dryer length at full unload rate.
inline constexpr float kBushelsPerFootFourInch = 129.6f;
inline constexpr float kBushelsPerFootSevenInch = 140.62021f;

// A copy of the 300 status bytes with typed access. Views copy the live
// image under the link lock and read from this copy.
class StatusImage {
public:
    StatusImage() { m_bytes.fill(0); }
    explicit StatusImage(const ImageBytes& bytes) : m_bytes(bytes) { }

    const ImageBytes& bytes() const { return m_bytes; }
    ImageBytes& bytes() { return m_bytes; }

    std::uint8_t u8(std::size_t at) const { return at < kImageSize ? m_bytes[at] : 0; }
    bool bit(std::size_t at, int bit) const { return (u8(at) >> bit) & 1; }
    std::uint16_t le16(std::size_t at) const { return static_cast<std::uint16_t>(u8(at) | u8(at + 1) << 8); }
    std::int16_t le16_signed(std::size_t at) const { return static_cast<std::int16_t>(le16(at)); }
    std::uint16_t be16(std::size_t at) const { return static_cast<std::uint16_t>(u8(at) << 8 | u8(at + 1)); }
    std::int16_t be16_signed(std::size_t at) const { return static_cast<std::int16_t>(be16(at)); }
    std::uint32_t le32(std::size_t at) const
    {
        return static_cast<std::uint32_t>(u8(at)) | static_cast<std::uint32_t>(u8(at + 1)) << 8
            | static_cast<std::uint32_t>(u8(at + 2)) << 16 | static_cast<std::uint32_t>(u8(at + 3)) << 24;
    }
    MinSec min_sec(std::size_t at) const { return { u8(at), u8(at + 1) }; }

    // Configuration. Indexes outside their tables give the documented fallback.
    std::uint8_t fan_heater_index() const { return u8(offset::fan_heater_index); }
    int fan_heater_count() const;   // 1, 2, 3, 4 or 6; an unknown index counts as 6
    int module_count() const;       // 1..3; an unknown index counts as 1
    std::optional<int> dryer_length_feet() const; // nullopt for an index past the table
    std::uint8_t drying_mode() const { return u8(offset::drying_mode); }
    bool continuous_flow() const { return drying_mode() == 0; }
    bool staged_batch() const { return drying_mode() == 1; }
    bool metric_units() const { return bit(offset::user_settings, 7); }
    bool dual_plenum() const { return bit(offset::option_flags, 1); }

    // Per plenum and per fan/heater, n = 1..6.
    int plenum_setpoint(int n) const { return le16_signed(per_unit_offset(offset::plenum_setpoints, n, 2)); }
    int plenum_temperature(int n) const { return le16_signed(per_unit_offset(offset::plenum_temperatures, n, 2)); }
    int burner_differential(int n) const { return u8(per_unit_offset(offset::burner_differential, n)); }
    std::uint8_t burner_mode(int n) const { return u8(per_unit_offset(offset::burner_mode, n)); }
    std::uint8_t fan_heater_flags(int n) const { return u8(per_unit_offset(offset::fan_heater_flags, n)); }
    std::uint8_t burner_output(int n) const { return u8(per_unit_offset(offset::burner_output, n)); }
    std::uint8_t plenum_sensor_flags(int n) const { return u8(per_unit_offset(offset::plenum_sensor_flags, n)); }
    std::uint8_t burner_sequence(int n) const { return u8(per_unit_offset(offset::burner_sequence, n)); }
    // True when plenum n exists for the configured number of fan/heaters.
    bool plenum_exists(int n) const { return n >= 1 && n <= fan_heater_count(); }

    // Grain temperatures in whole degrees F.
    int grain_temp(int sensor) const; // sensor 1..3
    // The sensor that grain_temp_select names (0, 1, 2 = sensor 1, 2, 3); 0 F
    // for a selection the board does not define.
    int selected_grain_temp() const
    {
        const std::uint8_t select = u8(offset::grain_temp_select);
        return select <= 2 ? grain_temp(select + 1) : 0;
    }
    int grain_temp_setpoint() const { return le16_signed(offset::grain_temp_setpoint); }
    int grain_temp_high_setpoint() const { return le16_signed(offset::grain_temp_high_setpoint); }
    int grain_temp_low_setpoint() const { return le16_signed(offset::grain_temp_low_setpoint); }
    int plenum_1_low_setpoint() const { return le16_signed(offset::plenum_1_low_setpoint); }
    int plenum_2_low_setpoint() const { return le16_signed(offset::plenum_2_low_setpoint); }
    int max_grain_temp() const { return le16_signed(offset::max_grain_temp); }

    // Moisture in tenths of a percent; grain temperatures at the sensors in tenths of a degree F.
    int discharge_moisture() const { return be16(offset::discharge_moisture); }
    int incoming_moisture() const { return be16(offset::incoming_moisture); }
    int discharge_grain_temp() const { return be16_signed(offset::discharge_grain_temp); }
    int incoming_grain_temp() const { return be16_signed(offset::incoming_grain_temp); }
    int moisture_setpoint() const { return be16(offset::moisture_setpoint); }
    int batch_avg_incoming_moisture() const { return be16(offset::batch_avg_incoming_moisture); }
    int batch_avg_discharge_moisture() const { return be16(offset::batch_avg_discharge_moisture); }
    int dry_moisture_offset() const { return be16_signed(offset::dry_moisture_offset); }
    int wet_moisture_offset() const { return be16_signed(offset::wet_moisture_offset); }
    int dry_temp_offset() const { return be16_signed(offset::dry_temp_offset); }
    int wet_temp_offset() const { return be16_signed(offset::wet_temp_offset); }

    // Grain flow.
    std::uint32_t total_bushels_raw() const { return le32(offset::total_bushels); } // bushels x 3600
    std::uint32_t total_bushels() const { return total_bushels_raw() / 3600; }
    int bushels_per_hour() const { return be16(offset::bushels_per_hour); }
    int meter_roll_speed() const { return be16(offset::meter_roll_speed); }
    int max_unload_rate() const { return be16(offset::max_unload_rate); }
    int min_unload_rate() const { return be16(offset::min_unload_rate); }
    int batch_count() const { return be16(offset::batch_count); }
    int center_adjust_time() const { return le16(offset::center_adjust_time); }

    // Timers.
    MinSec dry_timer() const { return min_sec(offset::dry_timer); }
    MinSec dry_timer_setpoint() const { return min_sec(offset::dry_timer_setpoint); }
    MinSec cool_timer() const { return min_sec(offset::cool_timer); }
    MinSec cool_timer_setpoint() const { return min_sec(offset::cool_timer_setpoint); }
    MinSec unload_timer() const { return min_sec(offset::unload_timer); }
    MinSec unload_timer_setpoint() const { return min_sec(offset::unload_timer_setpoint); }
    MinSec lo_heat_dry_timer() const { return min_sec(offset::lo_heat_dry_timer); }
    MinSec lo_heat_dry_timer_setpoint() const { return min_sec(offset::lo_heat_dry_timer_setpoint); }
    MinSec out_of_grain_time_left() const { return min_sec(offset::out_of_grain_time_left); }
    MinSec out_of_grain_timer() const { return min_sec(offset::out_of_grain_timer); }
    MinSec load_startup_delay() const { return min_sec(offset::load_startup_delay); }
    MinSec unload_cleanout_time() const { return min_sec(offset::unload_cleanout_time); }
    MinSec unload_cleanout_delay() const { return min_sec(offset::unload_cleanout_delay); }
    MinSec fan_start_delay() const { return min_sec(offset::fan_start_delay); }
    MinSec cool_down_time_left() const { return min_sec(offset::cool_down_time_left); }
    MinSec cool_down_timer() const { return min_sec(offset::cool_down_timer); }
    MinSec max_drying_time() const { return min_sec(offset::max_drying_time); }

    // Switch contacts: byte 179..183 (index 0..4), bit 0..7.
    bool switch_input(int byte_index, int bit_number) const;
    bool dryer_type_switch(int bit_number) const { return bit(offset::dryer_type_switch, bit_number); }
    // A KV series dryer: the KV SERIES contact, whatever the other type
    // contacts say. Every screen asks this one question: the speed in
    // hundredths, the timer limits, continuous flow only, no burner mode,
    // the hardware setup by model number and the unload figures by the
    // model's capacity.
    bool kv_series() const { return dryer_type_switch(5); }
    // The meter roll size switch: 4 inch rolls, else 7 inch.
    bool four_inch_rolls() const { return switch_input(4, 1); }
    // What an unload rate of 100 % stands for, in bushels per hour: a KV
    // model's capacity, else the length in feet (0 for an unknown index)
    // times the rolls' bushels per foot. Single precision throughout.
    float full_unload_bushels_per_hour() const;

    std::uint8_t warning_node_id() const { return u8(offset::warning_node_id); }
    std::uint8_t warning_id() const { return u8(offset::warning_id); }
    bool warning_present() const { return warning_node_id() != 0 || warning_id() != 0; }

    std::uint8_t mc_scheme_number() const { return u8(offset::mc_scheme) & 0x07; }

private:
    ImageBytes m_bytes;
};

// The live copy starts as zeros with run_flags preset to "not filling" so
// the status bar does not show LOADING before the first image arrives.
ImageBytes initial_live_copy();

}
