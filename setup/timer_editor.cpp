/*
 * Runs the timer editor's minutes and seconds keypads. Each field has its own entry state that
 * counts typed digits and decides whether a key replaces, appends or is ignored. first_key_seen is
 * shared, so only the edit's very first key, on either keypad, can zero a field on a delete.
 * open_timer_edit loads a context from a SetupEdit row and the limits. accept_timer_edit checks
 * the whole time in seconds before writing and sending it.
 */
#include "setup/timer_editor.h"

#include <array>

namespace halcyr::setup {

namespace {

bool is_digit(int d) { return d >= 0 && d <= 9; }

// Truncates to 8 bits; the keypad rules below keep values within a byte.
std::uint8_t byte_of(int v) { return static_cast<std::uint8_t>(v); }

// The very first key of an edit, on either keypad, starts the field afresh.
void zero_on_first_key(TimerEditContext& c, std::uint8_t& field)
{
    if (!c.first_key_seen) {
        c.first_key_seen = true;
        field = 0;
    }
}

void seconds_key(TimerEditContext& c, int d, bool del)
{
    std::uint8_t& s = c.seconds;
    switch (c.seconds_state) {
    case 0:
        if (del) {
            zero_on_first_key(c, s);
            s = byte_of(s / 10);
        } else {
            c.first_key_seen = true;
            s = byte_of(d);
            // A leading 0 keeps state 0, so the next digit replaces it instead of appending.
            c.seconds_state = d != 0 ? 1 : 0;
        }
        break;
    case 1:
        if (del) {
            s = byte_of(s / 10);
            c.seconds_state = 0;
        } else {
            // The state advances even when the digit is refused: 7 then 3 leaves 7 and ignores
            // every later digit.
            c.seconds_state = 2;
            // A second digit only while the result stays below 60.
            if (s <= 5)
                s = byte_of(s * 10 + d);
        }
        break;
    default:
        if (del) {
            s = byte_of(s / 10);
            c.seconds_state = 1;
        }
        break;
    }
}

void minutes_key(TimerEditContext& c, int d, bool del)
{
    std::uint8_t& m = c.minutes;
    switch (c.minutes_state) {
    case 0:
        if (del) {
            zero_on_first_key(c, m);
            m = byte_of(m / 10);
        } else {
            c.first_key_seen = true;
            m = byte_of(d);
            // A leading 0 keeps state 0, as on the seconds keypad.
            c.minutes_state = d != 0 ? 1 : 0;
        }
        break;
    case 1:
        if (del) {
            m = byte_of(m / 10);
            c.minutes_state = 0;
        } else {
            m = byte_of(m * 10 + d);
            c.minutes_state = 2;
        }
        break;
    case 2:
        if (del) {
            m = byte_of(m / 10);
            c.minutes_state = 1;
        } else {
            // The state advances even when the digit is refused: 2, 5, 0 leaves 25, since 25 is
            // above 24.
            c.minutes_state = 3;
            // A third digit only while the result fits a byte: 249 at most.
            if (m <= 24)
                m = byte_of(m * 10 + d);
        }
        break;
    default:
        // In the last state digits are ignored; only delete steps back to state 2.
        if (del) {
            m = byte_of(m / 10);
            c.minutes_state = 2;
        }
        break;
    }
}

}

void timer_digit(TimerEditContext& context, TimerField field, int digit)
{
    if (!is_digit(digit))
        return;
    if (field == TimerField::Minutes)
        minutes_key(context, digit, false);
    else
        seconds_key(context, digit, false);
}

void timer_delete(TimerEditContext& context, TimerField field)
{
    if (field == TimerField::Minutes)
        minutes_key(context, 0, true);
    else
        seconds_key(context, 0, true);
}

void timer_default(TimerEditContext& context)
{
    context.minutes = context.default_minutes;
    context.seconds = context.default_seconds;
    // The seconds state depends only on whether the default has two digits: 30 gives state 1 and 5
    // gives state 0.
    context.seconds_state = context.seconds >= 10 ? 1 : 0;
    // Minutes of 255 give state 3, 12 give state 2, and 5 or 0 give state 1.
    context.minutes_state = context.minutes >= 100 ? 3 : context.minutes >= 10 ? 2 : 1;
}

bool timer_in_range(const TimerEditContext& c)
{
    // Compared in whole seconds: with limits 0:00 to 255:00 the upper bound is 15300, so 249:59
    // (14999) passes.
    int value = c.minutes * 60 + c.seconds;
    int upper = c.max_minutes * 60 + c.max_seconds;
    int lower = c.min_minutes * 60 + c.min_seconds;
    return value >= lower && value <= upper;
}

TimerEditContext open_timer_edit(const SetupEdit& edit, std::size_t target_row, const TimerLimits& limits)
{
    const link::MinSec loaded = edit.min_sec(target_row);
    TimerEditContext c;
    c.minutes = loaded.minutes;
    c.seconds = loaded.seconds;
    // The limits are narrowed to bytes, like the fields they bound.
    c.max_minutes = byte_of(limits.maximum.minutes);
    c.max_seconds = byte_of(limits.maximum.seconds);
    c.min_minutes = byte_of(limits.minimum.minutes);
    c.min_seconds = byte_of(limits.minimum.seconds);
    c.default_minutes = byte_of(limits.preset.minutes);
    c.default_seconds = byte_of(limits.preset.seconds);
    c.target_row = target_row;
    return c;
}

AcceptOutcome accept_timer_edit(const TimerEditContext& context, SetupEdit& edit)
{
    if (!timer_in_range(context))
        return AcceptOutcome::OutOfRange;
    // The value is set before send, so the new request is the one sent.
    edit.set_min_sec(context.target_row, { context.minutes, context.seconds });
    edit.send(context.target_row);
    return AcceptOutcome::Stored;
}

}
