#pragma once

#include "link/status_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace halcyr::link {

// Where a parameter item takes its value bytes from.
enum class ValueSource : std::uint8_t {
    Requested, // the requested-value bytes
    Live,      // bytes of the live copy
};

// How a pending row ends. Applied by the decoder on every good image.
enum class Confirm : std::uint8_t {
    Standard,          // live bytes equal the requested bytes
    Reload,            // a running batch timer: its bytes stay frozen until the echo
    OnChange,          // metering roll speeds: tested only when the reported byte changed
    KnobState,         // the knob state byte: only the metering roll screen ends it
    KnobBlockKnob,     // the knob block carrying live 155..158
    KnobSpeed161,      // parameter 161 carrying live 230
    KnobSpeeds160,     // parameter 160 carrying live 156..158
    KnobBlockScreen,   // the knob block carrying requested 159..162
    PrinterOptions,    // only bit 6 of byte 217 is compared
    OneShot,           // sent once, never compared (clock, printer command)
    UserSettings,      // ended by a matching echo; the save and restore command bits go out once
    CounterCommands,   // standard, plus the bushel counter clear sequence
};

struct ParameterRow {
    std::string_view name;
    std::uint16_t id;            // status offset where the board reports the value
    std::uint8_t count;          // value bytes, 1..5
    ValueSource source;
    std::uint16_t source_offset; // first source byte
    Confirm confirm;

    constexpr bool one_shot() const { return confirm == Confirm::OneShot; }
};

constexpr std::size_t kParameterRowCount = 81;

