/*
 * Steps a number by one between two limits, clamping or wrapping at the ends, and runs the 100 ms
 * timer's repeat of held INCREASE/DECREASE buttons. Each tick, AutoRepeat::tick asks
 * repeat_buttons for the window's buttons and checks them through the open window's RepeatTarget.
 * It keeps one countdown per window, which persists between ticks.
 */
#include "setup/stepper.h"

#include <algorithm>

namespace halcyr::setup {

namespace {

constexpr int kCalibrationButtons[] = { 1149, 1150, 1045, 1046, 1154, 1155, 1047, 1048 };
constexpr int kMeteringRollButtons[] = { 1047, 1046 };
constexpr int kUnloadBushelsButtons[] = { 1171, 1172 };

}

int Stepper::up(int value) const
{
    if (value < maximum)
        return value + 1;
    // At the limit with minimum 0 and maximum 9: up(9) gives 0 when wrapping and 9 when clamping.
    return end == StepEnd::Wrap ? minimum : value;
}

int Stepper::down(int value) const
{
    if (value > minimum)
        return value - 1;
    return end == StepEnd::Wrap ? maximum : value;
}

// std::clamp needs its upper bound at or above its lower one, so inverted limits collapse to
// minimum: with minimum 5 and maximum 3, 8 becomes 5.
int Stepper::pull_into_range(int value) const { return std::clamp(value, minimum, std::max(minimum, maximum)); }

std::span<const int> repeat_buttons(RepeatWindow window)
{
    switch (window) {
    case RepeatWindow::MoistureCalibration: return kCalibrationButtons;
    case RepeatWindow::MeteringRollSpeed: return kMeteringRollButtons;
    case RepeatWindow::UnloadBushels: return kUnloadBushelsButtons;
    case RepeatWindow::Count: break;
    }
    return {};
}

void AutoRepeat::tick(RepeatWindow window, RepeatTarget* open)
{
    if (!open || window == RepeatWindow::Count)
        return;
    unsigned& counter = m_counters[static_cast<std::size_t>(window)];
    for (int id : repeat_buttons(window)) {
        if (!open->button_held(id))
            continue;
        // Only the first held button in list order counts in a tick, and the return leaves the
        // counter where it is.
        if (counter > 0)
            --counter;
        else
            open->repeat_command(id);
        return;
    }
    // No button held: the countdown restarts, so the next hold waits kHoldTicks ticks before
    // repeating.
    counter = kHoldTicks;
}

}
