#include "setup/temperature_editor.h"

#include "status/format.h"

#include <algorithm>
#include <array>

namespace halcyr::setup {

namespace {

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
    int shown = metric_units ? status::fahrenheit_to_celsius(fahrenheit) : static_cast<std::int16_t>(fahrenheit);
    return word_of(std::max(shown, 0));
}

void temperature_digit(TemperatureEditContext& c, int digit)
{
    if (digit < 0 || digit > 9)
        return;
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
    c.value = 0;
    c.entry_state = 0;
}

void temperature_default(TemperatureEditContext& c)
{
    c.value = shown_temperature(c.default_value, c.metric_units);
    c.entry_state = state_for(c.value);
}

std::optional<std::uint16_t> temperature_to_store(const TemperatureEditContext& c)
{
    int fahrenheit = c.metric_units ? status::celsius_to_fahrenheit(c.value) : c.value;
    if (fahrenheit > c.max_value || fahrenheit < c.min_value)
        return std::nullopt;
    if (c.metric_units)
        fahrenheit = std::min<int>(fahrenheit + celsius_correction(c.value), c.max_value);
    return word_of(fahrenheit);
}

TemperatureEditContext open_temperature_edit(
    link::LinkState& link_state, std::size_t target_row, const TemperatureLimits& limits, bool metric_units)
{
    std::array<std::uint8_t, 2> request {};
    link_state.begin_edit(target_row, request);

    TemperatureEditContext c;
    c.metric_units = metric_units;
    c.value = shown_temperature(request[0] | request[1] << 8, metric_units);
    c.max_value = limits.maximum;
    c.min_value = limits.minimum;
    c.default_value = limits.preset;
    c.target_row = target_row;
    return c;
}

AcceptOutcome accept_temperature_edit(const TemperatureEditContext& context, link::LinkState& link_state, platform::Prompts& prompts)
{
    std::optional<std::uint16_t> stored = temperature_to_store(context);
    if (!stored) {
        tell_out_of_range(prompts);
        return AcceptOutcome::OutOfRange;
    }
    const std::array<std::uint8_t, 2> bytes { static_cast<std::uint8_t>(*stored & 0xFF), static_cast<std::uint8_t>(*stored >> 8) };
    link_state.request_change(context.target_row, bytes);
    return AcceptOutcome::Stored;
}

}
