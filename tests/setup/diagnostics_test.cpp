/*
 * Drives the diagnostics screen's air switch, metering speed and metering sensor buttons against a
 * scripted prompt queue and a link state, then checks the questions asked and the bytes requested.
 * Each test queues its answers before pressing, and ask() hands every question to that queue at
 * once, so a press runs its whole dialog chain synchronously. A DiagnosticsEdit reads the link
 * when it is built, so live bytes and requests are set before it. Results are read back as
 * requested bytes and pending rows. The refresh test builds a separate LinkState per case so that
 * no request from one case shows in the next.
 */
#include "setup/diagnostics.h"

#include "link_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace halcyr::setup {
namespace {

using platform::PromptAnswer;
using Bytes = std::vector<std::uint8_t>;
namespace off = link::offset;

// Raw live-block offsets used by the refusal and refresh tests. In those cases 0x08 at 148 means
// the airflow time has run out, and 0x20 at 118 means the disable is in effect.
constexpr std::size_t kAirflowFlags = 148; // burner_sequence of plenum 1
constexpr std::size_t kAirSwitchFlags = 118; // fan_heater_flags of fan/heater 1

// Every test starts with three fan/heaters installed. Only the last three burner mode bytes,
// fan/heaters 3..1 at 104..106, are ones the screen may change.
class Diagnostics : public testing::LinkFixture {
protected:
    // Fan/heater index 2: three fan/heaters.
    void SetUp() override { set_live(off::fan_heater_index, { 2 }); }
    // Each question answered at once from the script, as a dialog hands on
    // the answer once its box has closed.
    Ask ask()
    {
        // Runs the question through the scripted prompts and passes the answer straight on. A null
        // continuation is allowed, so a question that nothing follows up needs no handler.
        return [this](const Question& q, std::function<void(PromptAnswer)> then) {
            const PromptAnswer a = m_prompts.ask(q.text, q.caption, q.buttons, q.icon);
            if (then)
                then(a);
        };
    }
    // Queues answers in the order the questions will be asked. An answer that is never taken shows
    // up in unused_answers.
    void answer(std::initializer_list<PromptAnswer> answers)
    {
        for (PromptAnswer a : answers)
            m_prompts.then_answer(a);
    }
    // Turns fan/heater numbers into their burner mode row indices, sorted so the expected list
    // does not depend on the order the numbers are given.
    std::vector<std::size_t> burner_rows(std::initializer_list<int> fan_heaters)
    {
        std::vector<std::size_t> rows;
        for (int n : fan_heaters)
            rows.push_back(link::row::burner_mode(n));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(Diagnostics, DisablingTestingOnThreeFanHeatersSendsTheirBurnerModesOnly)
{
    // Burner modes 6..1 at 101..106; the bits besides bit 2 are kept.
    set_live(off::burner_mode, { 0x03, 0x03, 0x03, 0x00, 0x01, 0x03 });
    DiagnosticsEdit edit(m_link);
    answer({ PromptAnswer::Yes, PromptAnswer::Yes });
    press_air_switch_testing(edit, ask());

    // Two confirmations in a row, and both must be Yes before anything is requested.
    ASSERT_EQ(m_prompts.asked().size(), 2u);
    EXPECT_EQ(m_prompts.asked()[0].text, "Do you wish to DISABLE airswitch testing?");
    EXPECT_EQ(m_prompts.asked()[0].caption, " AIRSWITCH TESTING - DIAGNOSTIC PURPOSES ONLY!");
    EXPECT_EQ(m_prompts.asked()[1].text, "Pressing YES will DISABLE all airswitch testing!  Proceed?");
    EXPECT_EQ(m_prompts.asked()[1].caption, " AIRSWITCH TESTING DISABLE CONFIRMATION");
    // Bit 2 is ORed into the three installed bytes only. 0x00, 0x01 and 0x03 at 104..106 become
    // 0x04, 0x05 and 0x07, while the uninstalled bytes at 101..103 stay 0x03.
    EXPECT_EQ(requested(off::burner_mode, 6), (Bytes { 0x03, 0x03, 0x03, 0x04, 0x05, 0x07 }));
    EXPECT_EQ(pending_rows(), burner_rows({ 1, 2, 3 }));
}

TEST_F(Diagnostics, AnythingButTwoYesesLeavesTestingOn)
{
    const std::vector<std::vector<PromptAnswer>> scripts {
        { PromptAnswer::No },
        { PromptAnswer::Cancel },
        { PromptAnswer::Yes, PromptAnswer::No },
        { PromptAnswer::Yes, PromptAnswer::Cancel },
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.size());
        // A new edit on each pass, so nothing from the previous script carries over in the model.
        // Because no pass may leave a request, the link stays clean for the next one.
        DiagnosticsEdit edit(m_link);
        for (PromptAnswer a : script)
            m_prompts.then_answer(a);
        press_air_switch_testing(edit, ask());
        EXPECT_TRUE(pending_rows().empty());
        // Zero leftover answers shows the chain asked no question past a No or Cancel, and always
        // asked the second one after a Yes.
        EXPECT_EQ(m_prompts.unused_answers(), 0u);
    }
}

TEST_F(Diagnostics, EnablingAsksOnceAndClearsBitTwoOfTheInstalledOnes)
{
    set_live(off::burner_mode, { 0x04, 0x04, 0x04, 0x04, 0x04, 0x07 });
    // The first pass answers No and the second Yes. The No pass must request nothing, so the bytes
    // checked afterwards come from the Yes pass alone.
    for (PromptAnswer a : { PromptAnswer::No, PromptAnswer::Yes }) {
        DiagnosticsEdit edit(m_link);
        answer({ a });
        press_air_switch_testing(edit, ask());
        // Enabling is a single Question-icon box, checked as the last question asked on each pass.
        EXPECT_EQ(m_prompts.asked().back().text, "Do you wish to ENABLE airswitch testing?");
        EXPECT_EQ(m_prompts.asked().back().icon, platform::PromptIcon::Question);
    }
    // Bit 2 is cleared in the installed bytes only: 0x04, 0x04 and 0x07 at 104..106 become 0x00,
    // 0x00 and 0x03, and the three uninstalled 0x04 bytes stay as they were.
    EXPECT_EQ(requested(off::burner_mode, 6), (Bytes { 0x04, 0x04, 0x04, 0x00, 0x00, 0x03 }));
    EXPECT_EQ(pending_rows(), burner_rows({ 1, 2, 3 }));
}

TEST_F(Diagnostics, OnceTheAirflowTestTimeIsOutDisablingIsRefused)
{
    // With the airflow time out, pressing gives one OK-only notice instead of the disable
    // questions, and requests nothing.
    set_live(kAirflowFlags, { 0x08 });
    DiagnosticsEdit edit(m_link);
    answer({ PromptAnswer::Ok });
    press_air_switch_testing(edit, ask());
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].text, "You must recycle power to enable the Disable Airswitch option.");
    EXPECT_EQ(m_prompts.asked()[0].buttons, platform::PromptButtons::Ok);
    EXPECT_TRUE(pending_rows().empty());
}

