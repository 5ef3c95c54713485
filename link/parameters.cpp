/*
 * Keeps the requested parameter values and pending flags and turns them into request frames.
 * request_change copies a row's bytes into the requested buffer and flags the row.
 * assemble_request packs each flagged row, in table order, as id, count and value bytes taken from
 * the requested buffer or the live copy; it leaves the flags untouched. commit_sent_request runs
 * only once that frame is written, ending one-shot rows and clearing the user_settings command
 * bits. apply_knob_state_rule rewrites requested byte 159 from live scheme and switch bits.
 */
#include "link/parameters.h"

#include "common/crc16.h"

#include <algorithm>

namespace halcyr::link {

namespace {


// A non-exempt row is packed only while the running length, header included, is below this; one
// that would start later waits for another frame.
constexpr std::size_t kPackLimit = 100;

}

// Only Requested rows match, so the live-sourced rows sharing ids 159, 160 and 161 are never
// found; the count tells knob_state (1 byte) from knob_block_screen (4 bytes).
std::size_t find_parameter_row(std::uint16_t id, std::size_t count)
{
    for (std::size_t i = 0; i < kParameterRows.size(); ++i)
        if (kParameterRows[i].id == id && kParameterRows[i].count == count && kParameterRows[i].source == ValueSource::Requested)
            return i;
    return kParameterRowCount;
}

bool request_change(ParameterState& state, std::size_t row_index, std::span<const std::uint8_t> bytes)
{
    // The kParameterRowCount sentinel from find_parameter_row fails here.
    if (row_index >= kParameterRowCount)
        return false;
    const ParameterRow& r = kParameterRows[row_index];
    if (r.source == ValueSource::Requested) {
        // plenum_1_setpoint, for example, takes exactly 2 bytes.
        if (bytes.size() != r.count)
            return false;
        // For Requested rows source_offset equals the id, so the requested buffer mirrors the
        // status image layout.
        std::copy(bytes.begin(), bytes.end(), state.requested.begin() + r.source_offset);
    } else if (!bytes.empty()) {
        // Live rows take their bytes at packing time, so only an empty span is accepted.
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
    // Bytes 0 and 1 are length and item count, set after the loop.
    std::size_t length = 2;
    for (std::size_t i = 0; i < kParameterRows.size(); ++i) {
        if (!state.pending[i])
            continue;
        const ParameterRow& r = kParameterRows[i];
        bool exempt = i == row::fan_heater_index || i == row::panel_clock;
        // The loop continues rather than stopping, so panel_clock, later in the table, still goes
        // in past the limit.
        if (!exempt && length >= kPackLimit)
            continue;
        frame[length] = static_cast<std::uint8_t>(r.id >> 8);
        frame[length + 1] = static_cast<std::uint8_t>(r.id & 0xFF);
        frame[length + 2] = r.count;
        const std::uint8_t* src = (r.source == ValueSource::Requested ? state.requested.data() : live.data()) + r.source_offset;
        std::copy(src, src + r.count, frame.begin() + static_cast<std::ptrdiff_t>(length + 3));
        // A 2-byte row adds 3 + 2 = 5.
        length += 3u + r.count;
        ++out.item_count;
        out.packed[i] = true;
    }
    frame[1] = static_cast<std::uint8_t>(out.item_count);
    // Adds the 2 CRC bytes: one 2-byte item gives 2 + 5 + 2 = 9.
    out.length = length + 2;
    frame[0] = static_cast<std::uint8_t>(out.length);
    append_crc16(frame, length);
    return out;
}

// Rows that are not one-shot stay pending until the board reports them.
void commit_sent_request(ParameterState& state, const AssembledRequest& request)
{
    for (std::size_t i = 0; i < kParameterRowCount; ++i)
        if (request.packed[i] && kParameterRows[i].one_shot())
            state.pending[i] = 0;
    if (request.packed[row::user_settings])
        state.requested[offset::user_settings] &= static_cast<std::uint8_t>(~kUserSettingsCommandBits);
}

std::uint8_t knob_state_step(std::uint8_t selector, std::uint8_t scheme, bool unload_one_speed)
{
    // Scheme 0x41 passes this test and, with the switch open, returns 2 through the bit 6 check.
    if ((scheme & 0x3F) != 1)
        return selector;
    if (unload_one_speed)
        return 1;
    if ((scheme & 0x40) || selector == 0)
        return 2;
    if (selector == 2)
        return 0;
    // Selector 1, or any value above 2, stays unchanged.
    return selector;
}

void apply_knob_state_rule(ParameterState& state, const ImageBytes& live)
{
    std::uint8_t& knob = state.requested[offset::meter_roll_knob];
    // Bit 1 of the first switch input byte.
    bool unload_one_speed = live[offset::switch_inputs] & 0x02;
    knob = knob_state_step(knob, live[offset::mc_scheme], unload_one_speed);
}

}
