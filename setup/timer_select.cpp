/*
 * Describes the timer selection screen's five timers and paints its four panels. A caller finds a
 * timer from its button through timer_for_button, its parameter row through timer_row and its
 * editor limits through timer_limits, which together are what open_timer_edit needs. The panels
 * only read reported values from a StatusImage and draw them beside fixed help text. The fan start
 * delay and the cool down timer share the FanDelay panel, so no panel is a CoolDown one.
 */
#include "setup/timer_select.h"

#include <array>
#include <cstdio>
#include <string>

namespace halcyr::setup {

namespace {

using gfx::Color;
using gfx::Rect;

namespace off = link::offset;

// One entry per timer, in the panel order timers() hands out; timer_for_button and timer_row
// search it linearly and return the first match, so each button id and each Timer should appear
// once.
constexpr std::array<TimerInfo, 5> kTimers { {
    { Timer::LoadDelay, off::load_startup_delay, 34832 },
    { Timer::OutOfGrain, off::out_of_grain_timer, 34833 },
    { Timer::FanDelay, off::fan_start_delay, 34834 },
    { Timer::CoolDown, off::cool_down_timer, 34838 },
    { Timer::UnloadDelay, off::unload_cleanout_delay, 34835 },
} };

constexpr Color kReloadBlue { 0, 0, 255 };
constexpr Color kValueRed { 255, 0, 0 };
constexpr Color kHelpBlack { 0, 0, 0 };
constexpr Color kDefaultViolet { 176, 0, 255 };
constexpr Color kRangeBlue { 16, 0, 192 };
constexpr Color kPreviousLoadGreen { 17, 125, 10 };

constexpr gfx::Font kTextFont { 14, 400 };
constexpr int kRight = 310; // the panel's client width
constexpr int kLineHeight = 16;
constexpr int kLoadOnSwitchBit = 3;

gfx::TextStyle style(Color color) { return { kTextFont, color }; }

void text_at(gfx::Canvas& canvas, int x, int y, std::string_view text, Color color)
{
    // Each line is clipped to a box from x to the panel's right edge, kLineHeight tall, with y as
    // its top.
    canvas.draw_text({ x, y, kRight, y + kLineHeight }, text, style(color));
}

std::string printf_text(const char* pattern, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// "Reload Value" and the reported minutes and seconds in their two boxes.
void reload_value(gfx::Canvas& canvas, int label_y, int minutes_top, link::MinSec value)
{
    text_at(canvas, 215, label_y, "Reload Value", kReloadBlue);
    // Minutes take at least three digits and seconds two, so {2, 0} shows as "002 Minutes" over
    // "00 Seconds", in two 15 pixel boxes one under the other.
    canvas.draw_text({ 215, minutes_top, 300, minutes_top + 15 }, printf_text("%03d Minutes", value.minutes), style(kValueRed));
    canvas.draw_text({ 215, minutes_top + 15, 300, minutes_top + 30 }, printf_text("%02d Seconds", value.seconds), style(kValueRed));
}

void help_lines(gfx::Canvas& canvas, std::string_view first, std::string_view second, std::string_view preset, std::string_view range)
{
    text_at(canvas, 5, 70, first, kHelpBlack);
    text_at(canvas, 5, 90, second, kHelpBlack);
    text_at(canvas, 5, 125, preset, kDefaultViolet);
    text_at(canvas, 5, 140, range, kRangeBlue);
}

}

std::span<const TimerInfo> timers() { return kTimers; }

const TimerInfo* timer_for_button(int button_id)
{
    for (const TimerInfo& t : kTimers)
        if (t.button_id == button_id)
            return &t;
    return nullptr;
}

std::size_t timer_row(Timer timer)
{
    for (const TimerInfo& t : kTimers)
        if (t.timer == timer)
            return link::find_parameter_row(static_cast<std::uint16_t>(t.offset), 2);
    // A timer missing from the table gives kParameterRowCount, the same no-row value a
    // TimerEditContext starts with.
    return link::kParameterRowCount;
}

TimerLimits timer_limits(Timer timer, bool kv_series)
{
    switch (timer) {
    // Each case is minimum, maximum and DEFAULT preset as minutes and seconds; LoadDelay, for one,
    // runs from 0:10 to 10:00 with 2:00 as its preset.
    case Timer::LoadDelay: return { { 0, 10 }, { 10, 0 }, { 2, 0 } };
    case Timer::OutOfGrain: return { { 0, 0 }, { 30, 0 }, { 8, 0 } };
    // Only this timer depends on the dryer: a KV series dryer may go to 0:59, any other to 0:25.
    case Timer::FanDelay: return { { 0, 1 }, { 0, kv_series ? 59 : 25 }, { 0, 3 } };
    case Timer::CoolDown: return { { 0, 0 }, { 60, 0 }, { 0, 0 } };
    case Timer::UnloadDelay: return { { 0, 0 }, { 10, 0 }, { 1, 0 } };
    }
    return {};
}

void paint_timer_panel(gfx::Canvas& canvas, TimerPanel panel, const link::StatusImage& image, const TimerPanelInputs& inputs)
{
    switch (panel) {
    case TimerPanel::LoadDelay:
        reload_value(canvas, 10, 25, image.load_startup_delay());
        help_lines(canvas, "Sets the minimum time delay between dryer calling", "for grain and the start of the load motor.",
            "[Default = 2 Minute]", "[Range is 30 Seconds to 10 Minutes]");
        break;
    case TimerPanel::OutOfGrain:
        reload_value(canvas, 10, 25, image.out_of_grain_timer());
        // With bit 3 of switch input 0 set, the previous fill time is replaced by the note that it
        // only works in Auto.
        if (image.switch_input(0, kLoadOnSwitchBit)) {
            text_at(canvas, 5, 60, "Previous Load Timer is only", kPreviousLoadGreen);
            text_at(canvas, 5, 75, "functional when load is in Auto", kPreviousLoadGreen);
        } else {
            char line[64];
            // previous_load_time counts seconds, so 425 prints as "was 007 Minutes and 05
            // Seconds.".
            std::snprintf(line, sizeof line, "was %03u Minutes and %02u Seconds.", inputs.previous_load_time / 60,
                inputs.previous_load_time % 60);
            text_at(canvas, 5, 60, "Value for previous load operation", kPreviousLoadGreen);
            text_at(canvas, 5, 75, line, kPreviousLoadGreen);
        }
        text_at(canvas, 5, 100, "Sets maximum time allowed for dryer to fill.", kHelpBlack);
        text_at(canvas, 5, 125, "[Default = 8 Minutes]", kDefaultViolet);
        text_at(canvas, 5, 140, "[Range is 0 to 30 Minutes]", kRangeBlue);
        break;
    case TimerPanel::FanDelay:
        // This panel carries two timers, the fan start delay at the top and the cool down timer
        // below it, each with its own reload boxes and help line.
        reload_value(canvas, 3, 18, image.fan_start_delay());
        text_at(canvas, 5, 58, "Time delay between multiple fan startup", kHelpBlack);
        reload_value(canvas, 80, 95, image.cool_down_timer());
        text_at(canvas, 5, 135, "Time period fans will run after a shutdown", kHelpBlack);
        break;
    case TimerPanel::UnloadDelay:
        reload_value(canvas, 10, 25, image.unload_cleanout_delay());
        help_lines(canvas, "Sets the amount of time unload auger(s) run after", "unload system is turned off.", "[Default = 1 Minute]",
            "[Range is 0 to 10 Minutes]");
        break;
    }
}

}
