/*
 * Runs the three-digit temperature keypad. entry_state counts the digits typed, which decides
 * whether a key replaces, appends or is ignored. Values move between the dryer's Fahrenheit and
 * the shown unit when the editor opens and on ACCEPT. open_temperature_edit builds the context
 * from a SetupEdit row, and accept_temperature_edit writes the result back and sends it.
 */
#include "setup/temperature_editor.h"

#include "status/format.h"

#include <algorithm>
#include <array>

namespace halcyr::setup {

namespace {

// Truncates to 16 bits without a range check; callers keep values non-negative.
std::uint16_t word_of(int v) { return static_cast<std::uint16_t>(v); }

// Entry state after a value of this many digits has been loaded.
int state_for(std::uint16_t value) { return value >= 100 ? 2 : value >= 10 ? 1 : 0; }

int celsius_correction(int celsius)
{
    switch (celsius % 5) {
    case 0: return 0;
    case 4: return 1;
    default: return 2;
    }
}

}

std::uint16_t shown_temperature(int fahrenheit, bool metric_units)
{
    // The int16_t cast reads the Fahrenheit word as signed, so 65535 becomes -1 and then shows as
    // 0.
    int shown = metric_units ? status::fahrenheit_to_celsius(fahrenheit) : static_cast<std::int16_t>(fahrenheit);
    return word_of(std::max(shown, 0));
}

void temperature_digit(TemperatureEditContext& c, int digit)
{
    if (digit < 0 || digit > 9)
        return;
    // The first digit replaces the loaded value, later ones append. Digits 1, 2, 3 give 123, and a
    // fourth digit is ignored because 123 is not below 100.
    switch (c.entry_state) {
    case 0:
        c.first_key_seen = true;
        c.value = word_of(digit);
        c.entry_state = 1;
        break;
    case 1:
        c.value = word_of(c.value * 10 + digit);
        c.entry_state = 2;
        break;
    default:
        if (c.value < 100)
            c.value = word_of(c.value * 10 + digit);
        break;
    }
}

void temperature_delete(TemperatureEditContext& c)
{
    // Each delete drops the last digit, and the state moves 0 to 1, 1 to 2, and 2 to 1. The very
    // first key of an edit being a delete zeroes the loaded value first.
    switch (c.entry_state) {
    case 0:
        if (!c.first_key_seen) {
            c.first_key_seen = true;
            c.value = 0;
        }
        c.value = word_of(c.value / 10);
        c.entry_state = 1;
        break;
    case 1:
        c.value = word_of(c.value / 10);
        c.entry_state = 2;
        break;
    default:
        c.value = word_of(c.value / 10);
        c.entry_state = 1;
        break;
    }
}

void temperature_clear(TemperatureEditContext& c)
{
    // first_key_seen is left set, so a delete after CLEAR does not zero the value a second time.
    c.value = 0;
    c.entry_state = 0;
}

void temperature_default(TemperatureEditContext& c)
{
    c.value = shown_temperature(c.default_value, c.metric_units);
    // The state is set from the preset's digit count, so a later digit appends as if the preset
    // had been typed.
    c.entry_state = state_for(c.value);
}

std::optional<std::uint16_t> temperature_to_store(const TemperatureEditContext& c)
{
    int fahrenheit = c.metric_units ? status::celsius_to_fahrenheit(c.value) : c.value;
    // The range check uses the converted value before the rise, so the rise alone can never make
    // an entry out of range.
    if (fahrenheit > c.max_value || fahrenheit < c.min_value)
        return std::nullopt;
    if (c.metric_units)
        fahrenheit = std::min<int>(fahrenheit + celsius_correction(c.value), c.max_value);
    return word_of(fahrenheit);
}

TemperatureEditContext open_temperature_edit(
    const SetupEdit& edit, std::size_t target_row, const TemperatureLimits& limits, bool metric_units)
{
    TemperatureEditContext c;
    c.metric_units = metric_units;
    c.value = shown_temperature(edit.le16(target_row), metric_units);
    c.max_value = limits.maximum;
    c.min_value = limits.minimum;
    c.default_value = limits.preset;
    c.target_row = target_row;
    return c;
}

AcceptOutcome accept_temperature_edit(const TemperatureEditContext& context, SetupEdit& edit)
{
    std::optional<std::uint16_t> stored = temperature_to_store(context);
    if (!stored)
        return AcceptOutcome::OutOfRange;
    // The value is set before send, so the new request is the one sent.
    edit.set_le16(context.target_row, *stored);
    edit.send(context.target_row);
    return AcceptOutcome::Stored;
}

}
