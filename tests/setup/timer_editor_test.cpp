// The minutes:seconds editor: keypad rules, DEFAULT, the ACCEPT check on
// total seconds, and what opening and accepting do to the request.

#include "link_fixture.h"
#include "setup/timer_editor.h"
#include "setup/timer_select.h"

#include <gtest/gtest.h>

#include <optional>

#include <sstream>
#include <string>

namespace halcyr::setup {
namespace {

// Keys as words: "m2" is digit 2 on the minutes keypad, "sD" DELETE on the
// seconds keypad, "P" DEFAULT.
void press(TimerEditContext& c, const std::string& keys)
{
    // Splits the keys on whitespace. A word whose first letter is not m goes to the seconds
    // keypad, and its second character must be D or a digit.
    std::istringstream in(keys);
    for (std::string key; in >> key;) {
        if (key == "P") {
            timer_default(c);
            continue;
        }
        TimerField field = key[0] == 'm' ? TimerField::Minutes : TimerField::Seconds;
        if (key[1] == 'D')
            timer_delete(c, field);
        else
            timer_digit(c, field, key[1] - '0');
    }
}

// Only the values and the default are filled, so the limits keep their defaults and the keypad
// cases do no range check. The preset defaults to 2:00, which matches the load delay's default
// seen on opening.
TimerEditContext loaded(int minutes, int seconds, link::MinSec preset = { 2, 0 })
{
    TimerEditContext c;
    c.minutes = static_cast<std::uint8_t>(minutes);
    c.seconds = static_cast<std::uint8_t>(seconds);
    c.default_minutes = static_cast<std::uint8_t>(preset.minutes);
    c.default_seconds = static_cast<std::uint8_t>(preset.seconds);
    return c;
}

struct KeyCase {
    const char* name;
    link::MinSec start;
    const char* keys;
    link::MinSec result;
};

class TimerKeypad : public ::testing::TestWithParam<KeyCase> { };

TEST_P(TimerKeypad, KeySequenceGivesValue)
{
    const KeyCase& k = GetParam();
    TimerEditContext c = loaded(k.start.minutes, k.start.seconds);
    press(c, k.keys);
    EXPECT_EQ(c.minutes, k.result.minutes);
    EXPECT_EQ(c.seconds, k.result.seconds);
}

// Minutes take a third digit only while the first two make 24 or less: 24 then 9 gives 249, but 25
// then 5 stays 25. Seconds take a second digit only after a first digit of 5 or less, so 7 then 3
// stays 7. After DEFAULT loads 2:00, a minute digit appends to give 25, while a seconds digit
// replaces to give 2:03.
INSTANTIATE_TEST_SUITE_P(Keys, TimerKeypad,
    ::testing::Values(
        KeyCase { "ThreeMinuteDigits", { 2, 0 }, "m2 m4 m9", { 249, 0 } },
        KeyCase { "ThirdMinuteDigitIgnoredAbove24", { 2, 0 }, "m2 m5 m5", { 25, 0 } },
        KeyCase { "FourthMinuteDigitIgnored", { 0, 0 }, "m1 m2 m3 m4", { 123, 0 } },
        KeyCase { "LeadingZeroMinutesKeepsFirstPlace", { 7, 0 }, "m0 m5", { 5, 0 } },
        KeyCase { "DeleteBackThroughMinutes", { 0, 0 }, "m1 m2 m3 mD mD", { 1, 0 } },
        KeyCase { "FirstDeleteZeroesMinutes", { 5, 30 }, "mD", { 0, 30 } },
        KeyCase { "FirstDeleteZeroesSeconds", { 5, 30 }, "sD", { 5, 0 } },
        // The first key of either keypad counts: a later DELETE only shortens.
        KeyCase { "DeleteAfterOtherKeypadShortens", { 12, 0 }, "s5 mD", { 1, 5 } },
        KeyCase { "SecondSecondsDigitIgnoredAbove5", { 0, 0 }, "s7 s3", { 0, 7 } },
        KeyCase { "TwoSecondsDigits", { 0, 0 }, "s5 s9", { 0, 59 } },
        KeyCase { "ThirdSecondsDigitIgnored", { 0, 0 }, "s1 s2 s3", { 0, 12 } },
        KeyCase { "ZeroSecondsDigitKeepsFirstPlace", { 0, 40 }, "s0 s4", { 0, 4 } },
        KeyCase { "SecondsDeleteThenDigit", { 0, 0 }, "s4 s5 sD s2", { 0, 42 } },
        KeyCase { "DefaultThenMinuteDigitAppends", { 9, 9 }, "P m5", { 25, 0 } },
        KeyCase { "DefaultThenSecondsDigitReplaces", { 9, 9 }, "P s3", { 2, 3 } },
        KeyCase { "KeysOnBothFields", { 0, 0 }, "m1 m0 s3 s0", { 10, 30 } }),
    [](const auto& info) { return std::string(info.param.name); });

// The minutes state counts the digits of the minutes, with 0 counting as one digit, while the
// seconds state is one less than the seconds' digits. So 0:03 gives 1 and 0, 0:25 gives 1 and 1,
// 30:00 gives 2 and 0, and 120:10 gives 3 and 1.
TEST(TimerDefault, EntryStatesFollowTheDigitsOfTheDefault)
{
    struct Case {
        link::MinSec preset;
        int minutes_state, seconds_state;
    };
    for (Case k : { Case { { 0, 3 }, 1, 0 }, Case { { 0, 25 }, 1, 1 }, Case { { 30, 0 }, 2, 0 }, Case { { 120, 10 }, 3, 1 } }) {
        SCOPED_TRACE(k.preset.total_seconds());
        TimerEditContext c = loaded(9, 9, k.preset);
        timer_default(c);
        EXPECT_EQ(c.minutes, k.preset.minutes);
        EXPECT_EQ(c.seconds, k.preset.seconds);
        EXPECT_EQ(c.minutes_state, k.minutes_state);
        EXPECT_EQ(c.seconds_state, k.seconds_state);
    }
    // A default of 100 minutes or more takes no further minute digit.
    TimerEditContext c = loaded(0, 0, { 120, 0 });
    // Three minute digits from DEFAULT leave no room, so the 5 is dropped and 120 stays.
    press(c, "P m5");
    EXPECT_EQ(c.minutes, 120);
}

struct LimitCase {
    Timer timer;
    bool kv_series;
    link::MinSec value;
    bool accepted;
};

// The check compares total seconds, not minutes and seconds apart, so 29:59 passes against a 30:00
// maximum even though 59 exceeds its 0 seconds. The ranges: load delay 0:10 to 10:00, out of grain
// up to 30:00, fan delay 0:01 to 0:25 (or up to 0:59 on the KV series), cool down up to 60:00,
// unload delay up to 10:00.
TEST(TimerLimitsCheck, AcceptTestsTotalSecondsAgainstEachTimersRange)
{
    const LimitCase cases[] = {
        { Timer::LoadDelay, false, { 0, 9 }, false },
        { Timer::LoadDelay, false, { 0, 10 }, true },
        { Timer::LoadDelay, false, { 10, 0 }, true },
        { Timer::LoadDelay, false, { 10, 1 }, false },
        { Timer::OutOfGrain, false, { 0, 0 }, true },
        { Timer::OutOfGrain, false, { 29, 59 }, true }, // seconds above the maximum's seconds, total below
        { Timer::OutOfGrain, false, { 30, 0 }, true },
        { Timer::OutOfGrain, false, { 30, 1 }, false },
        { Timer::FanDelay, false, { 0, 0 }, false },
        { Timer::FanDelay, false, { 0, 1 }, true },
        { Timer::FanDelay, false, { 0, 25 }, true },
        { Timer::FanDelay, false, { 0, 26 }, false },
        { Timer::FanDelay, true, { 0, 59 }, true },
        { Timer::FanDelay, true, { 1, 0 }, false },
        { Timer::CoolDown, false, { 60, 0 }, true },
        { Timer::CoolDown, false, { 60, 1 }, false },
        { Timer::UnloadDelay, false, { 10, 0 }, true },
        { Timer::UnloadDelay, false, { 10, 1 }, false },
    };
    for (const LimitCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "timer " << static_cast<int>(k.timer) << " kv " << k.kv_series << " value "
                                        << k.value.minutes << ":" << k.value.seconds);
        // timer_limits gives the range. It is copied field by field into the context, the only
        // argument timer_in_range takes.
        TimerLimits limits = timer_limits(k.timer, k.kv_series);
        TimerEditContext c = loaded(k.value.minutes, k.value.seconds);
        c.max_minutes = static_cast<std::uint8_t>(limits.maximum.minutes);
        c.max_seconds = static_cast<std::uint8_t>(limits.maximum.seconds);
        c.min_minutes = static_cast<std::uint8_t>(limits.minimum.minutes);
        c.min_seconds = static_cast<std::uint8_t>(limits.minimum.seconds);
        EXPECT_EQ(timer_in_range(c), k.accepted);
    }
}

class TimerEditing : public testing::LinkFixture {
protected:
    void SetUp() override
    {
        // The live load delay is 3:20, written as minutes then seconds. The stale 9:9 request
        // shows that opening overwrites it.
        set_live(link::offset::load_startup_delay, { 3, 20 });
        set_requested(link::offset::load_startup_delay, { 9, 9 });
        m_row = timer_row(Timer::LoadDelay);
        ASSERT_LT(m_row, link::kParameterRowCount);
    }
    TimerEditContext open()
    {
        // Each open builds a fresh SetupEdit over only the load delay row.
        m_edit.emplace(m_link, std::initializer_list<std::size_t> { m_row });
        return open_timer_edit(*m_edit, m_row, timer_limits(Timer::LoadDelay, false));
    }

