/*
 * Tells the temperature screen which setpoint each button edits, the parameter offset and row of
 * that setpoint, and the limits it is edited with. Button visibility follows the status image's
 * fan/heater index, KV-series flag, drying mode and plenum choice. The two panels paint the
 * current values, read fresh from the StatusImage on every call. setpoint_row gives the target
 * row, and setpoint_limits the limits, that the temperature editor opens with.
 */
#include "setup/temp_select.h"

#include "status/format.h"

#include <cstdio>
#include <string>

namespace halcyr::setup {

namespace {

namespace off = link::offset;
using gfx::Color;

constexpr Color kValueBlue { 0, 0, 255 };
constexpr gfx::TextStyle kValueStyle { { 30, 900 }, kValueBlue };
constexpr gfx::TextStyle kHintStyle { { 14, 400 }, gfx::colors::black };
constexpr gfx::TextStyle kMoistureStyle { { 13, 400 }, gfx::colors::red };

// Every hint line's text box extends to this x, so only the panel edge bounds its width.
constexpr int kPanelRight = 626;

void value_at(gfx::Canvas& canvas, int x, int y, int fahrenheit, bool metric_units)
{
    // The box is 140 wide and 34 tall, room for the 30-high value font.
    canvas.draw_text({ x, y, x + 140, y + 34 }, setpoint_text(fahrenheit, metric_units), kValueStyle);
}

void text_at(gfx::Canvas& canvas, int x, int y, std::string_view text, const gfx::TextStyle& style)
{
    // The box height is the style's font height plus one, so each line gets a box matched to its
    // font.
    canvas.draw_text({ x, y, kPanelRight, y + style.font.height + 1 }, text, style);
}

}

std::size_t setpoint_offset(TempSetpoint s)
{
    switch (s) {
    // The six plenum setpoints come from one per-unit table numbered 1 to 6. The same 2 goes to
    // find_parameter_row in setpoint_row.
    case TempSetpoint::Plenum1: return link::per_unit_offset(off::plenum_setpoints, 1, 2);
    case TempSetpoint::Plenum2: return link::per_unit_offset(off::plenum_setpoints, 2, 2);
    case TempSetpoint::Plenum3: return link::per_unit_offset(off::plenum_setpoints, 3, 2);
    case TempSetpoint::Plenum4: return link::per_unit_offset(off::plenum_setpoints, 4, 2);
    case TempSetpoint::Plenum5: return link::per_unit_offset(off::plenum_setpoints, 5, 2);
    case TempSetpoint::Plenum6: return link::per_unit_offset(off::plenum_setpoints, 6, 2);
    case TempSetpoint::Plenum1Low: return off::plenum_1_low_setpoint;
    case TempSetpoint::Plenum2Low: return off::plenum_2_low_setpoint;
    case TempSetpoint::Grain: return off::grain_temp_setpoint;
    case TempSetpoint::GrainHigh: return off::grain_temp_high_setpoint;
    case TempSetpoint::GrainLow: return off::grain_temp_low_setpoint;
    }
    // Reached only by a value outside the enumerators; it falls back to the grain setpoint's
    // offset.
    return off::grain_temp_setpoint;
}

std::size_t setpoint_row(TempSetpoint setpoint)
{
    // The offset is narrowed to 16 bits for the row lookup.
    return link::find_parameter_row(static_cast<std::uint16_t>(setpoint_offset(setpoint)), 2);
}

TemperatureLimits setpoint_limits(TempSetpoint setpoint)
{
    switch (setpoint) {
    // Grain uses the same limits as kMiscGrainLimits. The default case covers all the plenum
    // setpoints, including both low ones.
    case TempSetpoint::Grain: return { 50, 160, 105 };
    case TempSetpoint::GrainHigh: return { 50, 180, 120 };
    case TempSetpoint::GrainLow: return { 50, 180, 105 };
    default: return { 50, 250, 180 };
    }
}

std::optional<TempSetpoint> setpoint_for_button(int id, const link::StatusImage& image)
{
    // Each button beyond plenum 1 needs a minimum fan/heater index. Plenums 5 and 6 both need
    // index 4.
    const int index = image.fan_heater_index();
    using enum TempSetpoint;
    auto when = [](bool allowed, TempSetpoint s) { return allowed ? std::optional(s) : std::nullopt; };
    switch (id) {
    case temp_button::plenum_1: return Plenum1;
    case temp_button::plenum_2: return when(index >= 1, Plenum2);
    case temp_button::plenum_3: return when(index >= 2, Plenum3);
    case temp_button::plenum_4: return when(index >= 3, Plenum4);
    case temp_button::plenum_5: return when(index >= 4, Plenum5);
    case temp_button::plenum_6: return when(index >= 4, Plenum6);
    // The high buttons edit the same setpoints as the plain plenum 1 and 2 buttons; only the low
    // buttons have their own setpoints.
    case temp_button::plenum_1_high: return Plenum1;
    case temp_button::plenum_1_low: return Plenum1Low;
    case temp_button::plenum_2_high: return when(index >= 1, Plenum2);
    case temp_button::plenum_2_low: return when(index >= 1, Plenum2Low);
    // In drying mode 3 the single grain button edits the high grain setpoint instead of the plain
    // one.
    case temp_button::grain: return image.drying_mode() == 3 ? GrainHigh : Grain;
    case temp_button::grain_high: return GrainHigh;
    case temp_button::grain_low: return GrainLow;
    default: return std::nullopt;
    }
}

std::vector<ButtonShown> plenum_button_visibility(const link::StatusImage& image)
{
    namespace b = temp_button;
    const int index = image.fan_heater_index();
    const bool kv = image.kv_series();
    // Each list names the hidden buttons first and the shown ones after. In mode 0 a KV-series
    // dryer hides plenums 2 and 3, but plenums 4 to 6 still follow the index alone.
    switch (image.drying_mode()) {
    case 0:
        return { { b::plenum_1_high, false }, { b::plenum_1_low, false }, { b::plenum_2_high, false }, { b::plenum_2_low, false },
            { b::plenum_1, true }, { b::plenum_2, index >= 1 && !kv }, { b::plenum_3, index >= 2 && !kv }, { b::plenum_4, index >= 3 },
            { b::plenum_5, index >= 4 }, { b::plenum_6, index >= 4 } };
    case 1:
        // Dual plenum in mode 1 swaps all six plain buttons for the high/low pairs, and plenum 2's
        // pair needs index 1.
        if (image.dual_plenum())
            return { { b::plenum_1, false }, { b::plenum_2, false }, { b::plenum_3, false }, { b::plenum_4, false },
                { b::plenum_5, false }, { b::plenum_6, false }, { b::plenum_1_high, true }, { b::plenum_1_low, true },
                { b::plenum_2_high, index >= 1 }, { b::plenum_2_low, index >= 1 } };
        return { { b::plenum_1_high, false }, { b::plenum_1_low, false }, { b::plenum_2_high, false }, { b::plenum_2_low, false },
            { b::plenum_1, true }, { b::plenum_2, index >= 1 }, { b::plenum_3, index >= 2 }, { b::plenum_4, index >= 3 },
            { b::plenum_5, index >= 4 }, { b::plenum_6, index >= 4 } };
    default:
        return {};
    }
}

std::vector<ButtonShown> grain_button_visibility(const link::StatusImage& image)
{
    namespace b = temp_button;
    // The high/low grain pair shows only for a staged batch dryer that is also dual plenum;
    // otherwise only the single grain button shows.
    const bool pair = image.staged_batch() && image.dual_plenum();
    return { { b::grain, !pair }, { b::grain_high, pair }, { b::grain_low, pair } };
}

std::string setpoint_text(int fahrenheit, bool metric_units)
{
    const int shown = status::display_temperature(fahrenheit, metric_units);
    char text[32];
    // %3d pads to three columns. kDegree goes through std::string to get a terminated C string.
    // Example: 180 with metric off prints " 180 °F ".
    std::snprintf(text, sizeof text, " %3d %s%c ", shown, std::string(gfx::kDegree).c_str(), metric_units ? 'C' : 'F');
    return text;
}

void paint_plenum_setpoint_panel(gfx::Canvas& canvas, const link::StatusImage& image)
{
    const bool metric = image.metric_units();
    const int index = image.fan_heater_index();
    const bool kv = image.kv_series();
    const int mode = image.drying_mode();
    const bool dual = image.dual_plenum();
    auto plenum = [&](int n) { return image.plenum_setpoint(n); };

    // A KV-series dryer paints only plenum 1's value (or its high/low pair) whatever its index.
    // The right column is x 500 and the left x 180, with rows at y 10, 75 and 140.
    if (!kv) {
        if (index == 4) {
            value_at(canvas, 500, 10, plenum(6), metric);
            value_at(canvas, 500, 75, plenum(5), metric);
        }
        if (index >= 3)
            value_at(canvas, 500, 140, plenum(4), metric);
        if (index >= 2)
            value_at(canvas, 180, 10, plenum(3), metric);
        if (index >= 1) {
            if (mode == 0) {
                value_at(canvas, 180, 75, plenum(2), metric);
            } else if (mode == 1 && dual) {
                // Dual plenum in mode 1 puts plenum 2's low value under its high value in the
                // right column.
                value_at(canvas, 500, 140, image.plenum_2_low_setpoint(), metric);
                value_at(canvas, 500, 75, plenum(2), metric);
            } else if (mode == 1) {
                value_at(canvas, 180, 75, plenum(2), metric);
            }
        }
    }
    // Drying modes other than 0 and 1 paint no plenum 1 value.
    if (mode == 0) {
        value_at(canvas, 180, 140, plenum(1), metric);
    } else if (mode == 1 && dual) {
        value_at(canvas, 180, 140, image.plenum_1_low_setpoint(), metric);
        value_at(canvas, 180, 75, plenum(1), metric);
    } else if (mode == 1) {
        value_at(canvas, 180, 140, plenum(1), metric);
    }
}

void paint_grain_setpoint_panel(gfx::Canvas& canvas, const link::StatusImage& image)
{
    const bool metric = image.metric_units();
    // The high/low pair sits at y 25 and 75; a single value is centred between them at y 42.
    if (image.staged_batch() && image.dual_plenum()) {
        value_at(canvas, 200, 25, image.grain_temp_high_setpoint(), metric);
        value_at(canvas, 200, 75, image.grain_temp_low_setpoint(), metric);
    } else {
        value_at(canvas, 200, 42, image.grain_temp_setpoint(), metric);
    }
    text_at(canvas, 320, 30, "Increase temperature setpoint to decrease moisture", kHintStyle);
    // The metric hint is split over three lines, and the Fahrenheit hint over two.
    if (metric) {
        text_at(canvas, 320, 65, "EACH 2.5 DEGREE CHANGE IN TEMPERATURE  ", kMoistureStyle);
        text_at(canvas, 330, 80, "SETPOINT IS EQUAL TO 1 POINT CHANGE", kMoistureStyle);
        text_at(canvas, 405, 95, "IN MOISTURE", kMoistureStyle);
    } else {
        text_at(canvas, 310, 65, "EACH 5 DEGREE CHANGE IN TEMPERATURE SETPOINT", kMoistureStyle);
        text_at(canvas, 330, 80, "IS EQUAL TO 1 POINT CHANGE IN MOISTURE", kMoistureStyle);
    }
}

}
