#include "link/parameters.h"

#include "common/crc16.h"

#include <algorithm>

namespace halcyr::link {

namespace {

using C = Confirm;

constexpr ParameterRow req(std::string_view name, std::uint16_t id, std::uint8_t count, Confirm confirm = C::Standard)
{
    return { name, id, count, ValueSource::Requested, id, confirm };
}
constexpr ParameterRow live(std::string_view name, std::uint16_t id, std::uint8_t count, std::uint16_t from, Confirm confirm)
{
    return { name, id, count, ValueSource::Live, from, confirm };
}

// The packing order is this table's order and never changes.
constexpr std::array<ParameterRow, kParameterRowCount> s_rows { {
    req("fan_heater_index", 3, 1),
    req("module_index", 4, 1),
    req("fuel_type", 5, 1),
    req("load_system", 6, 1),
    req("dryer_length_index", 7, 1),
    req("drying_mode", 8, 1),
    req("dry_timer_setpoint", 11, 2),
    req("dry_timer", 9, 2, C::Reload),
    req("lo_heat_dry_timer_setpoint", 254, 2),
    req("lo_heat_dry_timer", 252, 2, C::Reload),
    req("cool_timer_setpoint", 16, 2),
    req("cool_timer", 14, 2, C::Reload),
    req("unload_timer_setpoint", 21, 2),
    req("unload_timer", 19, 2, C::Reload),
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
    req("meter_roll_knob_state", 159, 1, C::KnobState),
    req("meter_roll_high_speed", 156, 1, C::OnChange),
    req("meter_roll_med_speed", 157, 1, C::OnChange),
    req("meter_roll_low_speed", 158, 1, C::OnChange),
    live("meter_roll_knob_block_knob", 159, 4, 155, C::KnobBlockKnob),
    live("meter_roll_knob_161", 161, 1, 230, C::KnobSpeed161),
    req("bushel_multiplier", 163, 1),
    req("mc_scheme", 187, 1),
    live("meter_roll_knob_160", 160, 3, 156, C::KnobSpeeds160),
    req("meter_roll_knob_block_screen", 159, 4, C::KnobBlockScreen),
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

constexpr bool rows_fit_the_image()
{
    for (const ParameterRow& r : s_rows)
        if (r.count < 1 || r.count > 5 || r.id + r.count > kImageSize || r.source_offset + r.count > kImageSize)
            return false;
    return true;
}
static_assert(rows_fit_the_image());
static_assert(s_rows[row::panel_clock].id == 53 && s_rows[row::user_settings].id == 266);
static_assert(s_rows[row::knob_block_screen].id == 159 && s_rows[row::knob_block_screen].count == 4);
static_assert(s_rows[row::counter_commands].id == 238 && s_rows[row::max_drying_time].id == 274);
static_assert(s_rows[row::plenum_1_setpoint].id == 69 && s_rows[row::printer_commands].id == 218);

constexpr std::size_t kPackLimit = 100;
constexpr std::uint8_t kUserSettingsCommandBits = 0x03;

}

std::span<const ParameterRow, kParameterRowCount> parameter_rows() { return s_rows; }

std::size_t find_parameter_row(std::uint16_t id, std::size_t count)
{
    for (std::size_t i = 0; i < s_rows.size(); ++i)
        if (s_rows[i].id == id && s_rows[i].count == count && s_rows[i].source == ValueSource::Requested)
            return i;
    return kParameterRowCount;
}

bool request_change(ParameterState& state, std::size_t row_index, std::span<const std::uint8_t> bytes)
{
    if (row_index >= kParameterRowCount)
        return false;
    const ParameterRow& r = s_rows[row_index];
    if (r.source == ValueSource::Requested) {
        if (bytes.size() != r.count)
            return false;
        std::copy(bytes.begin(), bytes.end(), state.requested.begin() + r.source_offset);
    } else if (!bytes.empty()) {
        return false;
    }
    state.pending[row_index] = 1;
    return true;
}

bool request_change(ParameterState& state, std::uint16_t parameter_id, std::span<const std::uint8_t> bytes)
{
    return request_change(state, find_parameter_row(parameter_id, bytes.size()), bytes);
}

AssembledRequest assemble_request(const ParameterState& state, const ImageBytes& live, std::span<std::uint8_t, kRequestBufferSize> frame)
{
    AssembledRequest out;
    std::size_t length = 2;
    for (std::size_t i = 0; i < s_rows.size(); ++i) {
        if (!state.pending[i])
            continue;
        const ParameterRow& r = s_rows[i];
        bool exempt = r.id == 3 || r.id == 53;
        if (!exempt && length >= kPackLimit)
            continue;
        frame[length] = static_cast<std::uint8_t>(r.id >> 8);
        frame[length + 1] = static_cast<std::uint8_t>(r.id & 0xFF);
        frame[length + 2] = r.count;
        const std::uint8_t* src = (r.source == ValueSource::Requested ? state.requested.data() : live.data()) + r.source_offset;
        std::copy(src, src + r.count, frame.begin() + static_cast<std::ptrdiff_t>(length + 3));
        length += 3u + r.count;
        ++out.item_count;
        if (r.one_shot())
            out.one_shots_packed[i] = true;
    }
    frame[1] = static_cast<std::uint8_t>(out.item_count);
    out.length = length + 2;
    frame[0] = static_cast<std::uint8_t>(out.length);
    append_crc16(frame, length);
    return out;
}

void commit_sent_request(ParameterState& state, const AssembledRequest& request)
{
    for (std::size_t i = 0; i < kParameterRowCount; ++i) {
        if (!request.one_shots_packed[i])
            continue;
        state.pending[i] = 0;
        if (i == row::user_settings)
            state.requested[offset::user_settings] &= static_cast<std::uint8_t>(~kUserSettingsCommandBits);
    }
}

void apply_knob_state_rule(ParameterState& state, const ImageBytes& live)
{
    std::uint8_t scheme = live[offset::mc_scheme];
    if ((scheme & 0x3F) != 1)
        return;
    std::uint8_t& knob = state.requested[offset::meter_roll_knob];
    bool unload_one_speed = live[offset::switch_inputs] & 0x02;
    if (unload_one_speed)
        knob = 1;
    else if ((scheme & 0x40) || knob == 0)
        knob = 2;
    else if (knob == 2)
        knob = 0;
}

}
