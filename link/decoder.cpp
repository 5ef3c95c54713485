#include "link/decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace halcyr::link {

namespace {

using V = View;

enum class Effect : std::uint8_t {
    None,
    DryingMode,       // byte 8
    Options,          // byte 257
    Switches,         // byte 179
    FillTime,         // bytes 24-25
    LoadEdges,        // byte 58, looked at before the copy
    Warning,          // bytes 185-186, taken as one pair
    Scheme,           // byte 187, looked at before the copy
    DefaultsSwitch,   // byte 188
    Units,            // byte 266
    KnobState,        // byte 159: copied only on a push of the knob
    ReloadTimer,      // a running batch timer: frozen while its reload is pending
};

// How a span of the image is cut into units that are compared as a whole.
enum class Cut : std::uint8_t {
    Whole,     // one unit
    Bytes,     // one unit per byte
    Pairs,     // one unit per two bytes
    Plenums1,  // six one-byte entries, plenum 6 first; repaint only for plenums that exist
    Plenums2,  // six two-byte entries, plenum 6 first; repaint only for plenums that exist
};

struct Span {
    std::uint16_t offset;
    std::uint8_t size;
    Cut cut;
    ViewSet views;
    Effect effect = Effect::None;
};

// Every byte that the panel copies, in offset order, with the views that
// show it. Bytes not listed are not interpreted and never copied.
constexpr Span s_spans[] = {
    // The diagnostics screen counts only the installed fan/heaters' burner
    // modes, and reads the air switch flags of bytes 118 and 148.
    { 3, 1, Cut::Whole, { V::CustomView, V::Diagnostics } },
    { 4, 4, Cut::Bytes, {} },
    { 8, 1, Cut::Whole, { V::BatchDrying, V::SetupSelection }, Effect::DryingMode },
    { 9, 2, Cut::Whole, { V::BatchDrying }, Effect::ReloadTimer },
    { 11, 2, Cut::Whole, { V::BatchDrying } },
    { 13, 1, Cut::Whole, { V::BatchDrying } },
    { 14, 2, Cut::Whole, { V::BatchDrying }, Effect::ReloadTimer },
    { 16, 2, Cut::Whole, { V::BatchDrying } },
    { 18, 1, Cut::Whole, { V::BatchDrying } },
    { 19, 2, Cut::Whole, { V::BatchDrying }, Effect::ReloadTimer },
    { 21, 2, Cut::Whole, { V::BatchDrying } },
    { 23, 1, Cut::Whole, { V::BatchDrying } },
    { 24, 2, Cut::Whole, { V::RightStatusBar }, Effect::FillTime },
    { 26, 2, Cut::Whole, { V::OutOfGrainChild } },
    { 28, 1, Cut::Whole, { V::RightStatusBar } },
    { 29, 2, Cut::Whole, {} },
    { 31, 2, Cut::Whole, { V::LoadDelayChild } },
    { 39, 2, Cut::Whole, { V::RightStatusBar } },
    { 41, 2, Cut::Whole, { V::UnloadDelayChild } },
    { 43, 1, Cut::Whole, { V::RightStatusBar } },
    { 44, 2, Cut::Whole, {} },
    { 46, 2, Cut::Whole, { V::FanDelayChild } },
    { 49, 1, Cut::Whole, { V::DryerPic } },
    { 50, 1, Cut::Whole, {} },
    { 51, 1, Cut::Whole, {} },
    { 52, 1, Cut::Whole, { V::DryerPic, V::MeteringRollSpeed, V::RightStatusBar } },
    { 58, 1, Cut::Whole, {}, Effect::LoadEdges },
    // Setpoints repaint their views for every plenum, configured or not.
    { 59, 4, Cut::Pairs, { V::PlenumSetpointChild } }, // plenums 6 and 5
    { 63, 8, Cut::Pairs, { V::PlenumSetpointChild, V::CustomView } }, // plenums 4 to 1
    { 71, 12, Cut::Plenums2, { V::CustomView } },
    { 83, 6, Cut::Whole, {} },
    { 89, 2, Cut::Whole, {} },
    { 91, 2, Cut::Whole, {} },
    { 93, 2, Cut::Whole, {} },
    { 95, 6, Cut::Bytes, {} },
    { 101, 6, Cut::Bytes, { V::Diagnostics } },
    { 113, 5, Cut::Bytes, { V::RightStatusBar } },
    { 118, 1, Cut::Whole, { V::RightStatusBar, V::Diagnostics } },
    { 125, 23, Cut::Plenums1, { V::CustomView } },
    { 148, 1, Cut::Whole, { V::CustomView, V::Diagnostics } }, // plenum 1, always there
    // The setpoints are also the centre row of the bracketed setup.
    { 149, 2, Cut::Whole, { V::GrainTempSetpointChild, V::BracketedSetup } },
    { 151, 2, Cut::Whole, { V::DryerPic, V::GrainTempSetpointChild } },
    { 153, 2, Cut::Whole, { V::DryerPic, V::GrainTempSetpointChild } },
    { 155, 1, Cut::Whole, {} },
    { 156, 3, Cut::Bytes, { V::MeteringRollSpeed } },
    { 159, 1, Cut::Whole, { V::MeteringRollSpeed }, Effect::KnobState },
    { 160, 3, Cut::Bytes, { V::MeteringRollSpeed } },
    { 163, 1, Cut::Whole, {} },
    { 164, 4, Cut::Whole, { V::UnloadBushelsSetup } },
    { 168, 2, Cut::Bytes, { V::DryerPic } },
    { 171, 1, Cut::Whole, { V::RightStatusBar, V::AverageValues, V::BatchDrying } },
    { 172, 1, Cut::Whole, { V::RightStatusBar, V::AverageValues } },
    { 173, 2, Cut::Whole, {} },
    { 175, 2, Cut::Whole, {} },
    // The shorted outputs are shown beside the activated ones.
    { 177, 2, Cut::Bytes, { V::LampOutputs } },
    { 179, 1, Cut::Whole, { V::SwitchTest, V::OutOfGrainChild, V::MiscButton }, Effect::Switches },
    { 180, 4, Cut::Bytes, { V::SwitchTest } },
    { 184, 1, Cut::Whole, {} },
    { 185, 2, Cut::Whole, {}, Effect::Warning },
    // The bracketed setup's group title names the reported scheme.
    { 187, 1, Cut::Whole, { V::MeteringRollSpeed, V::BracketedSetup }, Effect::Scheme },
    { 188, 1, Cut::Whole, { V::RightStatusBar }, Effect::DefaultsSwitch },
    { 189, 2, Cut::Whole, { V::MoistureCalibration } },
    { 191, 2, Cut::Whole, { V::MoistureCalibration } },
    { 193, 2, Cut::Whole, { V::MoistureCalibration } },
    { 195, 2, Cut::Whole, { V::MoistureCalibration } },
    { 197, 2, Cut::Whole, {} },
    { 199, 2, Cut::Whole, { V::MoistureSetpoint, V::BracketedSetup } },
    { 201, 1, Cut::Whole, { V::MeteringRollSpeed, V::MoistureSetpoint } },
    { 202, 2, Cut::Bytes, {} },
    { 206, 2, Cut::Whole, {} },
    { 208, 2, Cut::Whole, {} },
    { 216, 2, Cut::Bytes, {} },
    { 218, 2, Cut::Bytes, { V::MoistureCalibration } },
    { 220, 1, Cut::Whole, { V::DryerPic } },
    { 221, 2, Cut::Whole, { V::BatchDrying } },
    { 223, 1, Cut::Whole, { V::DryerPic } },
    { 224, 1, Cut::Whole, {} },
    { 225, 1, Cut::Whole, { V::SwitchTest, V::CustomView } },
    { 226, 4, Cut::Bytes, {} },
    { 230, 1, Cut::Whole, { V::BracketedSetup } },
    { 232, 2, Cut::Whole, { V::MoistureCalibration } },
    { 234, 2, Cut::Whole, { V::MoistureCalibration } },
    { 236, 3, Cut::Bytes, {} },
    { 239, 2, Cut::Bytes, { V::LampOutputs } },
    { 241, 2, Cut::Whole, { V::MoistureCalibration } },
    { 243, 2, Cut::Whole, { V::MoistureCalibration } },
    { 245, 1, Cut::Whole, { V::DryerPic } },
    { 246, 1, Cut::Whole, {} },
    { 247, 2, Cut::Whole, { V::BatchDrying, V::DryerPic } },
    { 249, 2, Cut::Whole, { V::DryerPic } },
    { 251, 1, Cut::Whole, { V::DryerPic } },
    { 252, 2, Cut::Whole, { V::BatchDrying }, Effect::ReloadTimer },
    { 254, 2, Cut::Whole, { V::BatchDrying } },
    { 257, 1, Cut::Whole, { V::BatchDrying, V::MiscButton }, Effect::Options },
    { 258, 2, Cut::Whole, { V::PlenumSetpointChild } },
    { 260, 2, Cut::Whole, { V::PlenumSetpointChild } },
    { 262, 2, Cut::Bytes, { V::BatchDrying, V::DryerPic } },
    { 264, 2, Cut::Bytes, { V::BatchDrying } },
    { 266, 1, Cut::Whole, {}, Effect::Units },
    { 267, 2, Cut::Whole, {} },
    { 269, 2, Cut::Whole, { V::FanDelayChild } },
    { 271, 1, Cut::Whole, { V::RightStatusBar } },
    { 272, 2, Cut::Whole, {} },
    { 274, 2, Cut::Whole, { V::StagedBatchSetup } },
    { 277, 2, Cut::Whole, { V::StagedBatchSetup } },
    { 279, 6, Cut::Whole, {} },
    { 287, 2, Cut::Whole, {} },
    { 289, 1, Cut::Whole, {} },
    { 290, 2, Cut::Whole, { V::RightStatusBar } },
    { 292, 2, Cut::Bytes, {} },
};

struct Unit {
    std::uint16_t offset = 0;
    std::uint8_t size = 0;
    std::uint8_t plenum = 0; // 1..6 for a per-plenum entry, 0 otherwise
    ViewSet views;
    Effect effect = Effect::None;
};

constexpr std::size_t count_units()
{
    std::size_t n = 0;
    for (const Span& s : s_spans) {
        switch (s.cut) {
        case Cut::Whole:
            n += 1;
            break;
        case Cut::Bytes:
        case Cut::Plenums1:
            n += s.size;
            break;
        case Cut::Pairs:
        case Cut::Plenums2:
            n += s.size / 2u;
            break;
        }
    }
    return n;
}

constexpr std::size_t kUnitCount = count_units();

// Entry k of a per-plenum array holds plenum 6 - (k mod 6).
constexpr std::uint8_t plenum_of_entry(std::size_t entry) { return static_cast<std::uint8_t>(6 - entry % 6); }

constexpr std::array<Unit, kUnitCount> make_units()
{
    std::array<Unit, kUnitCount> units {};
    std::size_t n = 0;
    for (const Span& s : s_spans) {
        auto add = [&](std::size_t at, std::size_t size, std::uint8_t plenum) {
            units[n++] = Unit { static_cast<std::uint16_t>(at), static_cast<std::uint8_t>(size), plenum, s.views, s.effect };
        };
        switch (s.cut) {
        case Cut::Whole:
            add(s.offset, s.size, 0);
            break;
        case Cut::Bytes:
            for (std::size_t i = 0; i < s.size; ++i)
                add(s.offset + i, 1, 0);
            break;
        case Cut::Pairs:
            for (std::size_t i = 0; i < s.size / 2u; ++i)
                add(s.offset + 2 * i, 2, 0);
            break;
        case Cut::Plenums1:
            for (std::size_t i = 0; i < s.size; ++i)
                add(s.offset + i, 1, plenum_of_entry(i));
            break;
        case Cut::Plenums2:
            // A whole array starting with plenum 6.
            for (std::size_t i = 0; i < s.size / 2u; ++i)
                add(s.offset + 2 * i, 2, plenum_of_entry(i));
            break;
        }
    }
    return units;
}

constexpr std::array<Unit, kUnitCount> s_units = make_units();

constexpr bool units_ascend()
{
    for (std::size_t i = 1; i < s_units.size(); ++i)
        if (s_units[i].offset < s_units[i - 1].offset + s_units[i - 1].size)
            return false;
    return s_units.back().offset + s_units.back().size <= kImageSize;
}
static_assert(units_ascend());

// Rows whose confirm rule runs once the unit holding their last byte is
// decoded. At most three rows end on one byte (162).
struct RowsAt {
    std::array<std::uint8_t, 3> rows {};
    std::uint8_t count = 0;
};

std::array<RowsAt, kImageSize> make_rows_at()
{
    std::array<RowsAt, kImageSize> at {};
    auto rows = parameter_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t last = rows[i].id + rows[i].count - 1u;
        RowsAt& r = at[last];
        r.rows[r.count++] = static_cast<std::uint8_t>(i);
    }
    return at;
}

