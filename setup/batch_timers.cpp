/*
 * Describes and draws the batch timer panel: the dry timer, or the hi-heat and lo-heat pair, then
 * the cool and unload timers, all read from a link::StatusImage. batch_heat_pair_shown picks
 * between the single dry timer and the two heat rows, and both the button visibility and
 * paint_batch_timers follow it. batch_timer_edit gives the setpoint row and limits each button
 * edits. reload_groups, reload_question and reload_timer let a caller ask the operator, then
 * request that a timer be reloaded from its setpoint.
 */
#include "setup/batch_timers.h"

#include <array>
#include <cstdio>

namespace halcyr::setup {

namespace {

namespace off = link::offset;
using gfx::Color;
using gfx::Font;
using gfx::HAlign;
using gfx::Rect;

constexpr Color kDryOlive = gfx::colors::olive;
constexpr Color kCoolBlue { 0, 0, 250 };
constexpr Color kUnloadGreen { 0, 250, 0 };

constexpr Font kBigMinutes { 66, 900 };
constexpr Font kBigSeconds { 32, 900 };
constexpr Font kSmallMinutes { 32, 900 };
constexpr Font kSmallSeconds { 20, 900 };
constexpr Font kHeader { 18, 300 };
constexpr Font kNotice { 16, 400 };

// Both dry buttons and LO HEAT use kDryLimits (see batch_timer_edit); cool and unload each have
// their own.
constexpr TimerLimits kDryLimits { { 0, 0 }, { 200, 0 }, { 60, 0 } };
constexpr TimerLimits kCoolLimits { { 0, 0 }, { 60, 0 }, { 20, 0 } };
constexpr TimerLimits kUnloadLimits { { 0, 0 }, { 60, 0 }, { 10, 0 } };

// DRY and HI HEAT share one group because both edit the dry timer setpoint.
constexpr int kDryGroupButtons[] = { batch_button::dry, batch_button::hi_heat };
constexpr int kLoHeatGroupButtons[] = { batch_button::lo_heat };
constexpr int kCoolGroupButtons[] = { batch_button::cool };
constexpr int kUnloadGroupButtons[] = { batch_button::unload };

// Each group ties its buttons to the setpoint offset quoted in the question and the row used to
// reload the timer.
const std::array<ReloadGroup, 4> kReloadGroups { {
    { kDryGroupButtons, off::dry_timer_setpoint, link::row::dry_timer_reload },
    { kLoHeatGroupButtons, off::lo_heat_dry_timer_setpoint, link::row::lo_heat_dry_timer_reload },
    { kCoolGroupButtons, off::cool_timer_setpoint, link::row::cool_timer_reload },
    { kUnloadGroupButtons, off::unload_timer_setpoint, link::row::unload_timer_reload },
} };

// pattern may use at most two ints; b defaults to 0 for one-number patterns.
std::string format(const char* pattern, int a, int b = 0)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

void text(gfx::Canvas& canvas, Rect rect, const std::string& s, Font font, Color color, HAlign align)
{
    canvas.draw_text(rect, s, { font, color, align });
}

// Running minutes in large figures, seconds beside them in small ones.
void running_time(gfx::Canvas& canvas, link::MinSec time, Rect minutes, Rect seconds, Font minutes_font, Font seconds_font,
    Color color)
{
    // Minutes align right and seconds left, so the figures meet at the boundary between their
    // rectangles whatever the digit count.
    text(canvas, minutes, format("%d", time.minutes), minutes_font, color, HAlign::Right);
    text(canvas, seconds, format("%02d", time.seconds), seconds_font, color, HAlign::Left);
}

void header(gfx::Canvas& canvas, Rect rect, link::MinSec set_time, Color color)
{
    // For example, a 60:00 setpoint shows "60 Min 00 Sec".
    text(canvas, rect, format("%02d Min %02d Sec", set_time.minutes, set_time.seconds), kHeader, color, HAlign::Center);
}

}

std::optional<BatchTimerEdit> batch_timer_edit(int button_id)
{
    switch (button_id) {
    case batch_button::dry:
    case batch_button::hi_heat:
        // HI HEAT edits the same setpoint as DRY. LO HEAT has its own row but shares DRY's limits.
        return BatchTimerEdit { link::row::dry_timer_setpoint, kDryLimits };
    case batch_button::lo_heat:
        return BatchTimerEdit { link::row::lo_heat_dry_timer_setpoint, kDryLimits };
    case batch_button::cool:
        return BatchTimerEdit { link::row::cool_timer_setpoint, kCoolLimits };
    case batch_button::unload:
        return BatchTimerEdit { link::row::unload_timer_setpoint, kUnloadLimits };
    default:
        return std::nullopt;
    }
}

std::span<const BatchButton> batch_buttons()
{
    // HI HEAT and LO HEAT share the area DRY uses. batch_button_visibility shows either the pair
    // or DRY, never both.
    static constexpr BatchButton kButtons[] = {
        { batch_button::hi_heat, "HI HEAT", { 7, 55, 117, 80 }, false },
        { batch_button::lo_heat, "LO HEAT", { 7, 140, 117, 165 }, false },
        { batch_button::dry, "DRY", { 5, 110, 115, 165 }, false },
        { batch_button::cool, "COOL", { 138, 110, 248, 165 }, true },
        { batch_button::unload, "UNLOAD", { 273, 110, 383, 165 }, true },
    };
    return kButtons;
}

bool batch_heat_pair_shown(const link::StatusImage& image)
{
    // Mode 0 never shows the pair, mode 3 always does, and any other mode shows it only on a dual
    // plenum.
    switch (image.drying_mode()) {
    case 0: return false;
    case 3: return true;
    default: return image.dual_plenum();
    }
}

// Lists only the three heat buttons; COOL and UNLOAD are not part of this list.
std::vector<ButtonShown> batch_button_visibility(const link::StatusImage& image)
{
    const bool heat_pair = batch_heat_pair_shown(image);
    return {
        { batch_button::hi_heat, heat_pair },
        { batch_button::lo_heat, heat_pair },
        { batch_button::dry, !heat_pair },
    };
}

bool batch_averaging_notice(const link::StatusImage& image)
{
    return image.bit(off::option_flags, 6) && image.mc_scheme_number() == 6 && !image.bit(off::run_flags, 7)
        && !image.bit(off::dry_timer_flags, 0);
}

void paint_batch_timers(gfx::Canvas& canvas, const link::StatusImage& image)
{
    // The whole 400 × 205 panel is cleared first, because each paint draws over the last image.
    canvas.fill_rect({ 0, 0, 400, 205 }, gfx::colors::black);

    // This is the same test batch_button_visibility uses, so the drawing matches the buttons
    // shown.
    const bool two_rows = batch_heat_pair_shown(image);
    if (two_rows) {
        running_time(canvas, image.dry_timer(), { 0, 20, 70, 60 }, { 75, 30, 150, 60 }, kSmallMinutes, kSmallSeconds, kDryOlive);
        running_time(canvas, image.lo_heat_dry_timer(), { 0, 107, 70, 147 }, { 75, 117, 150, 147 }, kSmallMinutes,
            kSmallSeconds, kDryOlive);
        header(canvas, { 0, 0, 126, 20 }, image.dry_timer_setpoint(), kDryOlive);
        header(canvas, { 0, 87, 126, 107 }, image.lo_heat_dry_timer_setpoint(), kDryOlive);
    } else {
        // In the single-row layout, the notice replaces the dry timer's running figures; the
        // header is still drawn.
        if (batch_averaging_notice(image)) {
            text(canvas, { 0, 25, 130, 65 }, "AVERAGING", kNotice, kDryOlive, HAlign::Center);
            text(canvas, { 0, 40, 130, 95 }, "INCOMING", kNotice, kDryOlive, HAlign::Center);
            text(canvas, { 0, 55, 130, 70 }, "MOISTURE", kNotice, kDryOlive, HAlign::Center);
        } else {
            running_time(canvas, image.dry_timer(), { 0, 15, 90, 90 }, { 90, 55, 150, 135 }, kBigMinutes, kBigSeconds, kDryOlive);
        }
        header(canvas, { 0, 0, 126, 20 }, image.dry_timer_setpoint(), kDryOlive);
    }
    // Cool and unload are drawn the same way in both layouts.
    running_time(canvas, image.cool_timer(), { 120, 15, 220, 90 }, { 220, 55, 280, 135 }, kBigMinutes, kBigSeconds, kCoolBlue);
    running_time(canvas, image.unload_timer(), { 220, 15, 350, 90 }, { 350, 55, 410, 135 }, kBigMinutes, kBigSeconds,
        kUnloadGreen);
    header(canvas, { 126, 0, 259, 20 }, image.cool_timer_setpoint(), kCoolBlue);
    header(canvas, { 259, 0, 400, 20 }, image.unload_timer_setpoint(), kUnloadGreen);

    // The column dividers at x 126 and 259 match the header rectangles' edges.
    canvas.draw_line({ 126, 0 }, { 126, 170 }, 3, gfx::colors::line_grey);
    canvas.draw_line({ 259, 0 }, { 259, 170 }, 3, gfx::colors::line_grey);
    canvas.draw_line({ 0, 20 }, { 400, 20 }, 1, gfx::colors::line_grey);
    if (two_rows) {
        // In two-row mode, the lo-heat row repeats the top row's pattern: a thick line at 87 and a
        // thin one under its header at 107.
        canvas.draw_line({ 0, 87 }, { 126, 87 }, 3, gfx::colors::line_grey);
        canvas.draw_line({ 0, 107 }, { 126, 107 }, 1, gfx::colors::line_grey);
    }
}

std::span<const ReloadGroup> reload_groups() { return kReloadGroups; }

std::string reload_question(const ReloadGroup& group, bool dry_held, const link::StatusImage& image)
{
    const char* pattern;
    // Any offset other than the first three gets the UNLOAD wording. For the dry group, dry_held
    // picks the DRY wording, otherwise the HI-HEAT wording.
    switch (group.setpoint_offset) {
    case off::dry_timer_setpoint:
        pattern = dry_held ? "Reload DRY TIMER with %d minutes and %02d seconds?"
                           : "Reload HI-HEAT DRY TIMER with %d minutes and %02d seconds?";
        break;
    case off::lo_heat_dry_timer_setpoint: pattern = "Reload LO-HEAT DRY TIMER with %d minutes and %02d seconds?"; break;
    case off::cool_timer_setpoint: pattern = "Reload COOL TIMER with %d minutes and %02d seconds?"; break;
    default: pattern = "Reload UNLOAD TIMER with %d minutes and %02d seconds?"; break;
    }
    // The question quotes the setpoint as it stands in the image. For example, 60:00 gives "Reload
    // COOL TIMER with 60 minutes and 00 seconds?".
    link::MinSec set_time = image.min_sec(group.setpoint_offset);
    return format(pattern, set_time.minutes, set_time.seconds);
}

void reload_timer(link::LinkState& link_state, const ReloadGroup& group)
{
    // Does not ask first; showing reload_question beforehand is left to the caller.
    link_state.request_reported_copy(group.reload_row, group.setpoint_offset);
}

}