// The refresh run: what the indicator and the button show, and the switch
// back on when the dryer would not take the disable.
TEST_F(Diagnostics, RefreshShowsAndMendsTheAirSwitchState)
{
    // Each case sets the four live bytes the refresh reads. It then lists what the refresh should
    // show and which fan/heaters it should switch back on.
    struct Case {
        const char* what;
        std::uint8_t fan_heater_index;
        Bytes burner_modes; // 101..106
        std::uint8_t airflow;    // byte 148
        std::uint8_t in_effect;  // byte 118
        bool indicator;
        const char* button;
        std::vector<int> requested_back_on;
    };
    const Case cases[] = {
        { "testing on", 2, { 0, 0, 0, 0, 0, 0 }, 0, 0, false, "DISABLE Testing", {} },
        { "disabled on an installed fan/heater", 2, { 0, 0, 0, 0x04, 0, 0 }, 0, 0, true, "ENABLE Testing", {} },
        { "disabled and in effect after the time ran out", 2, { 0, 0, 0, 0, 0, 0x04 }, 0x08, 0x20, true, "ENABLE Testing", {} },
        { "disabled after the time ran out, not in effect: back on", 2, { 0, 0, 0, 0, 0, 0x04 }, 0x08, 0, false,
            "DISABLE Testing", { 1, 2, 3 } },
        // Bytes past the installed count are whatever the board sends; the
        // switch back on cannot clear them, so they must not count.
        { "a stray bit past the installed fan/heaters", 2, { 0x04, 0x04, 0x04, 0, 0, 0 }, 0x08, 0, false, "DISABLE Testing", {} },
        { "six fan/heaters count all six", 4, { 0x04, 0, 0, 0, 0, 0 }, 0, 0, true, "ENABLE Testing", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh LinkState per case, written under its lock, so no request or pending flag from
        // an earlier case is seen.
        link::LinkState fresh;
        halcyr::testing::with_link_lock(fresh, [&](link::SharedLinkData& d) {
            d.live[off::fan_heater_index] = c.fan_heater_index;
            std::copy(c.burner_modes.begin(), c.burner_modes.end(), d.live.begin() + off::burner_mode);
            d.live[kAirflowFlags] = c.airflow;
            d.live[kAirSwitchFlags] = c.in_effect;
        });
        DiagnosticsEdit edit(fresh);
        // Refresh both reports what to show and, in the back-on case, requests the change itself.
        const DiagnosticsEdit::AirSwitchShown shown = edit.refresh();
        EXPECT_EQ(shown.indicator, c.indicator);
        EXPECT_EQ(shown.button_text, c.button);
        std::vector<std::size_t> expected;
        for (int n : c.requested_back_on)
            expected.push_back(link::row::burner_mode(n));
        std::sort(expected.begin(), expected.end());
        std::vector<std::size_t> pending;
        // Collects every pending row in ascending order, which matches the sorted expected list.
        for (std::size_t r = 0; r < link::kParameterRowCount; ++r)
            if (fresh.pending(r))
                pending.push_back(r);
        EXPECT_EQ(pending, expected);
        // Each back-on request must have bit 2 clear for the fan/heater it names.
        for (int n : c.requested_back_on)
            EXPECT_EQ(edit.burner_mode_request(n) & 0x04, 0) << n;
    }
}

// The screen starts from a burner mode change still on its way, not from
// the reported byte it would overwrite.
TEST_F(Diagnostics, OpeningKeepsAChangeOnItsWay)
{
    // Fan/heater 1 reports 0x00 but has 0x01 on its way. The disable must build on 0x01, giving
    // 0x01 | 0x04 = 0x05, not 0x04.
    set_live(off::burner_mode + 5, { 0x00 });
    ASSERT_TRUE(m_link.request_change(link::row::burner_mode(1), Bytes { 0x01 }));
    DiagnosticsEdit edit(m_link);
    answer({ PromptAnswer::Yes, PromptAnswer::Yes });
    press_air_switch_testing(edit, ask());
    EXPECT_EQ(requested(off::burner_mode + 5, 1), Bytes { 0x05 });
}

TEST_F(Diagnostics, SpeedInputSwitch)
{
    struct Case {
        bool touch_before;
        PromptAnswer answer;
        const char* caption;
        bool touch_after;
    };
    // The caption names the switch the press would make: to the display when touch is off, back to
    // the knob when it is on. Yes flips the setting; No or Cancel leaves it as it was.
    const Case cases[] = {
        { false, PromptAnswer::Yes, " SET METERING SPEED VIA DISPLAY?", true },
        { false, PromptAnswer::No, " SET METERING SPEED VIA DISPLAY?", false },
        { true, PromptAnswer::Yes, " SET METERING SPEED VIA KNOB (ENCODER)?", false },
        { true, PromptAnswer::Cancel, " SET METERING SPEED VIA KNOB (ENCODER)?", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        m_link.set_speed_by_touch_screen(c.touch_before);
        answer({ c.answer });
        press_speed_by_touch_screen(m_link, ask());
        EXPECT_EQ(m_prompts.asked().back().caption, c.caption);
        EXPECT_NE(m_prompts.asked().back().text.find("\t\t\t\t\t\t\t\t\t\t"), std::string::npos) << "the tabs are part of the text";
        EXPECT_EQ(m_link.speed_by_touch_screen(), c.touch_after);
    }
}

TEST_F(Diagnostics, MeteringSensorSwitchChangesBitFiveOnly)
{
    struct Case {
        std::uint8_t reported;
        const char* caption;
        std::uint8_t requested;
    };
    // Bit 5 (0x20) is flipped and bit 4 kept, so 0x10 becomes 0x30 and 0x30 becomes 0x10.
    const Case cases[] = {
        { 0x10, " DISABLE THE METERING ROLLS SENSOR?", 0x30 },
        { 0x30, " ENABLE METERING ROLLS SENSOR?", 0x10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        set_live(off::metering_options, { c.reported });
        DiagnosticsEdit edit(m_link);
        // The first press is answered No and the second Yes.
        answer({ PromptAnswer::No, PromptAnswer::Yes });
        press_metering_sensor(edit, ask());
        EXPECT_FALSE(m_link.pending(link::row::metering_options)) << "No changes nothing";
        press_metering_sensor(edit, ask());
        EXPECT_EQ(m_prompts.asked().back().caption, c.caption);
        EXPECT_EQ(requested(off::metering_options, 1), Bytes { c.requested });
        EXPECT_TRUE(m_link.pending(link::row::metering_options));
        // Puts the request back to the reported byte and clears the pending flag under the link
        // lock. This way the next case starts with no metering change on its way.
        m_link.reset_request_to_reported(link::row::metering_options);
        halcyr::testing::with_link_lock(m_link, [](link::SharedLinkData& d) { d.params.pending[link::row::metering_options] = 0; });
    }
}

TEST(DiagnosticsHelp, IsShownWithOkAndCancel)
{
    // Help is a plain question with OK and Cancel. Only its caption, its start, its end and its
    // buttons are checked.
    const Question help = diagnostics_help();
    EXPECT_EQ(help.caption, "EXIT - Exits this screen");
    EXPECT_TRUE(help.text.starts_with("Each Button is described below\nCHECK LIGHT OUTPUTS"));
    EXPECT_TRUE(help.text.ends_with("each moisture sensor to be calibratted\n"));
    EXPECT_EQ(help.buttons, platform::PromptButtons::OkCancel);
}

}
}