// The parameter table. Its order is the packing order and never changes.
namespace parameter_rows_table {

using C = Confirm;

constexpr ParameterRow req(std::string_view name, std::uint16_t id, std::uint8_t count, Confirm confirm = C::Standard)
{
    return { name, id, count, ValueSource::Requested, id, confirm };
}
constexpr ParameterRow live(std::string_view name, std::uint16_t id, std::uint8_t count, std::size_t from, Confirm confirm)
{
    return { name, id, count, ValueSource::Live, static_cast<std::uint16_t>(from), confirm };
}

inline constexpr std::array<ParameterRow, kParameterRowCount> kAll { {
    req("fan_heater_index", 3, 1),
    req("module_index", 4, 1),
    req("fuel_type", 5, 1),
    req("load_system", 6, 1),
    req("dryer_length_index", 7, 1),
    req("drying_mode", 8, 1),
    req("dry_timer_setpoint", 11, 2),
    req("dry_timer_reload", 9, 2, C::Reload),
    req("lo_heat_dry_timer_setpoint", 254, 2),
    req("lo_heat_dry_timer_reload", 252, 2, C::Reload),
    req("cool_timer_setpoint", 16, 2),
    req("cool_timer_reload", 14, 2, C::Reload),
    req("unload_timer_setpoint", 21, 2),
    req("unload_timer_reload", 19, 2, C::Reload),
    req("out_of_grain_timer", 26, 2),
    req("load_startup_delay", 31, 2),
    req("unload_cleanout_delay", 41, 2),
    req("fan_start_delay", 46, 2),
    req("metering_options", 49, 1),
    req("plenum_temp_manager", 50, 1),
    req("panel_clock", 53, 5, C::OneShot),
    req("plenum_6_setpoint", 59, 2),
    req("plenum_5_setpoint", 61, 2),
    req("plenum_4_setpoint", 63, 2),
    req("plenum_3_setpoint", 65, 2),
    req("plenum_2_setpoint", 67, 2),
    req("plenum_1_setpoint", 69, 2),
    req("burner_differential_6", 95, 1),
    req("burner_differential_5", 96, 1),
    req("burner_differential_4", 97, 1),
    req("burner_differential_3", 98, 1),
    req("burner_differential_2", 99, 1),
    req("burner_differential_1", 100, 1),
    req("burner_mode_6", 101, 1),
    req("burner_mode_5", 102, 1),
    req("burner_mode_4", 103, 1),
    req("burner_mode_3", 104, 1),
    req("burner_mode_2", 105, 1),
    req("burner_mode_1", 106, 1),
    req("grain_temp_setpoint", 149, 2),
    req("grain_temp_high_setpoint", 151, 2),
    req("grain_temp_low_setpoint", 153, 2),
    req("knob_state", 159, 1, C::KnobState),
    req("meter_roll_high_speed", 156, 1, C::OnChange),
    req("meter_roll_med_speed", 157, 1, C::OnChange),
    req("meter_roll_low_speed", 158, 1, C::OnChange),
    live("knob_block_knob", 159, 4, offset::meter_roll_speed_select, C::KnobBlockKnob),
    live("knob_speed_161", 161, 1, offset::speed_offset, C::KnobSpeed161),
    req("bushel_multiplier", 163, 1),
    req("mc_scheme", 187, 1),
    live("knob_speeds_160", 160, 3, offset::meter_roll_high_speed, C::KnobSpeeds160),
    req("knob_block_screen", 159, 4, C::KnobBlockScreen),
    req("moisture_setpoint", 199, 2),
    req("printer_bin_number", 202, 1),
    req("printer_grain_type", 203, 1),
    req("max_unload_rate", 206, 2),
    req("min_unload_rate", 208, 2),
    req("printer_options", 216, 2, C::PrinterOptions),
    req("printer_commands", 218, 2, C::OneShot),
    req("batch_count", 221, 2),
    req("mc_options", 224, 1),
    req("bracketed_speed_limits_0", 226, 1),
    req("bracketed_speed_limits_1", 227, 1),
    req("bracketed_speed_limits_2", 228, 1),
    req("bracketed_speed_limits_3", 229, 1),
    req("dry_moisture_offset", 232, 2),
    req("wet_moisture_offset", 234, 2),
    req("meter_roll_voltage_max", 236, 1),
    req("meter_roll_voltage_min", 237, 1),
    req("counter_commands", 238, 1, C::CounterCommands),
    req("dry_temp_offset", 241, 2),
    req("wet_temp_offset", 243, 2),
    req("option_flags", 257, 1),
    req("plenum_2_low_setpoint", 258, 2),
    req("plenum_1_low_setpoint", 260, 2),
    req("user_settings", 266, 1, C::UserSettings),
    req("cool_down_timer", 269, 2),
    req("max_drying_time", 274, 2),
    req("max_grain_temp", 277, 2),
    req("data_logger_flags", 289, 1),
    req("sampler_options", 293, 1),
} };

constexpr bool fit_the_image()
{
    for (const ParameterRow& r : kAll)
        if (r.count < 1 || r.count > 5 || r.id + r.count > kImageSize || r.source_offset + r.count > kImageSize)
            return false;
    return true;
}
static_assert(fit_the_image());

static_assert(names_are_unique(kAll), "rows are looked up by name");

}

inline constexpr std::span<const ParameterRow, kParameterRowCount> kParameterRows = parameter_rows_table::kAll;
constexpr std::span<const ParameterRow, kParameterRowCount> parameter_rows() { return kParameterRows; }

// The index of a named row, checked while compiling.
consteval std::size_t row_of(std::string_view name) { return index_named(kParameterRows, name); }

