// The temperature editor: keypad rule, DEFAULT, the Celsius conversion on
// ACCEPT, and what opening and accepting do to the request.

#include "link_fixture.h"
#include "setup/temp_select.h"
#include "setup/temperature_editor.h"
#include "status/format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halcyr::setup {
namespace {

// The limits are minimum, maximum and preset, all in Fahrenheit. Celsius entries are compared with
// them only after conversion.
constexpr TemperatureLimits kPlenum { 50, 250, 180 };
constexpr TemperatureLimits kGrain { 50, 160, 105 };

// Fills only the value, limits, preset and unit flag. Every other field keeps the default of
// TemperatureEditContext.
TemperatureEditContext context(std::uint16_t value, TemperatureLimits limits = kPlenum, bool metric = false)
{
    TemperatureEditContext c;
    c.value = value;
    c.min_value = limits.minimum;
    c.max_value = limits.maximum;
    c.default_value = limits.preset;
    c.metric_units = metric;
    return c;
}

// Digits, D = DELETE, C = CLEAR, P = DEFAULT.
void press(TemperatureEditContext& c, const std::string& keys)
{
    // Any character other than D, C or P is taken as a digit by subtracting '0', so the key
    // strings must hold only these.
    for (char k : keys) {
        if (k == 'D')
            temperature_delete(c);
        else if (k == 'C')
            temperature_clear(c);
        else if (k == 'P')
            temperature_default(c);
        else
            temperature_digit(c, k - '0');
    }
}

struct KeyCase {
    const char* name;
    std::uint16_t start;
    bool metric;
    const char* keys;
    std::uint16_t result;
};

class TemperatureKeypad : public ::testing::TestWithParam<KeyCase> { };

// Every case uses the plenum limits, and the keypad does no range check, which is why 999 and 825
// can result.
TEST_P(TemperatureKeypad, KeySequenceGivesValue)
{
    const KeyCase& k = GetParam();
    TemperatureEditContext c = context(k.start, kPlenum, k.metric);
    press(c, k.keys);
    EXPECT_EQ(c.value, k.result);
}

// In Celsius the 180 F preset shows as 82, a two-digit value, so one more digit gives 825. In
// Fahrenheit the preset's three digits take no more, so the 5 is dropped.
INSTANTIATE_TEST_SUITE_P(Keys, TemperatureKeypad,
    ::testing::Values(
        KeyCase { "FirstDigitReplacesTheLoadedValue", 180, false, "9", 9 },
        KeyCase { "FourthDigitIgnored", 180, false, "1234", 123 },
        KeyCase { "FirstDeleteClearsTheField", 180, false, "D", 0 },
        KeyCase { "DeleteThenDigits", 180, false, "D12", 12 },
        KeyCase { "DeleteInsideEntry", 0, false, "12D3", 13 },
        KeyCase { "TwoDigitValueTakesAThird", 0, false, "999", 999 },
        KeyCase { "ClearStartsAgain", 180, false, "19C2", 2 },
        KeyCase { "DefaultThreeDigitsTakesNoMore", 0, false, "P5", 180 },
        // 180 F is 82 C: after DELETE the remaining digit takes the next one.
        KeyCase { "DefaultTwoDigitsDeleteThenDigit", 0, true, "PD5", 85 },
        KeyCase { "DefaultTwoDigitsThenDigit", 0, true, "P5", 825 }),
    [](const auto& info) { return std::string(info.param.name); });

// The grain preset of 105 F shows as 40 C. The entry state is one less than the number of digits
// shown: 2 for 105 and 1 for 40.
TEST(TemperatureDefault, LoadsTheDefaultInTheShownUnit)
{
    TemperatureEditContext f = context(0, kGrain, false);
    temperature_default(f);
    EXPECT_EQ(f.value, 105);
    EXPECT_EQ(f.entry_state, 2);
    TemperatureEditContext c = context(0, kGrain, true);
    temperature_default(c);
    EXPECT_EQ(c.value, 40);
    EXPECT_EQ(c.entry_state, 1);
}

struct StoreCase {
    const char* name;
    bool metric;
    std::uint16_t value;
    TemperatureLimits limits;
    std::optional<std::uint16_t> stored;
};

class TemperatureAccept : public ::testing::TestWithParam<StoreCase> { };

// The result is the Fahrenheit value to store, or nullopt when that value falls outside the
// limits.
TEST_P(TemperatureAccept, StoresFahrenheitWithinTheLimitsOrNothing)
{
    const StoreCase& k = GetParam();
    EXPECT_EQ(temperature_to_store(context(k.value, k.limits, k.metric)), k.stored);
}

// The range check runs on the converted Fahrenheit value. In Celsius, 10 passes the plenum's 50 F
// bottom and 9 fails, 122 fails above 250 F, and 71 and 72 fall on either side of the grain top of
// 160 F.
INSTANTIATE_TEST_SUITE_P(Values, TemperatureAccept,
    ::testing::Values(
        StoreCase { "PlenumTop", false, 250, kPlenum, 250 },
        StoreCase { "PlenumAboveTop", false, 251, kPlenum, std::nullopt },
        StoreCase { "PlenumBottom", false, 50, kPlenum, 50 },
        StoreCase { "PlenumBelowBottom", false, 49, kPlenum, std::nullopt },
        StoreCase { "GrainAboveTop", false, 161, kGrain, std::nullopt },
        StoreCase { "Celsius37", true, 37, kGrain, 100 },   // 98, remainder 2 adds 2
        StoreCase { "Celsius40", true, 40, kGrain, 104 },   // remainder 0 adds nothing
        StoreCase { "Celsius39", true, 39, kGrain, 103 },   // 102, remainder 4 adds 1
        StoreCase { "Celsius4", true, 4, kGrain, std::nullopt },
        StoreCase { "Celsius82", true, 82, kPlenum, 181 },
        StoreCase { "CelsiusBottom", true, 10, kPlenum, 50 },
        StoreCase { "CelsiusBelowBottom", true, 9, kPlenum, std::nullopt },
        StoreCase { "Celsius120", true, 120, kPlenum, 248 },
        // 249 F before the rise; the rise stops at the plenum's 250 F.
        StoreCase { "Celsius121AtPlenumTop", true, 121, kPlenum, 250 },
        StoreCase { "Celsius122", true, 122, kPlenum, std::nullopt },
        StoreCase { "Celsius71AtGrainTop", true, 71, kGrain, 160 },
        StoreCase { "Celsius72", true, 72, kGrain, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// Walks every whole-degree setpoint in three limit sets. Storing the shown Celsius figure must
// land inside the limits and convert back to that same figure, so accepting an unchanged Celsius
// value does not change what is shown.
TEST(TemperatureRoundTrip, EveryInRangeSetpointShownInCelsiusIsStoredBackToTheSameCelsius)
{
    for (TemperatureLimits limits : { kPlenum, kGrain, TemperatureLimits { 50, 180, 120 } })
        for (int f = limits.minimum; f <= limits.maximum; ++f) {
            SCOPED_TRACE(f);
            TemperatureEditContext c = context(shown_temperature(f, true), limits, true);
            std::optional<std::uint16_t> stored = temperature_to_store(c);
            ASSERT_TRUE(stored.has_value());
            EXPECT_GE(*stored, limits.minimum);
            EXPECT_LE(*stored, limits.maximum);
            EXPECT_EQ(status::fahrenheit_to_celsius(*stored), c.value);
        }
}

TEST(TemperatureRoundTrip, NegativeReportedValuesShowAsZero)
{
    // 0xFFFF is treated here as a negative reported value and shows as 0. So does 0 F, which is
    // below 0 C.
    EXPECT_EQ(shown_temperature(0xFFFF, false), 0);
    EXPECT_EQ(shown_temperature(0, true), 0); // -17 C
    EXPECT_EQ(shown_temperature(212, true), 100);
}

class TemperatureEditing : public testing::LinkFixture {
protected:
    void SetUp() override
    {
        // Plenum 1 sits ten bytes past plenum_setpoints as two bytes, low byte first, so { 180, 0
        // } is 180. The stale { 7, 7 } request shows that opening overwrites it.
        set_live(link::offset::plenum_setpoints + 10, { 180, 0 }); // plenum 1
        set_requested(link::offset::plenum_setpoints + 10, { 7, 7 });
        m_row = setpoint_row(TempSetpoint::Plenum1);
        ASSERT_LT(m_row, link::kParameterRowCount);
    }
    std::vector<std::uint8_t> plenum_1_request() { return requested(link::offset::plenum_setpoints + 10, 2); }
    // Each call replaces m_edit with a new SetupEdit over this single row, so a second open starts
    // over instead of building on the first.
    TemperatureEditContext open(const TemperatureLimits& limits, bool metric_units)
    {
        m_edit.emplace(m_link, std::initializer_list<std::size_t> { m_row });
        return open_temperature_edit(*m_edit, m_row, limits, metric_units);
    }

    std::size_t m_row = 0;
    std::optional<SetupEdit> m_edit;
};

// Opening copies the reported bytes into the request without marking the row pending. It also
// leaves the entry state fresh, so the first key replaces the loaded value.
TEST_F(TemperatureEditing, OpeningLoadsTheReportedValueInTheShownUnit)
{
    TemperatureEditContext f = open(kPlenum, false);
    EXPECT_EQ(plenum_1_request(), (std::vector<std::uint8_t> { 180, 0 }));
    EXPECT_EQ(f.value, 180);
    EXPECT_EQ(f.entry_state, 0);
    EXPECT_FALSE(f.first_key_seen);
    EXPECT_EQ(f.target_row, m_row);
    EXPECT_TRUE(pending_rows().empty());

    TemperatureEditContext c = open(kPlenum, true);
    // The same reported 180 F opens as 82 in Celsius.
    EXPECT_EQ(c.value, 82);
}

// 82 C stores as 181 F, not the reported 180, and the row becomes pending even though no key was
// pressed.
TEST_F(TemperatureEditing, AcceptWithoutAKeyInCelsiusStoresTheCorrectedValue)
{
    TemperatureEditContext c = open(kPlenum, true);
    EXPECT_EQ(accept_temperature_edit(c, *m_edit), AcceptOutcome::Stored);
    EXPECT_EQ(plenum_1_request(), (std::vector<std::uint8_t> { 181, 0 }));
    EXPECT_EQ(pending_rows(), (std::vector<std::size_t> { m_row }));
}

// The unchanged 180 F is still marked pending, so ACCEPT resends even an unchanged value.
TEST_F(TemperatureEditing, AcceptOfTheUnchangedValueIsStillRequested)
{
    TemperatureEditContext c = open(kPlenum, false);
    EXPECT_EQ(accept_temperature_edit(c, *m_edit), AcceptOutcome::Stored);
    EXPECT_EQ(plenum_1_request(), (std::vector<std::uint8_t> { 180, 0 }));
    EXPECT_TRUE(m_link.pending(m_row));
}

TEST_F(TemperatureEditing, ValueAbove255TravelsInTwoBytes)
{
    TemperatureEditContext c = open({ 50, 400, 180 }, false);
    press(c, "301");
    EXPECT_EQ(accept_temperature_edit(c, *m_edit), AcceptOutcome::Stored);
    // 301 is 0x012D, stored low byte first.
    EXPECT_EQ(plenum_1_request(), (std::vector<std::uint8_t> { 0x2D, 0x01 }));
}

// 251 is one above the plenum maximum. The request keeps the value that opening copied in, and
// nothing becomes pending.
TEST_F(TemperatureEditing, OutOfRangeAcceptChangesNothing)
{
    TemperatureEditContext c = open(kPlenum, false);
    press(c, "251");
    EXPECT_EQ(accept_temperature_edit(c, *m_edit), AcceptOutcome::OutOfRange);
    EXPECT_TRUE(pending_rows().empty());
    EXPECT_EQ(plenum_1_request(), (std::vector<std::uint8_t> { 180, 0 }));
}

}
}
