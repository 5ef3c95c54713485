// The pieces every setup screen is built from: steppers and their repeat,
// option groups, the digit keypad, bit indicators, tenths as the screens
// print them, and the load rule a screen starts from.

#include "link_fixture.h"

#include "setup/bit_indicators.h"
#include "setup/digit_entry.h"
#include "setup/option_group.h"
#include "setup/setup_edit.h"
#include "setup/stepper.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace halcyr::setup {
namespace {

namespace off = link::offset;

TEST(Stepper, StepsWithinItsLimitsAndWrapsOrStops)
{
    struct Case {
        const char* what;
        Stepper stepper;
        int from;
        int up, down, pulled;
    };
    const Stepper clamp { -100, 100, StepEnd::Clamp };
    const Stepper wrap { 1, 12, StepEnd::Wrap };
    const Case cases[] = {
        { "inside", clamp, 5, 6, 4, 5 },
        { "at the top a press is ignored", clamp, 100, 100, 99, 100 },
        { "at the bottom a press is ignored", clamp, -100, -99, -100, -100 },
        { "a loaded value past the top", clamp, 150, 150, 149, 100 },
        { "a loaded value below the bottom", clamp, -300, -299, -300, -100 },
        { "wrap: up from the top", wrap, 12, 1, 11, 12 },
        { "wrap: down from the bottom", wrap, 1, 2, 12, 1 },
        { "wrap: a loaded value past the top", wrap, 13, 1, 12, 12 },
        { "wrap: a loaded 0", wrap, 0, 1, 12, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.stepper.up(c.from), c.up);
        EXPECT_EQ(c.stepper.down(c.from), c.down);
        EXPECT_EQ(c.stepper.pull_into_range(c.from), c.pulled);
    }
}

// A window whose buttons are held as a script says; records what repeated.
class HeldButtons final : public RepeatTarget {
public:
    bool button_held(int id) const override { return held.contains(id); }
    void repeat_command(int id) override { repeated.push_back(id); }
    std::set<int> held;
    std::vector<int> repeated;
};

TEST(AutoRepeat, AHeldButtonRepeatsEveryTickAfterHalfASecond)
{
    AutoRepeat repeat;
    HeldButtons window;
    auto ticks = [&](int n) {
        window.repeated.clear();
        for (int i = 0; i < n; ++i)
            repeat.tick(RepeatWindow::MoistureCalibration, &window);
        return window.repeated.size();
    };

    // The counter starts at 0: the first hold after start acts at once.
    window.held = { 1149 };
    EXPECT_EQ(ticks(3), 3u);

    // Let go: the counter goes back to 5, and the next hold waits 5 ticks.
    window.held.clear();
    EXPECT_EQ(ticks(1), 0u);
    EXPECT_EQ(repeat.counter(RepeatWindow::MoistureCalibration), AutoRepeat::kHoldTicks);
    window.held = { 1048 };
    EXPECT_EQ(ticks(5), 0u);
    EXPECT_EQ(ticks(4), 4u);
    EXPECT_EQ(window.repeated, (std::vector<int>(4, 1048)));

    // Two held: the first in the timer's order wins.
    window.held = { 1048, 1045 };
    ticks(1);
    EXPECT_EQ(window.repeated, std::vector<int> { 1045 });

    // Buttons of another window and a closed window do nothing.
    window.held = { 1171 };
    EXPECT_EQ(ticks(6), 0u);
    window.held = { 1149 };
    repeat.tick(RepeatWindow::UnloadBushels, nullptr);
    EXPECT_EQ(repeat.counter(RepeatWindow::UnloadBushels), 0u);
}

constexpr Option kDelays[] = { { 0, 1047, "Zero" }, { 1, 1048, "1/2 Hour" }, { 2, 1049, "1 Hour" }, { 3, 1050, "2 Hour" } };
constexpr Option kSparse[] = { { 1, 1310, "TEMPERATURE" }, { 5, 1310, "TEMPERATURE" }, { 3, 1311, "MOISTURE" }, { 4, 1311, "MOISTURE" } };

TEST(OptionGroup, ReadsAndWritesItsBitsAndMarksItsIndicator)
{
    const OptionGroup delays { 0x18, kDelays };
    struct Case {
        std::uint8_t byte;
        int field;
        int next, previous;
        int marked; // 0: none
        std::string label;
    };
    const Case cases[] = {
        { 0x00, 0, 1, 3, 1047, "Zero" },
        { 0xA7, 0, 1, 3, 1047, "Zero" }, // other bits do not count
        { 0x08, 1, 2, 0, 1048, "1/2 Hour" },
        { 0x18, 3, 0, 2, 1050, "2 Hour" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(delays.field(c.byte), c.field);
        EXPECT_EQ(delays.next(c.field), c.next);
        EXPECT_EQ(delays.previous(c.field), c.previous);
        EXPECT_EQ(delays.label(c.byte), c.label);
        ControlStates states;
        delays.mark(states, c.byte);
        for (const Option& o : kDelays)
            EXPECT_EQ(states.checked(o.indicator), o.indicator == c.marked) << o.indicator;
        // Writing keeps every other bit.
        EXPECT_EQ(delays.with(0xE7, c.field), static_cast<std::uint8_t>(0xE7 | (c.field << 3)));
    }
    EXPECT_EQ(delays.with(0xFF, 0), 0xE7);
}

TEST(OptionGroup, AnUnknownValueMarksNothingAndStepsToTheFirst)
{
    const OptionGroup schemes { 0x07, kSparse };
    for (std::uint8_t scheme : { 0, 2, 6, 7 }) {
        SCOPED_TRACE(int(scheme));
        ControlStates states;
        schemes.mark(states, scheme);
        EXPECT_FALSE(states.checked(1310));
        EXPECT_FALSE(states.checked(1311));
        EXPECT_EQ(schemes.label(scheme), "");
        EXPECT_EQ(schemes.find(scheme), nullptr);
        EXPECT_EQ(schemes.next(scheme), 1);
        EXPECT_EQ(schemes.previous(scheme), 4);
    }
    // Values that share an indicator mark it whichever of them holds.
    ControlStates states;
    schemes.mark(states, 0x85);
    EXPECT_TRUE(states.checked(1310));
    EXPECT_FALSE(states.checked(1311));
}

TEST(DigitEntry, BuildsANumberAndNeverPassesItsMaximum)
{
    struct Case {
        const char* keys; // digits, D for DELETE
        std::uint32_t maximum;
        std::uint32_t value;
        std::optional<std::uint32_t> stored;
    };
    const Case cases[] = {
        { "", 999, 0, std::nullopt },
        { "155", 999, 155, 155 },
        { "0155", 999, 155, 155 },
        { "1555", 999, 155, 155 },   // the fourth digit would make 1555
        { "65536", 999, 655, 655 },  // not 0, as 16 bits would wrap it
        { "999999", 999, 999, 999 }, // not 16959
        { "65536", 65535, 6553, 6553 },
        { "D", 999, 0, 0 },          // DELETE first clears, and counts as a key
        { "15D", 999, 1, 1 },
        { "15DD7", 999, 7, 7 },
        { "x5", 999, 5, 5 },         // not a digit: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DigitEntry entry(c.maximum);
        for (const char* k = c.keys; *k; ++k) {
            if (*k == 'D')
                entry.delete_key();
            else
                entry.digit(*k >= '0' && *k <= '9' ? *k - '0' : -1);
        }
        EXPECT_EQ(entry.value(), c.value);
        EXPECT_EQ(entry.to_store(), c.stored);
    }
}

TEST(TenthsText, TheSignStandsBeforeTheWholeNumber)
{
    const std::map<int, std::string> cases { { 155, "15.5" }, { 0, "0.0" }, { -5, "-0.5" }, { -25, "-2.5" }, { -100, "-10.0" },
        { 7, "0.7" }, { -32768, "-3276.8" } };
    for (const auto& [tenths, text] : cases)
        EXPECT_EQ(tenths_text(tenths), text) << tenths;
}

TEST(BitIndicators, EachShowsItsBitSetOrClear)
{
    const BitIndicator table[] = {
        { 179, 0, 1067 },        // STOP
        { 179, 2, 1065 },        // UNLOAD 2 SPEED
        { 225, 7, 1133 },        // PORT
        { 224, 0, 1334, false }, // ENABLED while the bit is clear
        { 224, 0, 1049 },        // DISABLED while it is set
        { 224, 9, 1000 },        // no such bit: never marked
    };
    std::array<std::uint8_t, link::kImageSize> bytes {};
    bytes[179] = 0x05;
    bytes[225] = 0x80;
    ControlStates states;
    mark_bit_indicators(states, table, [&](std::size_t at) { return bytes.at(at); });
    EXPECT_TRUE(states.checked(1067));
    EXPECT_TRUE(states.checked(1065));
    EXPECT_TRUE(states.checked(1133));
    EXPECT_TRUE(states.checked(1334));
    EXPECT_FALSE(states.checked(1049));
    EXPECT_FALSE(states.checked(1000));
    bytes[224] = 0x01;
    mark_bit_indicators(states, table, [&](std::size_t at) { return bytes.at(at); });
    EXPECT_FALSE(states.checked(1334));
    EXPECT_TRUE(states.checked(1049));
}

class LoadRule : public testing::LinkFixture { };

// A change on its way survives a screen opening on it; without one the
// screen starts from the reported value.
TEST_F(LoadRule, APendingChangeSurvivesOpeningAScreen)
{
    set_live(off::mc_scheme, { 4 });
    SetupEdit first(m_link, { link::row::mc_scheme });
    first.set_u8(link::row::mc_scheme, 5);
    first.send(link::row::mc_scheme);

    SetupEdit second(m_link, { link::row::mc_scheme });
    EXPECT_EQ(second.u8(link::row::mc_scheme), 5);
    second.accept({ link::row::mc_scheme });
    EXPECT_EQ(requested(off::mc_scheme, 1), std::vector<std::uint8_t> { 5 });
    EXPECT_TRUE(m_link.pending(link::row::mc_scheme));

    // Once the board reports it, the next screen starts from the report.
    link::ImageBytes echo {};
    echo[off::mc_scheme] = 5;
    m_link.decode(echo);
    EXPECT_FALSE(m_link.pending(link::row::mc_scheme));
    set_live(off::mc_scheme, { 3 });
    SetupEdit third(m_link, { link::row::mc_scheme });
    EXPECT_EQ(third.u8(link::row::mc_scheme), 3);
}

TEST_F(LoadRule, AcceptRequestsOnlyWhatDiffersFromTheReport)
{
    set_live(off::max_grain_temp, { 150, 0 });
    set_live(off::mc_options, { 0x80 });
    SetupEdit edit(m_link, { link::row::max_grain_temp, link::row::mc_options });
    edit.set_le16(link::row::max_grain_temp, 300);
    edit.accept({ link::row::max_grain_temp, link::row::mc_options });
    EXPECT_EQ(pending_rows(), std::vector<std::size_t> { link::row::max_grain_temp });
    EXPECT_EQ(requested(off::max_grain_temp, 2), (std::vector<std::uint8_t> { 0x2C, 0x01 }));
}

}
}
