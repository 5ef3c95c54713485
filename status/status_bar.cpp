#include "status/status_bar.h"

#include "status/format.h"

#include <utility>

namespace halcyr::status {

namespace {

namespace off = link::offset;
namespace colors = gfx::colors;

StatusMessage message(StatusRule rule, std::string text, gfx::Color color, bool blinks = false)
{
    StatusMessage m;
    m.rule = rule;
    m.text = std::move(text);
    m.color = color;
    m.blinks = blinks;
    return m;
}

// The grain temperature and its setpoint that the temperature hold compares.
// The dryer sends a sensor choice of 0, 1 or 2; any other value is read as 0,
// the first sensor, so the hold is still announced with a figure the
// operator can check against that sensor.
int temperature_hold_deficit(const link::StatusImage& image)
{
    switch (image.u8(off::grain_temp_select)) {
    case 1:
        return image.grain_temp_setpoint() - image.grain_temp(2);
    case 2:
        return image.grain_temp_setpoint() - image.grain_temp(3);
    default:
        break;
    }
    int setpoint = image.grain_temp_setpoint();
    if (image.dual_plenum())
        setpoint = (image.burner_sequence(1) & 0x10) ? image.grain_temp_high_setpoint() : image.grain_temp_low_setpoint();
    return setpoint - image.grain_temp(1);
}

// Green while more than half of the fill time is left, yellow while more
// than a quarter is, red from a quarter down. A fill timer set to 0:00
// allows no time at all, so whatever is reported as left the fill counts as
// overdue: red.
gfx::Color loading_color(int left_seconds, int timer_seconds)
{
    if (timer_seconds == 0)
        return colors::red;
    double fraction = static_cast<double>(left_seconds) / static_cast<double>(timer_seconds);
    if (fraction > 0.5)
        return colors::green;
    if (fraction > 0.25)
        return colors::yellow;
    return colors::red;
}

}

StatusMessage status_bar_message(const link::StatusImage& image, bool metric_units)
{
    const bool dryer_started = image.bit(off::dryer_flags, 6);

    if (image.fan_heater_flags(1) & 0x20)
        return message(StatusRule::AirSwitchDisabled, "** AIRSWITCH DISABLED **", colors::red, true);

    const int countdown = image.u8(off::mc_auto_countdown);
    if (countdown > 0 && image.switch_input(0, 2) && image.bit(off::run_flags, 3) && image.mc_scheme_number() == 3) {
        const bool soon = countdown <= 5;
        StatusMessage m = message(StatusRule::McAutoCountdown, "M/C AUTO MODE: " + std::to_string(countdown) + " Minutes",
            soon ? colors::dark_red : colors::light_green, soon);
        m.font = { 30, 900 };
        return m;
    }

    if (image.bit(off::mc_options, 3) && dryer_started) {
        int deficit = display_temperature_difference(temperature_hold_deficit(image), metric_units);
        return message(StatusRule::TemperatureHold,
            "TEMP HOLD... [- " + temperature_text(deficit, TempStyle::Plain, metric_units) + "]", colors::green);
    }

    if (!(image.bit(off::run_flags, 5) && image.bit(off::run_flags, 7))) {
        const int left = image.out_of_grain_time_left().total_seconds();
        const int timer = image.out_of_grain_timer().total_seconds();
        std::string text = "LOADING...";
        if (image.bit(off::load_flags, 0))
            text += "  " + format_seconds(timer - left);
        return message(StatusRule::Loading, std::move(text), loading_color(left, timer));
    }

    const int scheme = image.mc_scheme_number();
    const int remaining = 3600 - image.center_adjust_time();
    if (remaining < 180 && dryer_started && image.bit(off::mc_options, 7) && (scheme == 4 || scheme == 5)) {
        // The dryer keeps the cycle at or below 3600 s. Past that the
        // adjustment is overdue, shown as [00:00] rather than a negative time.
        const int shown = remaining < 0 ? 0 : remaining;
        return message(StatusRule::CenterAdjust, "CENTER ADJ... [" + format_seconds(shown, MinutesStyle::TwoDigit) + "]",
            colors::red, true);
    }

    if (image.bit(off::unload_flags_b, 0) || image.bit(off::run_flags, 6)) {
        std::string text = "UNLOADING...";
        if (image.bit(off::unload_flags, 0)) {
            const link::MinSec t = image.unload_cleanout_time();
            text += "  " + format_min_sec(t.minutes, t.seconds);
        }
        return message(StatusRule::Unloading, std::move(text), colors::blue);
    }

    if (dryer_started) {
        if (image.bit(off::option_flags, 0) && image.staged_batch())
            return message(StatusRule::UnloadHold, "UNLOAD HOLD", colors::red);
        return message(StatusRule::DryerStarted, "DRYER STARTED", colors::green);
    }

    if ((image.u8(off::stop_state) & 0x03) == 1)
        return message(StatusRule::CoolingDown, "DRYER COOLING DOWN", colors::blue);

    return message(StatusRule::DryerStopped, "DRYER STOPPED", colors::red);
}

void paint_status_bar(gfx::Canvas& canvas, const link::StatusImage& image, const StatusBarInputs& inputs)
{
    canvas.fill_rect(kStatusBarArea, colors::black);
    const StatusMessage m = status_bar_message(image, inputs.metric_units);
    if (!m.drawn(inputs.blink_on))
        return;
    canvas.draw_text(kStatusTextRect, m.text, { m.font, m.color, gfx::HAlign::Center, gfx::VAlign::Top });
}

void paint_button_bar(gfx::Canvas& canvas)
{
    canvas.fill_rect(kButtonBarArea, colors::light_grey);
}

}
