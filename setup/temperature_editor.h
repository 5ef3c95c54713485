#pragma once

#include "setup/edit_common.h"
#include "setup/setup_edit.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The three-digit temperature editor's logic: the edit context that a
// screen fills before it opens the editor, the keypad's entry rule,
// DEFAULT, and the conversion of a Celsius entry back to the dryer's
// Fahrenheit on ACCEPT. The temperature screen, MISC and the drying mode
// setups open the same editor through open_temperature_edit().
namespace halcyr::setup {

// Limits and default in whole degrees Fahrenheit.
struct TemperatureLimits {
    std::uint16_t minimum = 0;
    std::uint16_t maximum = 0;
    std::uint16_t preset = 0; // what DEFAULT loads
};

// The shared contract of the temperature editor. One exists while the
// editor is open; the opening screen fills it (open_temperature_edit does).
struct TemperatureEditContext {
    std::uint16_t value = 0; // in the unit shown: Celsius when metric_units
    int entry_state = 0;     // 0..2
    bool first_key_seen = false;
    std::uint16_t max_value = 0, min_value = 0; // degrees F
    std::uint16_t default_value = 0;            // degrees F
    // The units selection when the editor opened; the entry is read in it.
    bool metric_units = false;
    // The parameter row (link/parameters.h) whose requested 16-bit value
    // takes an accepted value and whose pending flag ACCEPT sets.
    std::size_t target_row = link::kParameterRowCount;
};

// A reported Fahrenheit value in the unit the editor shows. Values below
// zero in that unit show as 0: the keypad cannot enter them either.
std::uint16_t shown_temperature(int fahrenheit, bool metric_units);

// The keypad. Digits are 0..9; anything else is ignored.
void temperature_digit(TemperatureEditContext& context, int digit);
void temperature_delete(TemperatureEditContext& context);
void temperature_clear(TemperatureEditContext& context);
void temperature_default(TemperatureEditContext& context);

// The Fahrenheit value ACCEPT stores, or nothing when the entry is out of
// range. A Celsius entry is converted with C x 9 / 5 + 32 and then raised by
// the amount that makes the stored value show the entered number again
// (by C mod 5: 0 -> 0, 1..3 -> 2, 4 -> 1), but never past the maximum: at
// the top of a range that rise would request more than the dryer allows.
std::optional<std::uint16_t> temperature_to_store(const TemperatureEditContext& context);

// Opening: the reported value of the row's parameter becomes its request,
// and the context starts from it, in Celsius when metric_units is set.
TemperatureEditContext open_temperature_edit(
    const SetupEdit& edit, std::size_t target_row, const TemperatureLimits& limits, bool metric_units);

// ACCEPT: an in-range entry is sent through `edit`, even when unchanged;
// an out-of-range one changes nothing.
AcceptOutcome accept_temperature_edit(const TemperatureEditContext& context, SetupEdit& edit);

}