    std::size_t m_row = 0;
    std::optional<SetupEdit> m_edit;
};

// Opening copies 3:20 into the request and marks nothing pending. Both fields start at entry state
// 0, and the context takes the load delay's 0:10 minimum, 10:00 maximum and 2:00 default.
TEST_F(TimerEditing, OpeningLoadsTheReportedValueWithoutFlaggingIt)
{
    TimerEditContext c = open();
    EXPECT_EQ(requested(link::offset::load_startup_delay, 2), (std::vector<std::uint8_t> { 3, 20 }));
    EXPECT_TRUE(pending_rows().empty());
    EXPECT_EQ(c.minutes, 3);
    EXPECT_EQ(c.seconds, 20);
    EXPECT_EQ(c.minutes_state, 0);
    EXPECT_EQ(c.seconds_state, 0);
    EXPECT_FALSE(c.first_key_seen);
    EXPECT_EQ(c.target_row, m_row);
    EXPECT_EQ(c.min_seconds, 10);
    EXPECT_EQ(c.max_minutes, 10);
    EXPECT_EQ(c.default_minutes, 2);
}

// With no key pressed, ACCEPT still marks the row pending and resends 3:20.
TEST_F(TimerEditing, AcceptWithoutAKeySendsTheSameValueAgain)
{
    TimerEditContext c = open();
    EXPECT_EQ(accept_timer_edit(c, *m_edit), AcceptOutcome::Stored);
    EXPECT_EQ(pending_rows(), (std::vector<std::size_t> { m_row }));
    EXPECT_EQ(requested(link::offset::load_startup_delay, 2), (std::vector<std::uint8_t> { 3, 20 }));
}

// DEFAULT then ACCEPT requests 2:00 and marks it pending.
TEST_F(TimerEditing, DefaultThenAcceptStoresTheDefault)
{
    TimerEditContext c = open();
    press(c, "P");
    EXPECT_EQ(accept_timer_edit(c, *m_edit), AcceptOutcome::Stored);
    EXPECT_EQ(requested(link::offset::load_startup_delay, 2), (std::vector<std::uint8_t> { 2, 0 }));
    EXPECT_TRUE(m_link.pending(m_row));
}

TEST_F(TimerEditing, OutOfRangeAcceptChangesNothing)
{
    TimerEditContext c = open();
    // DELETE as the first key zeroes the minutes. With at most 59 seconds, the value then falls
    // below the 0:10 minimum.
    press(c, "mD s9");
    EXPECT_EQ(accept_timer_edit(c, *m_edit), AcceptOutcome::OutOfRange);
    // out_of_range_question only builds the warning, and its text, caption and single OK button
    // are checked here.
    const platform::Question told = out_of_range_question();
    EXPECT_EQ(told.text, "The value entered is out of range.");
    EXPECT_EQ(told.caption, "WARNING!");
    EXPECT_EQ(told.buttons, platform::PromptButtons::Ok);
    EXPECT_TRUE(pending_rows().empty());
    // The request keeps the 3:20 that opening copied in.
    EXPECT_EQ(requested(link::offset::load_startup_delay, 2), (std::vector<std::uint8_t> { 3, 20 }));
}

// Each timer in the table must map to a two-byte parameter row whose id is the timer's offset.
// Looking the timer up by its button must give back the same table entry, compared by address.
TEST_F(TimerEditing, EveryTimerOfTheScreenTargetsItsOwnParameter)
{
    for (const TimerInfo& t : timers()) {
        SCOPED_TRACE(t.button_id);
        std::size_t row = timer_row(t.timer);
        ASSERT_LT(row, link::kParameterRowCount);
        EXPECT_EQ(link::parameter_rows()[row].id, t.offset);
        EXPECT_EQ(link::parameter_rows()[row].count, 2);
        EXPECT_EQ(timer_for_button(t.button_id), &t);
    }
}

}
}
