#pragma once

#include "link/status_image.h"
#include "setup/edit_common.h"
#include "setup/setup_edit.h"

#include <cstddef>
#include <cstdint>

// The minutes:seconds editor's logic: the edit context that a screen fills
// before it opens the editor, the two keypads' entry rules, DEFAULT and the
// ACCEPT check. The timer screen, the batch timers and the staged batch
// setup all open the same editor through open_timer_edit().
namespace halcyr::setup {

struct TimerLimits {
    link::MinSec minimum;
    link::MinSec maximum;
    link::MinSec preset; // what DEFAULT loads
};

// The shared contract of the minutes:seconds editor. One exists while the
// editor is open; the opening screen fills it (open_timer_edit does).
struct TimerEditContext {
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    int minutes_state = 0; // 0..3
    int seconds_state = 0; // 0..2
    // Set by the first digit or DELETE on either keypad; the first DELETE
    // clears the field instead of shortening the loaded value.
    bool first_key_seen = false;
    std::uint8_t max_minutes = 0, max_seconds = 0;
    std::uint8_t min_minutes = 0, min_seconds = 0;
    std::uint8_t default_minutes = 0, default_seconds = 0;
    // The parameter row (link/parameters.h) whose requested minutes and
    // seconds take an accepted value and whose pending flag ACCEPT sets.
    std::size_t target_row = link::kParameterRowCount;
};

enum class TimerField { Minutes, Seconds };

// The keypads. Digits are 0..9; anything else is ignored.
void timer_digit(TimerEditContext& context, TimerField field, int digit);
void timer_delete(TimerEditContext& context, TimerField field);
void timer_default(TimerEditContext& context);

// The ACCEPT check: minutes and seconds as total seconds against the limits.
bool timer_in_range(const TimerEditContext& context);

// Opening: the context starts from the row as `edit` loaded it, with both
// entry states 0. `edit` holds target_row.
TimerEditContext open_timer_edit(const SetupEdit& edit, std::size_t target_row, const TimerLimits& limits);

// ACCEPT: an in-range value is sent through `edit`, even when unchanged;
// an out-of-range one changes nothing.
AcceptOutcome accept_timer_edit(const TimerEditContext& context, SetupEdit& edit);

}