// Rows the code refers to by name; indexes are 0-based.
namespace row {
inline constexpr std::size_t fan_heater_index = row_of("fan_heater_index");
inline constexpr std::size_t drying_mode = row_of("drying_mode");
inline constexpr std::size_t dry_timer_setpoint = row_of("dry_timer_setpoint");
inline constexpr std::size_t dry_timer_reload = row_of("dry_timer_reload");
inline constexpr std::size_t lo_heat_dry_timer_setpoint = row_of("lo_heat_dry_timer_setpoint");
inline constexpr std::size_t lo_heat_dry_timer_reload = row_of("lo_heat_dry_timer_reload");
inline constexpr std::size_t cool_timer_setpoint = row_of("cool_timer_setpoint");
inline constexpr std::size_t cool_timer_reload = row_of("cool_timer_reload");
inline constexpr std::size_t unload_timer_setpoint = row_of("unload_timer_setpoint");
inline constexpr std::size_t unload_timer_reload = row_of("unload_timer_reload");
inline constexpr std::size_t metering_options = row_of("metering_options");
inline constexpr std::size_t panel_clock = row_of("panel_clock");
inline constexpr std::size_t plenum_1_setpoint = row_of("plenum_1_setpoint");
inline constexpr std::size_t knob_state = row_of("knob_state");
// The burner mode row of fan/heater n (1..6, clamped): fan/heater 6 comes first.
inline constexpr std::size_t burner_mode_6 = row_of("burner_mode_6");
constexpr std::size_t burner_mode(int n)
{
    return burner_mode_6 + static_cast<std::size_t>(kMaxFanHeaters - (n < 1 ? 1 : n > kMaxFanHeaters ? kMaxFanHeaters : n));
}
static_assert(kParameterRows[burner_mode(1)].name == "burner_mode_1" && kParameterRows[burner_mode(6)].name == "burner_mode_6");
inline constexpr std::size_t meter_roll_high_speed = row_of("meter_roll_high_speed");
inline constexpr std::size_t meter_roll_med_speed = row_of("meter_roll_med_speed");
inline constexpr std::size_t meter_roll_low_speed = row_of("meter_roll_low_speed");
inline constexpr std::size_t knob_block_knob = row_of("knob_block_knob");
inline constexpr std::size_t knob_speed_161 = row_of("knob_speed_161");
inline constexpr std::size_t mc_scheme = row_of("mc_scheme");
inline constexpr std::size_t knob_speeds_160 = row_of("knob_speeds_160");
inline constexpr std::size_t knob_block_screen = row_of("knob_block_screen");
inline constexpr std::size_t mc_options = row_of("mc_options");
inline constexpr std::size_t printer_options = row_of("printer_options");
inline constexpr std::size_t printer_commands = row_of("printer_commands");
inline constexpr std::size_t counter_commands = row_of("counter_commands");
inline constexpr std::size_t meter_roll_voltage_max = row_of("meter_roll_voltage_max");
inline constexpr std::size_t meter_roll_voltage_min = row_of("meter_roll_voltage_min");
inline constexpr std::size_t user_settings = row_of("user_settings");
inline constexpr std::size_t max_drying_time = row_of("max_drying_time");
inline constexpr std::size_t plenum_temp_manager = row_of("plenum_temp_manager");
inline constexpr std::size_t moisture_setpoint = row_of("moisture_setpoint");
inline constexpr std::size_t bracket_outer_limit = row_of("bracketed_speed_limits_0");
inline constexpr std::size_t bracket_inner_limit = row_of("bracketed_speed_limits_1");
inline constexpr std::size_t bracket_outer_speed = row_of("bracketed_speed_limits_2");
inline constexpr std::size_t bracket_inner_speed = row_of("bracketed_speed_limits_3");
inline constexpr std::size_t dry_moisture_offset = row_of("dry_moisture_offset");
inline constexpr std::size_t wet_moisture_offset = row_of("wet_moisture_offset");
inline constexpr std::size_t dry_temp_offset = row_of("dry_temp_offset");
inline constexpr std::size_t wet_temp_offset = row_of("wet_temp_offset");
inline constexpr std::size_t option_flags = row_of("option_flags");
inline constexpr std::size_t max_grain_temp = row_of("max_grain_temp");
inline constexpr std::size_t sampler_options = row_of("sampler_options");
}

namespace offset {
// The clock has no status field: the board never reports it back.
inline constexpr std::size_t panel_clock = kParameterRows[row_of("panel_clock")].id;
}