const std::array<RowsAt, kImageSize> s_rows_at = make_rows_at();

bool equal(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

int min_sec_seconds(const ImageBytes& image, std::size_t at) { return image[at] * 60 + image[at + 1]; }

bool only_time_criterion(const ImageBytes& live) { return ((live[offset::option_flags] >> 4) & 0x07) == 0x01; }

// The reload row of the running timer at `at`; kParameterRowCount for none.
constexpr std::size_t reload_row_for(std::size_t at)
{
    for (std::size_t i = 0; i < kParameterRows.size(); ++i)
        if (kParameterRows[i].confirm == Confirm::Reload && kParameterRows[i].id == at)
            return i;
    return kParameterRowCount;
}
static_assert(reload_row_for(offset::dry_timer) == row::dry_timer_reload);

class Decoder {
public:
    Decoder(const std::uint8_t* reported, ImageBytes& live, ParameterState& params, DecoderState& state)
        : m_reported(reported)
        , m_live(live)
        , m_params(params)
        , m_state(state)
    {
    }

    DecodeResult run()
    {
        if (m_params.pending[row::user_settings])
            m_result.repaint.add({ V::ContinuousFlowSetup, V::StagedBatchSetup });
        if (m_params.pending[row::max_drying_time])
            m_result.repaint.add(V::StagedBatchSetup);
        for (const Unit& u : s_units) {
            decode_unit(u);
            const RowsAt& rows = s_rows_at[u.offset + u.size - 1u];
            for (std::size_t k = 0; k < rows.count; ++k)
                confirm(rows.rows[k]);
        }
        return m_result;
    }

private:
    void decode_unit(const Unit& u)
    {
        const std::uint8_t* rep = m_reported + u.offset;
        std::uint8_t* liv = m_live.data() + u.offset;

        if (u.effect == Effect::KnobState) {
            knob_state_byte();
            return;
        }
        if (u.effect == Effect::ReloadTimer && m_params.pending[reload_row_for(u.offset)])
            return; // the view keeps the value from before the reload until the board reports it

        if (equal(rep, liv, u.size))
            return;

        if (u.effect == Effect::LoadEdges)
            load_edges(rep[0]);
        if (u.effect == Effect::Scheme)
            scheme_change(liv[0], rep[0]);

        std::memcpy(liv, rep, u.size);
        if (u.offset >= offset::meter_roll_high_speed && u.offset <= offset::meter_roll_low_speed)
            m_speed_changed[u.offset - offset::meter_roll_high_speed] = true;
        if (u.plenum == 0 || plenum_exists(u.plenum))
            m_result.repaint.add(u.views);

        switch (u.effect) {
        case Effect::DryingMode:
            drying_mode_change();
            break;
        case Effect::Options:
            m_state.time_criterion_batch = m_live[offset::drying_mode] == 1 && only_time_criterion(m_live);
            break;
        case Effect::Switches:
            switches_change();
            break;
        case Effect::FillTime:
            fill_time_change();
            break;
        case Effect::Warning:
            warning_change();
            break;
        case Effect::DefaultsSwitch:
            defaults_switch_change();
            break;
        case Effect::Units:
            units_change();
            break;
        default:
            break;
        }
    }

    bool plenum_exists(int n) const { return StatusImage(m_live).plenum_exists(n); }

    void drying_mode_change()
    {
        if (m_state.relayout_on_mode_change)
            m_result.relayout = true;
        m_result.update_batch_buttons = true;
        std::uint8_t mode = m_live[offset::drying_mode];
        if (mode != 1)
            m_state.time_criterion_batch = false;
        else if (only_time_criterion(m_live))
            m_state.time_criterion_batch = true;
    }

    void switches_change()
    {
        m_state.switches_changed = true;
        if (m_live[offset::drying_mode] != 1)
            m_state.time_criterion_batch = false;
        else if (m_live[offset::switch_inputs] & 0x02) // UNLOAD 1 SPEED
            m_state.time_criterion_batch = true;
        else
            m_state.time_criterion_batch = only_time_criterion(m_live);
    }

    void fill_time_change()
    {
        auto left = static_cast<std::uint32_t>(min_sec_seconds(m_live, offset::out_of_grain_time_left));
        if (left < m_state.previous_load_minimum)
            m_state.previous_load_minimum = left;
    }

    void load_edges(std::uint8_t reported)
    {
        std::uint8_t old = m_live[offset::output_flags];
        bool load_auto = m_live[offset::switch_inputs] & 0x10;
        if (((old ^ reported) & 0x80) == 0 || !load_auto)
            return;
        auto timer = static_cast<std::int64_t>(min_sec_seconds(m_live, offset::out_of_grain_timer));
        if (reported & 0x80) {
            m_state.previous_load_minimum = static_cast<std::uint32_t>(timer + 1);
        } else {
            std::int64_t t = std::clamp<std::int64_t>(timer - m_state.previous_load_minimum, 0, 86400);
            m_state.previous_load_time = static_cast<std::uint32_t>(t);
            m_result.repaint.add(V::OutOfGrainChild);
        }
    }

    void warning_change()
    {
        WarningPair pair { m_live[offset::warning_node_id], m_live[offset::warning_id] };
        if (m_state.warnings.take(pair))
            m_result.record_warning = pair;
    }

    void scheme_change(std::uint8_t old, std::uint8_t reported)
    {
        // Advanced moisture control leaving automatic mode: the current
        // metering speeds go to the board as the speeds to adjust.
        if ((old & 0x07) == 3 && (old & 0x80) && !(reported & 0x80))
            m_params.pending[row::knob_speeds_160] = 1;
    }

    void defaults_switch_change()
    {
        bool on = m_live[offset::dryer_flags] & 0x20;
        m_state.open_defaults_switch_prompt = on && !m_state.defaults_prompt_dismissed;
        if (m_state.open_defaults_switch_prompt)
            m_result.deferred_command = true;
    }

    void units_change()
    {
        std::uint8_t b = m_live[offset::user_settings];
        m_state.metric_units = b & 0x80;
        bool view_bit = b & 0x40;
        if (view_bit != m_state.view_selection_bit)
            m_result.relayout = true;
        m_state.view_selection_bit = view_bit;
    }

    void knob_state_byte()
    {
        constexpr std::size_t at = offset::meter_roll_knob;
        std::uint8_t reported = m_reported[at];
        if (reported != m_live[at])
            m_result.repaint.add(V::MeteringRollSpeed);
        // The toggle stands either way when the panel starts; only a change
        // after the first image is a push.
        const bool first = !m_state.knob_toggle_known;
        m_state.knob_toggle_known = true;
        if (first)
            m_live[at] = reported;
        // On the touch screen the metering roll screen owns the live byte.
        if (m_params.speed_by_touch_screen)
            return;
        if ((reported ^ m_live[at]) & 0x80) {
            m_live[at] = reported; // the knob was pushed
            if (!m_state.metering_roll_screen_open) {
                m_state.open_metering_roll_screen = true;
                m_result.deferred_command = true;
            }
        }
        if ((reported & 0x3F) != (m_params.requested[at] & 0x3F))
            m_params.requested[at] = reported & 0x3F;
    }

    void confirm(std::size_t r)
    {
        const ParameterRow& row = parameter_rows()[r];
        std::uint8_t& pending = m_params.pending[r];
        const std::uint8_t* req = m_params.requested.data() + row.id;
        const std::uint8_t* rep = m_reported + row.id;
        const std::uint8_t* liv = m_live.data() + row.id;

        switch (row.confirm) {
        case Confirm::Standard:
            if (pending && equal(liv, req, row.count))
                pending = 0;
            break;
        case Confirm::UserSettings:
            // Not before a save or restore has gone out; the board may go on
            // reporting the command bits while it carries the command out.
            if (pending && (req[0] & kUserSettingsCommandBits) == 0 && ((liv[0] ^ req[0]) & ~kUserSettingsCommandBits) == 0)
                pending = 0;
            break;
        case Confirm::Reload:
            if (pending && equal(rep, req, row.count))
                pending = 0;
            break;
        case Confirm::OnChange:
            // Tested only in the decode that took a changed byte over.
            if (pending && m_speed_changed[row.id - offset::meter_roll_high_speed] && *liv == *req)
                pending = 0;
            break;
        case Confirm::PrinterOptions:
            if (pending && ((m_live[offset::printer_options + 1] ^ m_params.requested[offset::printer_options + 1]) & 0x40) == 0)
                pending = 0;
            break;
        case Confirm::CounterCommands: {
            std::uint8_t& cmd = m_params.requested[offset::counter_commands];
            if (pending && *liv == cmd)
                pending = 0;
            // A clear request stays pending until the board has taken it:
            // it reports the clear bit back, or the counter reads zero. A
            // counter that grain keeps moving may never read zero, so the
            // echo alone ends it too. Then the byte goes once more without
            // the clear bit, and the echo of that ends the request.
            if (cmd & 0x08) {
                if ((*liv & 0x08) || StatusImage(m_live).total_bushels_raw() == 0)
                    cmd &= static_cast<std::uint8_t>(~0x08);
                pending = 1;
            }
            break;
        }
        case Confirm::KnobBlockKnob:
            // Ends when the board reports the live bytes the row carries,
            // whichever way the speeds are set: a block the board has taken
            // would otherwise go out in every frame for as long as the panel runs.
            if (pending && knob_block_reported(m_live.data() + offset::meter_roll_speed_select))
                pending = 0;
            break;
        case Confirm::KnobSpeed161:
            if (pending && rep[0] == req[0])
                pending = 0;
            break;
        case Confirm::KnobSpeeds160:
            if (pending && equal(m_reported + 160, m_live.data() + offset::meter_roll_high_speed, 3))
                pending = 0;
            break;
        case Confirm::KnobBlockScreen:
            knob_block_screen(pending);
            break;
        case Confirm::KnobState:
        case Confirm::OneShot:
            break;
        }
    }

    void knob_block_screen(std::uint8_t& pending)
    {
        std::uint8_t* req = m_params.requested.data();
        // With the knob in charge, the speeds it adjusts become the requested
        // ones unless the screen is still sending its own.
        if (!m_params.speed_by_touch_screen)
            for (std::size_t at = 160; at <= 162; ++at)
                if (m_reported[at] != req[at] && !pending)
                    req[at] = m_reported[at];
        // The echo ends it on the touch screen too (15 % tracking switched
        // off sends it there as well).
        if (knob_block_reported(req + offset::meter_roll_knob))
            pending = 0;
    }

    // The board reports the knob block `sent` (four bytes for 159..162).
    // Bits 6 and 7 of byte 159 are the board's own (the knob's push
    // toggle), so only the selector bits count: with the whole byte a
    // block sent after an odd number of pushes would never end, and would
    // go on overwriting what the knob adjusts.
    bool knob_block_reported(const std::uint8_t* sent) const
    {
        const std::uint8_t* rep = m_reported + offset::meter_roll_knob;
        return (rep[0] & 0x3F) == (sent[0] & 0x3F) && equal(rep + 1, sent + 1, 3);
    }

    const std::uint8_t* m_reported;
    ImageBytes& m_live;
    ParameterState& m_params;
    DecoderState& m_state;
    DecodeResult m_result;
    std::array<bool, 3> m_speed_changed {}; // bytes 156..158 taken over in this decode
};

}

DecodeResult decode_status_image(std::span<const std::uint8_t, kImageSize> reported, ImageBytes& live,
    ParameterState& params, DecoderState& state)
{
    return Decoder(reported.data(), live, params, state).run();
}

}
