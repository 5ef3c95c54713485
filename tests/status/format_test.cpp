/*
 * Checks the status windows' text helpers: conversion between Fahrenheit and Celsius and from
 * bushels to tonnes, then every formatting pattern against exact strings. Conversions truncate
 * toward zero and read temperatures as signed 16-bit values, while tenths and grain totals are
 * unsigned. The tables pin these choices with worked values, so any change to rounding or sign
 * shows up at once.
 */
#include "status/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace halcyr::status {
namespace {

TEST(UnitConversion, TruncatesTowardZeroAndReadsSixteenBitsSigned)
{
    struct Case {
        std::int32_t in;
        std::int32_t out;
    };
    // Worked examples: 23 F is (23 - 32) × 5 / 9 = -45 / 9 = -5. 0 F is -160 / 9 = -17.8, cut to
    // -17. 65535 is -1 F, which gives -165 / 9 = -18.3, cut to -18.
    const Case to_celsius[] = {
        { 32, 0 }, { 212, 100 }, { 31, 0 }, { 23, -5 }, { 0, -17 }, { -40, -40 }, { 100, 37 },
        { 65535, -18 },          // read as -1 F
        { 0x10000 + 212, 100 },  // only the low 16 bits count
    };
    for (const Case& c : to_celsius)
        EXPECT_EQ(fahrenheit_to_celsius(c.in), c.out) << c.in << " F";

    // 37 C is 37 × 9 / 5 = 66.6, cut to 66, plus 32 gives 98. -17 C gives -30.6, cut to -30, plus
    // 32 gives 2.
    const Case to_fahrenheit[] = { { 0, 32 }, { 100, 212 }, { -40, -40 }, { 37, 98 }, { -17, 2 } };
    for (const Case& c : to_fahrenheit)
        EXPECT_EQ(celsius_to_fahrenheit(c.in), c.out) << c.in << " C";

    // The two are not inverses: 0 F comes back as 2 F.
    EXPECT_EQ(celsius_to_fahrenheit(fahrenheit_to_celsius(0)), 2);
}

TEST(UnitConversion, BushelsToTonnesCutsAtWholeTonnes)
{
    struct Case {
        std::uint32_t bushels;
        std::uint32_t tonnes;
    };
    // The expected values fit bushels × 100 / 3937, truncated: 3936 gives 99.97, so 99. For the
    // full 32-bit count, the product times 100 no longer fits in 32 bits, yet the result is
    // 109092387.
    const Case cases[] = {
        { 0, 0 }, { 39, 0 }, { 40, 1 }, { 3936, 99 }, { 3937, 100 },
        { 0xFFFFFFFFu, 109092387 }, // no overflow on the full 32-bit count
    };
    for (const Case& c : cases)
        EXPECT_EQ(bushels_to_metric_tonnes(c.bushels), c.tonnes) << c.bushels << " bu";
}

TEST(UnitConversion, DifferencesConvertWithoutTheOffset)
{
    // Without the offset, an 18 F difference is 18 × 5 / 9 = 10 C.
    EXPECT_EQ(display_temperature_difference(18, false), 18);
    EXPECT_EQ(display_temperature_difference(18, true), 10);
    EXPECT_EQ(display_temperature_difference(-10, true), -5); // -50 / 9 truncates toward zero
    EXPECT_EQ(display_temperature_difference(-3, false), -3);
}

// Every pattern of the status windows, English and SI, against the exact
// characters (blanks included). "°" is U+00B0.
TEST(ValueText, PrintsEveryPatternExactly)
{
    struct Case {
        const char* what;
        std::function<std::string()> print;
        std::string expected;
    };
    // Each case prints through a lambda, so a failing pattern is reported by its what text while
    // the others still run. Worked values: format_moisture reads tenths (155 is 15.5%), and
    // meter-roll speed reads tenths or, for the KV series, hundredths. Total grain divides by
    // 3600, so 3599 still prints 0. Minus 90 seconds prints -1:-30 because C++ division and
    // remainder both truncate toward zero.
    const Case cases[] = {
        { "plain", [] { return format_temperature(300, TempStyle::Plain, false); }, "300 \u00B0F" },
        { "plain SI", [] { return format_temperature(212, TempStyle::Plain, true); }, "100 \u00B0C" },
        { "65535 is -1 in English units too", [] { return format_temperature(65535, TempStyle::Plain, false); }, "-1 \u00B0F" },
        { "65535 in SI", [] { return format_temperature(65535, TempStyle::Plain, true); }, "-18 \u00B0C" },
        { "compact", [] { return format_temperature(300, TempStyle::Compact, false); }, "300\u00B0F" },
        { "padded", [] { return format_temperature(190, TempStyle::Padded, false); }, " 190 \u00B0F " },
        { "trailing blank SI", [] { return format_temperature(32, TempStyle::TrailingBlank, true); }, "0 \u00B0C " },
        { "number only SI", [] { return format_temperature(212, TempStyle::NumberOnly, true); }, "100" },
        { "no degree sign", [] { return format_temperature(300, TempStyle::NoDegreeSign, false); }, "300F" },
        { "setpoint", [] { return format_temperature(180, TempStyle::Setpoint, false); }, "SP: 180 \u00B0F" },
        { "setpoint line", [] { return format_temperature(180, TempStyle::SetpointLine, false); }, "SP:  180 \u00B0F " },
        { "setpoint line SI", [] { return format_temperature(-40, TempStyle::SetpointLine, true); }, "SP:  -40 \u00B0C " },
        { "setpoint compact", [] { return format_temperature(180, TempStyle::SetpointCompact, false); }, "SP 180\u00B0F" },
        { "upper setpoint", [] { return format_temperature(190, TempStyle::UpperSetpoint, false); }, "U-SP 190\u00B0F" },
        { "lower setpoint SI", [] { return format_temperature(212, TempStyle::LowerSetpoint, true); }, "L-SP 100\u00B0C" },
        { "unit alone", [] { return temperature_unit(true); }, "\u00B0C" },

        // Tenths of a degree lose their tenths before the conversion:
        // 100.9 F is 100 F, so 37 C and not 38.
        { "tenths", [] { return format_temperature_tenths(1000, TempStyle::Plain, false); }, "100 \u00B0F" },
        { "tenths SI", [] { return format_temperature_tenths(1000, TempStyle::Plain, true); }, "37 \u00B0C" },
        { "tenths SI truncated first", [] { return format_temperature_tenths(1009, TempStyle::Plain, true); }, "37 \u00B0C" },
        { "tenths are unsigned", [] { return format_temperature_tenths(65535, TempStyle::Plain, false); }, "6553 \u00B0F" },

        { "moisture", [] { return format_moisture(155); }, "15.5%" },
        { "moisture below one", [] { return format_moisture(7); }, "0.7%" },
        { "moisture zero", [] { return format_moisture(0); }, "0.0%" },
        { "moisture setpoint", [] { return format_moisture(155, MoistureStyle::Setpoint); }, "SP: 15.5%" },
        { "moisture setpoint compact", [] { return format_moisture(155, MoistureStyle::SetpointCompact); }, "SP 15.5%" },
        { "tenths above 0x7FFF stay positive", [] { return format_tenths(0x8001); }, "3276.9" },
        { "hundredths", [] { return format_hundredths(5); }, "0.05" },
        { "speed in tenths", [] { return format_meter_roll_speed(1234, false); }, "RPM 123.4" },
        { "speed in hundredths (KV series)", [] { return format_meter_roll_speed(1234, true); }, "RPM 12.34" },

        { "grain flow", [] { return format_grain_flow(3937, false); }, "BPH 3937" },
        { "grain flow SI", [] { return format_grain_flow(3937, true); }, "MTH 100" },
        { "grain flow SI below a tonne", [] { return format_grain_flow(39, true); }, "MTH 0" },
        { "total grain", [] { return format_total_grain(3600, false); }, "TB 1" },
        { "total grain, part bushel", [] { return format_total_grain(3599, false); }, "TB 0" },
        { "total grain SI", [] { return format_total_grain(3937u * 3600u, true); }, "MT 100" },
        { "total grain SI, converted before dividing", [] { return format_total_grain(3936u * 3600u, true); }, "MT 99" },
        { "total grain, full count", [] { return format_total_grain(0xFFFFFFFFu, false); }, "TB 1193046" },

        { "seconds", [] { return format_seconds(360); }, "6:00" },
        { "seconds, two-digit minutes", [] { return format_seconds(125, MinutesStyle::TwoDigit); }, "02:05" },
        { "negative seconds print as truncated", [] { return format_seconds(-90); }, "-1:-30" },
        { "minutes and seconds from the dryer", [] { return format_min_sec(12, 5); }, "12:05" },
    };
    // EXPECT rather than ASSERT lists every mismatching pattern in one run.
    for (const Case& c : cases)
        EXPECT_EQ(c.print(), c.expected) << c.what;
}

}
}