// Bits of a row's byte that are commands rather than settings: the save
// (bit 1) and restore (bit 0) of user_settings. They go out in one frame
// and are cleared in the request after it; a request built from the
// reported byte starts with them clear, so that a command the board still
// reports is not sent again.
inline constexpr std::uint8_t kUserSettingsCommandBits = 0x03;
constexpr std::uint8_t command_bits(std::size_t row_index) { return row_index == row::user_settings ? kUserSettingsCommandBits : 0; }

// The row that takes its value from the requested bytes of parameter `id`
// with `count` bytes; kParameterRowCount when there is none.
std::size_t find_parameter_row(std::uint16_t id, std::size_t count);

constexpr std::size_t kRequestBufferSize = 1000;
constexpr std::size_t kMaxRequestFrame = 108;

// Requested values and pending flags: everything the screens and timers ask
// the board to change. Guarded by the link lock.
struct ParameterState {
    ImageBytes requested {};
    std::array<std::uint8_t, kParameterRowCount> pending {};
    // The metering speeds are set on the touch screen (1) or with the knob (0).
    std::uint8_t speed_by_touch_screen = 0;
};

// Writes the row's value bytes into the requested buffer, then flags it.
// Rows whose value comes from the live copy only take the flag. Returns
// false for a wrong byte count or row.
bool request_change(ParameterState& state, std::size_t row_index, std::span<const std::uint8_t> bytes);
bool request_change(ParameterState& state, std::uint16_t parameter_id, std::span<const std::uint8_t> bytes);

// The result of packing the pending rows into a request frame.
struct AssembledRequest {
    std::size_t length = 0;     // byte 0 of the frame: items + header + CRC
    std::size_t item_count = 0;
    // Rows packed into this frame. One-shot rows lose their flags, and
    // user_settings its save and restore command bits, only when the frame
    // really goes out (commit_sent_request), so a frame that the reconnect
    // hold-off replaces by the idle frame loses no command.
    std::array<bool, kParameterRowCount> packed {};

    bool usable() const { return item_count > 0; }
};

// Packs every pending row, in table order, into `frame` with the CRC
// appended. Rows that would start at a running length of 100 or more stay
// pending for the next cycle (the fan/heater count and clock rows are exempt).
// Allocates nothing.
AssembledRequest assemble_request(const ParameterState& state, const ImageBytes& live, std::span<std::uint8_t, kRequestBufferSize> frame);

// The assembled frame was written: one-shot rows end, and the save and
// restore command bits of user_settings are cleared so they are not
// repeated; its settings bits stay pending until the board reports them.
void commit_sent_request(ParameterState& state, const AssembledRequest& request);

// The frames that carry no items.
inline constexpr std::array<std::uint8_t, 7> kIdleFrame { 0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0 };
// Byte 0 says 6, but the board expects exactly these four bytes.
inline constexpr std::array<std::uint8_t, 4> kReconnectFrame { 0x06, 0x00, 0x02, 0x10 };

// The knob block as the metering roll screen works on it: requested byte
// 159 (which speed the knob or the arrows adjust: 0 low, 1 normal, 2 high)
// and 160..162 (the working high, normal and low speeds).
struct KnobBlock {
    std::uint8_t selector = 0;
    std::uint8_t high = 0;
    std::uint8_t normal = 0;
    std::uint8_t low = 0;
    bool operator==(const KnobBlock&) const = default;
};

// The knob state rule: where the selector goes when the 2 speed scheme
// (`scheme` bits 0-5 equal to 1) steps it. The UNLOAD 1 SPEED switch holds
// it at normal; ON / OFF operation (bit 6) or low goes to high; high goes
// to low. Any other scheme leaves it as it is.
std::uint8_t knob_state_step(std::uint8_t selector, std::uint8_t scheme, bool unload_one_speed);

// Sets requested byte 159 from the knob state rule the metering roll screen uses.
void apply_knob_state_rule(ParameterState& state, const ImageBytes& live);

}
