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
    UserSettings,      // one-shot, but also ended by a matching echo
    CounterCommands,   // standard, plus the bushel counter clear sequence
};

struct ParameterRow {
    std::string_view name;
    std::uint16_t id;            // status offset where the board reports the value
    std::uint8_t count;          // value bytes, 1..5
    ValueSource source;
    std::uint16_t source_offset; // first source byte
    Confirm confirm;

    bool one_shot() const { return confirm == Confirm::OneShot || confirm == Confirm::UserSettings; }
};

constexpr std::size_t kParameterRowCount = 81;

// Rows the code refers to by position. Indexes are 0-based: the table's
// first row is index 0.
namespace row {
constexpr std::size_t fan_heater_index = 0;
constexpr std::size_t drying_mode = 5;
constexpr std::size_t dry_timer_setpoint = 6;
constexpr std::size_t dry_timer_reload = 7;
constexpr std::size_t lo_heat_dry_timer_setpoint = 8;
constexpr std::size_t lo_heat_dry_timer_reload = 9;
constexpr std::size_t cool_timer_setpoint = 10;
constexpr std::size_t cool_timer_reload = 11;
constexpr std::size_t unload_timer_setpoint = 12;
constexpr std::size_t unload_timer_reload = 13;
constexpr std::size_t panel_clock = 20;
constexpr std::size_t plenum_1_setpoint = 26;
constexpr std::size_t knob_state = 42;
constexpr std::size_t meter_roll_high_speed = 43;
constexpr std::size_t meter_roll_med_speed = 44;
constexpr std::size_t meter_roll_low_speed = 45;
constexpr std::size_t knob_block_knob = 46;
constexpr std::size_t knob_speed_161 = 47;
constexpr std::size_t mc_scheme = 49;
constexpr std::size_t knob_speeds_160 = 50;
constexpr std::size_t knob_block_screen = 51;
constexpr std::size_t printer_options = 57;
constexpr std::size_t printer_commands = 58;
constexpr std::size_t counter_commands = 69;
constexpr std::size_t user_settings = 75;
constexpr std::size_t max_drying_time = 77;
}

std::span<const ParameterRow, kParameterRowCount> parameter_rows();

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
    // One-shot rows packed into this frame. They lose their flags only when
    // the frame really goes out (commit_sent_request), so a frame that the
    // reconnect hold-off replaces by the idle frame loses no command.
    std::array<bool, kParameterRowCount> one_shots_packed {};

    bool usable() const { return item_count > 0; }
};

// Packs every pending row, in table order, into `frame` with the CRC
// appended. Rows that would start at a running length of 100 or more stay
// pending for the next cycle (the fan/heater count and clock rows are exempt).
// Allocates nothing.
AssembledRequest assemble_request(const ParameterState& state, const ImageBytes& live, std::span<std::uint8_t, kRequestBufferSize> frame);

// The assembled frame was written: one-shot rows end, and the save and
// restore command bits of user_settings are cleared so they are not repeated.
void commit_sent_request(ParameterState& state, const AssembledRequest& request);

// The frames that carry no items.
inline constexpr std::array<std::uint8_t, 7> kIdleFrame { 0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0 };
// Byte 0 says 6, but the board expects exactly these four bytes.
inline constexpr std::array<std::uint8_t, 4> kReconnectFrame { 0x06, 0x00, 0x02, 0x10 };

// Sets requested byte 159 from the knob state rule the metering roll screen uses.
void apply_knob_state_rule(ParameterState& state, const ImageBytes& live);

}
