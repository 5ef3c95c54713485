#pragma once

#include "link/status_image.h"
#include "platform/canvas.h"
#include "setup/timer_editor.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The timer selection screen without its widgets: the five timers with
// their limits, and the four panels' paintings.
namespace halcyr::setup {

enum class Timer { LoadDelay, OutOfGrain, FanDelay, CoolDown, UnloadDelay };

struct TimerInfo {
    Timer timer;
    std::size_t offset; // of the minutes byte; the parameter id
    int button_id;
};

// Every timer of the screen, in panel order.
std::span<const TimerInfo> timers();
const TimerInfo* timer_for_button(int button_id);

// The parameter row the timer's request goes to.
std::size_t timer_row(Timer timer);

// The fan start delay goes to 00:59 on a KV series dryer, 00:25 elsewhere.
TimerLimits timer_limits(Timer timer, bool kv_series);

enum class TimerPanel { LoadDelay, OutOfGrain, FanDelay, UnloadDelay };

struct TimerPanelInputs {
    // Seconds the last completed fill took.
    std::uint32_t previous_load_time = 0;
};

// A panel's client area, drawn on its light grey background.
void paint_timer_panel(gfx::Canvas& canvas, TimerPanel panel, const link::StatusImage& image, const TimerPanelInputs& inputs);

}
