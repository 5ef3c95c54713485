#pragma once

#include <array>
#include <cstdint>
#include <span>

// INCREASE / DECREASE buttons over a number, and the 100 ms timer's
// repeat of a held one.
namespace halcyr::setup {

enum class StepEnd : std::uint8_t {
    Clamp, // a press at the limit is ignored
    Wrap,  // a press at the limit goes to the other end
};

// A number stepped by one between two limits. The limits may be worked
// out per press where they depend on another value (the inner bracket may
// not pass the outer one).
struct Stepper {
    int minimum = 0;
    int maximum = 0;
    StepEnd end = StepEnd::Clamp;

    // +1 while below the maximum. At or past it: unchanged, or the minimum
    // when wrapping.
    int up(int value) const;
    // -1 while above the minimum. At or below it: unchanged, or the maximum
    // when wrapping.
    int down(int value) const;
    // A loaded value outside the limits is shown and stepped from the
    // nearest limit.
    int pull_into_range(int value) const;
};

// Windows whose held INCREASE / DECREASE buttons the 100 ms timer repeats,
// in the order it visits them.
enum class RepeatWindow : std::uint8_t { MoistureCalibration, MeteringRollSpeed, UnloadBushels, Count };

// The buttons of each, in the order the timer tests them.
std::span<const int> repeat_buttons(RepeatWindow window);

// An open window with repeated buttons, as the 100 ms timer sees it.
class RepeatTarget {
public:
    virtual ~RepeatTarget() = default;
    virtual bool button_held(int id) const = 0;
    // The button's command, as if it had been clicked; the button stays held.
    virtual void repeat_command(int id) = 0;
};

// The repeat counters of the 100 ms timer, one per window. A held button
// acts again every tick once its window's counter has run down from 5,
// about half a second after the press; at once on the first hold after
// start, while the counter is still 0.
class AutoRepeat {
public:
    static constexpr unsigned kHoldTicks = 5;

    // One tick for `window`; `open` is null while the window is closed.
    void tick(RepeatWindow window, RepeatTarget* open);

    unsigned counter(RepeatWindow window) const { return m_counters[static_cast<std::size_t>(window)]; }

private:
    std::array<unsigned, static_cast<std::size_t>(RepeatWindow::Count)> m_counters {};
};

}
