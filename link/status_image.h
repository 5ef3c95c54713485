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

// Every byte of the image, in offset order, each byte in exactly one row.
std::span<const Field> status_fields();

const Field* find_field(std::string_view name);
const Field* field_at(std::size_t offset); // the row holding this byte

// Offset of entry `index` of an array field (fan/heater number for
// per-fan/heater arrays, 0-based for forward arrays); nullopt when out of range.
std::optional<std::size_t> entry_offset(const Field& field, int index);

// Reads or writes one entry with the field's encoding. Min:sec values are
// in seconds. write_entry refuses a value the encoding cannot hold.
std::int64_t read_entry(std::span<const std::uint8_t, kImageSize> image, const Field& field, std::size_t offset);
bool write_entry(std::span<std::uint8_t, kImageSize> image, const Field& field, std::size_t offset, std::int64_t value);

// Named offsets of the fields the panel code reads or writes directly.
namespace offset {
constexpr std::size_t fan_heater_index = 3;
constexpr std::size_t module_index = 4;
constexpr std::size_t fuel_type = 5;
constexpr std::size_t load_system = 6;
constexpr std::size_t dryer_length_index = 7;
constexpr std::size_t drying_mode = 8;
constexpr std::size_t dry_timer = 9;
constexpr std::size_t dry_timer_setpoint = 11;
constexpr std::size_t dry_timer_flags = 13;
constexpr std::size_t cool_timer = 14;
constexpr std::size_t cool_timer_setpoint = 16;
constexpr std::size_t unload_timer = 19;
constexpr std::size_t unload_timer_setpoint = 21;
constexpr std::size_t out_of_grain_time_left = 24;
constexpr std::size_t out_of_grain_timer = 26;
constexpr std::size_t load_flags = 28;
constexpr std::size_t load_startup_delay = 31;
constexpr std::size_t unload_cleanout_time = 39;
constexpr std::size_t unload_cleanout_delay = 41;
constexpr std::size_t unload_flags = 43;
constexpr std::size_t fan_start_delay = 46;
constexpr std::size_t metering_options = 49;
constexpr std::size_t plenum_temp_manager = 50;
constexpr std::size_t mc_auto_countdown = 52;
constexpr std::size_t panel_clock = 53;
constexpr std::size_t output_flags = 58;
constexpr std::size_t plenum_setpoints = 59;    // plenum 6 first
constexpr std::size_t plenum_temperatures = 71; // plenum 6 first
constexpr std::size_t grain_temp_3 = 89;
constexpr std::size_t grain_temp_2 = 91;
constexpr std::size_t grain_temp_1 = 93;
constexpr std::size_t burner_differential = 95;
constexpr std::size_t burner_mode = 101;
constexpr std::size_t fan_heater_flags = 113;
constexpr std::size_t burner_output = 125;
constexpr std::size_t plenum_sensor_flags = 131;
constexpr std::size_t burner_sequence = 143;
constexpr std::size_t grain_temp_setpoint = 149;
constexpr std::size_t grain_temp_high_setpoint = 151;
constexpr std::size_t grain_temp_low_setpoint = 153;
constexpr std::size_t meter_roll_speed_select = 155;
constexpr std::size_t meter_roll_high_speed = 156;
constexpr std::size_t meter_roll_med_speed = 157;
constexpr std::size_t meter_roll_low_speed = 158;
constexpr std::size_t meter_roll_knob = 159;
constexpr std::size_t bushel_multiplier = 163;
constexpr std::size_t total_bushels = 164;
constexpr std::size_t picture_flags_a = 168;
constexpr std::size_t picture_flags_b = 169;
constexpr std::size_t run_flags = 171;
constexpr std::size_t unload_flags_b = 172;
constexpr std::size_t bushels_per_hour = 173;
constexpr std::size_t light_short_flags = 177;
constexpr std::size_t switch_inputs = 179;
constexpr std::size_t grain_temp_select = 184;
constexpr std::size_t warning_id = 185;
constexpr std::size_t warning_node_id = 186;
constexpr std::size_t mc_scheme = 187;
constexpr std::size_t dryer_flags = 188;
constexpr std::size_t discharge_moisture = 189;
constexpr std::size_t incoming_moisture = 191;
constexpr std::size_t discharge_grain_temp = 193;
constexpr std::size_t incoming_grain_temp = 195;
constexpr std::size_t meter_roll_speed = 197;
constexpr std::size_t moisture_setpoint = 199;
constexpr std::size_t mc_type = 201;
constexpr std::size_t printer_bin_number = 202;
constexpr std::size_t printer_grain_type = 203;
constexpr std::size_t max_unload_rate = 206;
constexpr std::size_t min_unload_rate = 208;
constexpr std::size_t printer_options = 216;
constexpr std::size_t printer_commands = 218;
constexpr std::size_t mc_speed_step = 220;
constexpr std::size_t batch_count = 221;
constexpr std::size_t mc_speed_tenths = 223;
constexpr std::size_t mc_options = 224;
constexpr std::size_t dryer_type_switch = 225;
constexpr std::size_t bracketed_speed_limits = 226;
constexpr std::size_t speed_offset = 230;
constexpr std::size_t dry_moisture_offset = 232;
constexpr std::size_t wet_moisture_offset = 234;
constexpr std::size_t meter_roll_voltage_limits = 236;
constexpr std::size_t counter_commands = 238;
constexpr std::size_t light_active_flags = 239;
constexpr std::size_t dry_temp_offset = 241;
constexpr std::size_t wet_temp_offset = 243;
constexpr std::size_t mc_speed_value = 245;
constexpr std::size_t batch_avg_incoming_moisture = 247;
constexpr std::size_t batch_avg_discharge_moisture = 249;
constexpr std::size_t lo_heat_dry_timer = 252;
constexpr std::size_t lo_heat_dry_timer_setpoint = 254;
constexpr std::size_t option_flags = 257;
constexpr std::size_t plenum_2_low_setpoint = 258;
constexpr std::size_t plenum_1_low_setpoint = 260;
constexpr std::size_t user_settings = 266;
constexpr std::size_t cool_down_time_left = 267;
constexpr std::size_t cool_down_timer = 269;
constexpr std::size_t stop_state = 271;
constexpr std::size_t max_drying_time = 274;
constexpr std::size_t max_grain_temp = 277;
constexpr std::size_t data_logger_flags = 289;
constexpr std::size_t center_adjust_time = 290;
constexpr std::size_t sampler_state = 292;
constexpr std::size_t sampler_options = 293;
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
    bool kv_series() const { return dryer_type_switch(5); }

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
