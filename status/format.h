#pragma once

#include <cstdint>
#include <string>

// Units and number patterns shared by the status windows. Values arrive in
// the dryer's units (whole degrees F, tenths, bushels); the operator's units
// choice changes only how they are shown. All arithmetic is integer and
// truncates toward zero, so a value converts the same way on every window.
namespace halcyr::status {

// The low 16 bits of `value` read as a signed number F, then (F - 32) * 5 / 9.
// 65535 is -1 F and gives -18 C; 31 F gives 0 C because -5 / 9 truncates to 0.
std::int32_t fahrenheit_to_celsius(std::int32_t value);

// C * 9 / 5 + 32. Not the exact inverse of the above: 0 F -> -17 C -> 2 F.
std::int32_t celsius_to_fahrenheit(std::int32_t value);

// Bushels (or bushels per hour) to metric tonnes: value / 39.37 in double
// precision, truncated. 39 -> 0, 40 -> 1, 3936 -> 99, 3937 -> 100.
std::uint32_t bushels_to_metric_tonnes(std::uint32_t value);

// A whole-degree temperature (signed 16-bit F) in the shown unit.
int display_temperature(std::int32_t raw_fahrenheit, bool metric_units);

// A temperature in tenths of a degree F (unsigned 16-bit) in whole shown
// degrees: the tenths are dropped before the conversion, so 1000 is 100 F
// or 37 C. No temperature is ever shown with a decimal digit.
int display_temperature_tenths(std::uint16_t tenths_fahrenheit, bool metric_units);

// A temperature difference in the shown unit: in Celsius D * 5 / 9 with no
// 32-degree offset.
int display_temperature_difference(int difference_fahrenheit, bool metric_units);

// How a temperature is printed. The comment gives the English form; SI
// units print C for F. "°" is U+00B0.
enum class TempStyle : std::uint8_t {
    Plain,           // "%d °F"
    Compact,         // "%d°F"
    Padded,          // " %d °F "
    TrailingBlank,   // "%d °F "
    NumberOnly,      // "%d"
    NoDegreeSign,    // "%dF"
    Setpoint,        // "SP: %d °F"
    SetpointLine,    // "SP:  %d °F "
    SetpointCompact, // "SP %d°F"
    UpperSetpoint,   // "U-SP %d°F"
    LowerSetpoint,   // "L-SP %d°F"
};

// Prints an already converted value in the style with the unit letter of
// `metric_units`. Use this for differences and other values that do not go
// through display_temperature.
std::string temperature_text(int shown_value, TempStyle style, bool metric_units);

// Converts a whole-degree temperature (signed 16-bit F) and prints it.
std::string format_temperature(std::int32_t raw_fahrenheit, TempStyle style, bool metric_units);

// Converts a tenth-degree temperature and prints it.
std::string format_temperature_tenths(std::uint16_t tenths_fahrenheit, TempStyle style, bool metric_units);

// "°F" or "°C", for numbers printed without their unit.
std::string temperature_unit(bool metric_units);

// Tenths: "%d.%1d" (155 -> "15.5", 7 -> "0.7"); hundredths: "%d.%02d".
std::string format_tenths(std::uint32_t value);
std::string format_hundredths(std::uint32_t value);

enum class MoistureStyle : std::uint8_t {
    Plain,           // "15.5%"
    Setpoint,        // "SP: 15.5%"
    SetpointCompact, // "SP 15.5%"
};
// Moisture and moisture setpoints in tenths of a percent; the same in both units.
std::string format_moisture(std::uint32_t tenths_percent, MoistureStyle style = MoistureStyle::Plain);

// Metering-roll speed: "RPM %d.%01d" from tenths, or "RPM %d.%02d" from
// hundredths on a KV series dryer.
std::string format_meter_roll_speed(std::uint16_t raw, bool kv_series);

// Grain flow: "BPH %d" from bushels per hour, or "MTH %d" in tonnes per hour.
std::string format_grain_flow(std::uint16_t bushels_per_hour, bool metric_units);

// Total grain from the running count in 1/3600 bushel: "TB %d" (count /
// 3600), or "MT %d" (tonnes of the count, then / 3600).
std::string format_total_grain(std::uint32_t raw_count, bool metric_units);

enum class MinutesStyle : std::uint8_t {
    Plain,    // "%d:%02d": 125 s -> "2:05"
    TwoDigit, // "%02d:%02d": 125 s -> "02:05"
};
// A count of seconds as minutes and seconds. A negative count prints the
// truncated quotient and remainder as they are: -90 -> "-1:-30".
std::string format_seconds(int seconds, MinutesStyle style = MinutesStyle::Plain);

// Minutes and seconds that the dryer sends as two bytes, printed directly: "%d:%02d".
std::string format_min_sec(int minutes, int seconds);

}
