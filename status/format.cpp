/*
 * Turns dryer values into the strings the status windows print. The temperature conversions feed
 * temperature_text, which lays a number out by a TempStyle pattern, and every formatter builds its
 * text through the shared printed helper on a 64-byte buffer. No function keeps state, so they may
 * be called in any order.
 */
#include "status/format.h"

#include "platform/canvas.h"

#include <cstdarg>
#include <cstdio>

namespace halcyr::status {

namespace {

// Formats into a fixed 64-byte buffer. vsnprintf returns the length it wanted, so a 70-character
// result is cut to its first 63 characters, and an encoding error gives an empty string.
[[gnu::format(printf, 1, 2)]] std::string printed(const char* pattern, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, pattern);
    int n = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    if (n < 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

// The pieces temperature_text joins, in this order: prefix, number, before_unit, an optional
// degree sign, the unit letter, then suffix.
struct TempPattern {
    const char* prefix;
    const char* before_unit; // between the number and the unit
    bool degree_sign;
    const char* suffix;
};

TempPattern pattern_of(TempStyle style)
{
    switch (style) {
    case TempStyle::Plain: return { "", " ", true, "" };
    case TempStyle::Compact: return { "", "", true, "" };
    case TempStyle::Padded: return { " ", " ", true, " " };
    case TempStyle::TrailingBlank: return { "", " ", true, " " };
    case TempStyle::NumberOnly: return { "", "", false, "" };
    case TempStyle::NoDegreeSign: return { "", "", false, "" };
    case TempStyle::Setpoint: return { "SP: ", " ", true, "" };
    case TempStyle::SetpointLine: return { "SP:  ", " ", true, " " };
    case TempStyle::SetpointCompact: return { "SP ", "", true, "" };
    case TempStyle::UpperSetpoint: return { "U-SP ", "", true, "" };
    case TempStyle::LowerSetpoint: return { "L-SP ", "", true, "" };
    }
    // Reached only for a style value outside the enum, and it prints as NoDegreeSign does, e.g.
    // "70F".
    return { "", "", false, "" };
}

}

std::int32_t fahrenheit_to_celsius(std::int32_t value)
{
    std::int32_t f = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return (f - 32) * 5 / 9;
}

std::int32_t celsius_to_fahrenheit(std::int32_t value)
{
    return value * 9 / 5 + 32;
}

std::uint32_t bushels_to_metric_tonnes(std::uint32_t value)
{
    return static_cast<std::uint32_t>(static_cast<double>(value) * 0.025400050800101603);
}

int display_temperature(std::int32_t raw_fahrenheit, bool metric_units)
{
    if (metric_units)
        return fahrenheit_to_celsius(raw_fahrenheit);
    // Without metric units the same low 16 bits are read as signed, so 65535 shows as -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw_fahrenheit));
}

int display_temperature_tenths(std::uint16_t tenths_fahrenheit, bool metric_units)
{
    int whole = tenths_fahrenheit / 10;
    return metric_units ? fahrenheit_to_celsius(whole) : whole;
}

int display_temperature_difference(int difference_fahrenheit, bool metric_units)
{
    // Truncates toward zero: a 9 F rise is 5 C, a 10 F rise is also 5 C, and -9 F is -5 C.
    return metric_units ? difference_fahrenheit * 5 / 9 : difference_fahrenheit;
}

std::string temperature_text(int shown_value, TempStyle style, bool metric_units)
{
    TempPattern p = pattern_of(style);
    // NumberOnly skips the pattern, so it gets no unit letter. NoDegreeSign goes through the
    // pattern and keeps its letter: 70 becomes "70F".
    if (style == TempStyle::NumberOnly)
        return printed("%d", shown_value);
    // With Padded and 150 this gives " 150 ", and then "°", "F" and the trailing blank make " 150
    // °F ".
    std::string text = printed("%s%d%s", p.prefix, shown_value, p.before_unit);
    if (p.degree_sign)
        text += gfx::kDegree;
    text += metric_units ? 'C' : 'F';
    text += p.suffix;
    return text;
}

std::string format_temperature(std::int32_t raw_fahrenheit, TempStyle style, bool metric_units)
{
    return temperature_text(display_temperature(raw_fahrenheit, metric_units), style, metric_units);
}

std::string format_temperature_tenths(std::uint16_t tenths_fahrenheit, TempStyle style, bool metric_units)
{
    return temperature_text(display_temperature_tenths(tenths_fahrenheit, metric_units), style, metric_units);
}

std::string temperature_unit(bool metric_units)
{
    return std::string(gfx::kDegree) + (metric_units ? "C" : "F");
}

std::string format_tenths(std::uint32_t value)
{
    return printed("%u.%1u", value / 10, value % 10);
}

std::string format_hundredths(std::uint32_t value)
{
    // The remainder is zero-padded, so 1205 becomes "12.05" and 5 becomes "0.05".
    return printed("%u.%02u", value / 100, value % 100);
}

std::string format_moisture(std::uint32_t tenths_percent, MoistureStyle style)
{
    const char* prefix = "";
    switch (style) {
    case MoistureStyle::Plain: break;
    case MoistureStyle::Setpoint: prefix = "SP: "; break;
    case MoistureStyle::SetpointCompact: prefix = "SP "; break;
    }
    return prefix + format_tenths(tenths_percent) + "%";
}

std::string format_meter_roll_speed(std::uint16_t raw, bool kv_series)
{
    // Raw 1234 reads "RPM 12.34" on a KV series dryer and "RPM 123.4" otherwise.
    return "RPM " + (kv_series ? format_hundredths(raw) : format_tenths(raw));
}

std::string format_grain_flow(std::uint16_t bushels_per_hour, bool metric_units)
{
    // 3937 bushels per hour prints "MTH 100".
    if (metric_units)
        return printed("MTH %u", bushels_to_metric_tonnes(bushels_per_hour));
    return printed("BPH %u", static_cast<unsigned>(bushels_per_hour));
}

std::string format_total_grain(std::uint32_t raw_count, bool metric_units)
{
    // Converts before dividing, so the tonnes come from the full count. 144000 (40 bushels) gives
    // 3657 and then "MT 1", while the bushel branch prints "TB 40".
    if (metric_units)
        return printed("MT %u", bushels_to_metric_tonnes(raw_count) / 3600);
    return printed("TB %u", raw_count / 3600);
}

std::string format_seconds(int seconds, MinutesStyle style)
{
    if (style == MinutesStyle::TwoDigit)
        return printed("%02d:%02d", seconds / 60, seconds % 60);
    return printed("%d:%02d", seconds / 60, seconds % 60);
}

std::string format_min_sec(int minutes, int seconds)
{
    // Both values are printed as given, with no carrying: 1 and 75 print "1:75".
    return printed("%d:%02d", minutes, seconds);
}

}
