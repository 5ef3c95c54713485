// The setup menus' logic: which buttons the status image shows, and the
// entries that write a parameter after a question.

#include "link_fixture.h"

#include "link/parameters.h"
#include "setup/setup_menu.h"
#include "support/link_state_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

namespace halcyr::setup {
namespace {

using platform::PromptAnswer;
namespace off = link::offset;

// The DIP switch byte is written by raw index into the status image bytes, while the other inputs
// go through link::offset names.
constexpr std::size_t kDipSwitch = 183;
// These are single-bit masks in the DIP switch byte. One case ORs both to show that the KV series
// bit still hides Meter Roll Reverse with MANUAL set.
constexpr std::uint8_t kManual = 0x02, kAux = 0x04;
// This is a bit of the dryer type switch byte, not of the DIP switch byte.
constexpr std::uint8_t kKvSeries = 0x20;

// Maps each button id to its flag, and a repeated id keeps its last entry. The callers read with
// at(), so an id missing from the list throws and fails the case instead of counting as hidden.
std::map<int, bool> shown(const std::vector<ButtonShown>& list)
{
    std::map<int, bool> out;
    for (const ButtonShown& b : list)
        out[b.id] = b.shown;
    return out;
}

// Every case starts from a default image and sets only three bytes, so each expectation follows
// from those alone. Burner Mode is shown in every case except the KV series one, and only bit 7 of
// the sampler byte shows the cycle rate: 0x80 does, 0x7F does not.
TEST(SetupMenuVisibility, FollowsDipSwitchSamplerAndKvSeries)
{
    struct Case {
        const char* name;
        std::uint8_t dip, type_switch, sampler;
        bool dryer_model, sampler_rate, meter_roll_reverse, burner_mode;
    };
    const Case cases[] = {
        { "nothing on", 0, 0, 0, false, false, false, true },
        { "AUX shows Dryer Model", kAux, 0, 0, true, false, false, true },
        { "MANUAL shows Meter Roll Reverse", kManual, 0, 0, false, false, true, true },
        { "KV series hides Meter Roll Reverse and Burner Mode", kManual | kAux, kKvSeries, 0, true, false, false, false },
        { "cycled sampler shows its rate", 0, 0, 0x80, false, true, false, true },
        { "other sampler bits do not", 0, 0, 0x7F, false, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link::StatusImage image;
        image.bytes()[kDipSwitch] = c.dip;
        image.bytes()[off::dryer_type_switch] = c.type_switch;
        image.bytes()[off::sampler_options] = c.sampler;
        auto s = shown(setup_menu_visibility(image));
        EXPECT_EQ(s.at(setup_button::dryer_model), c.dryer_model);
        EXPECT_EQ(s.at(setup_button::sampler_cycle_rate), c.sampler_rate);
        EXPECT_EQ(s.at(setup_button::meter_roll_reverse), c.meter_roll_reverse);
        EXPECT_EQ(s.at(setup_button::burner_mode), c.burner_mode);
    }
}

TEST(SetupMenuVisibility, ExtendedMenuShowsBatchesOutsideContinuousFlow)
{
    // Drying mode 0 counts as continuous flow, so Batches shows only for modes 1 to 3. Sampler bit
    // 7 is set on every pass to show that the cycle rate does not depend on the mode.
    for (std::uint8_t mode : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(int(mode));
        link::StatusImage image;
        image.bytes()[off::drying_mode] = mode;
        image.bytes()[off::sampler_options] = 0x80;
        auto s = shown(extended_menu_paint_visibility(image));
        EXPECT_EQ(s.at(setup_button::batches), mode != 0);
        EXPECT_TRUE(s.at(setup_button::sampler_cycle_rate));
    }
}

TEST(SetupMenuVisibility, McSetupOpensBatchSetupOutsideContinuousFlow)
{
    link::StatusImage image;
    // A default image has drying mode 0 and gets one dialog id, and setting the mode to 1 gets the
    // next one.
    EXPECT_EQ(mc_setup_dialog(image), 515);
    image.bytes()[off::drying_mode] = 1;
    EXPECT_EQ(mc_setup_dialog(image), 516);
}

// Adds nothing to LinkFixture. The tests use its m_link and m_prompts members and its helpers for
// live bytes, requested bytes and pending rows.
class SetupMenuEntries : public testing::LinkFixture {};

// The request is the reported byte with bit 7 flipped and bits 0 and 1 cleared. So 0x3C gives
// 0xBC, 0xBC gives 0x3C, and 0x83 gives 0x00. Bit 7 of the reported byte also picks which question
// is asked.
TEST_F(SetupMenuEntries, UnitsSwitchTouchesOnlyBit7)
{
    struct Case {
        std::uint8_t reported;
        const char* question;
        const char* caption;
        std::uint8_t requested;
    };
    const Case cases[] = {
        { 0x3C, "Switch to Metric (SI) Units (Celsius, metric ton, etc.)?", "SWITCH TO SI UNITS OF MEASURE", 0xBC },
        { 0xBC, "Switch to English Units (Fahrenheit, bushels, etc.)?", "SWITCH TO ENGLISH UNITS OF MEASURE", 0x3C },
        // A save and restore the board still reports are not sent again.
        { 0x83, "Switch to English Units (Fahrenheit, bushels, etc.)?", "SWITCH TO ENGLISH UNITS OF MEASURE", 0x00 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reported));
        // Each case builds its own link state and prompts, so no request or answer carries over
        // from the previous case.
        link::LinkState link_state;
        halcyr::testing::ScriptedPrompts prompts;
        // The shared data is touched only inside with_link_lock. It hands the data to the lambda
        // and returns the lambda's result, which the read-back below relies on.
        halcyr::testing::with_link_lock(link_state, [&](link::SharedLinkData& d) {
            d.live[off::user_settings] = c.reported;
            d.params.requested[off::user_settings] = 0x55; // a stale request is not the starting point
        });
        // Answers are queued before the call and used up in order, one per question asked.
        prompts.then_answer(PromptAnswer::Yes);
        EXPECT_TRUE(switch_units(link_state, prompts));
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text, c.question);
        EXPECT_EQ(prompts.asked()[0].caption, c.caption);
        EXPECT_EQ(prompts.asked()[0].icon, platform::PromptIcon::Information);
        EXPECT_EQ(halcyr::testing::with_link_lock(link_state, [](link::SharedLinkData& d) { return d.params.requested[off::user_settings]; }), c.requested);
        // Even the 0x00 request leaves the row pending, so the unit change itself is still sent.
        EXPECT_TRUE(link_state.pending(link::row::user_settings));
    }
}

// Every entry, given any answer but Yes, must return false and leave no row pending. The fixture's
// link is shared by all the calls, so a request left by one entry would show in a later check.
TEST_F(SetupMenuEntries, AnswersOtherThanYesChangeNothing)
{
    using Entry = bool (*)(link::LinkState&, platform::Prompts&);
    const Entry entries[] = { switch_units, switch_metering_roll_reverse, reset_batch_counter };
    for (Entry entry : entries) {
        for (PromptAnswer answer : { PromptAnswer::No, PromptAnswer::Cancel }) {
            if (entry == reset_batch_counter && answer == PromptAnswer::Cancel)
                continue; // Yes and No only
            m_prompts.then_answer(answer);
            EXPECT_FALSE(entry(m_link, m_prompts));
            EXPECT_TRUE(pending_rows().empty());
        }
    }
    // Zero leftover answers shows that each call asked its question before returning false, rather
    // than returning early.
    EXPECT_EQ(m_prompts.unused_answers(), 0u);
}

TEST_F(SetupMenuEntries, MeteringRollReverseTogglesOnlyBit4)
{
    // 0x2B | 0x10 is 0x3B. Bit 5 is kept set to check that only bit 4 changes.
    set_live(off::metering_options, { 0x2B }); // bit 4 clear, sensor bit 5 set
    m_prompts.then_answer(PromptAnswer::Yes);
    EXPECT_TRUE(switch_metering_roll_reverse(m_link, m_prompts));
    // The wording follows the reported bit 4: clear asks to ACTIVATE, set asks to DEACTIVATE.
    EXPECT_EQ(m_prompts.asked().back().text, "Do you wish to ACTIVATE the Metering Roll Reverse Option?");
    EXPECT_EQ(m_prompts.asked().back().caption, " METERING ROLL REVERSE OPTION");
    EXPECT_EQ(requested(off::metering_options, 1), std::vector<std::uint8_t> { 0x3B });
    // Exactly one row is pending, the one find_parameter_row gives for this offset and width.
    EXPECT_EQ(pending_rows(), std::vector<std::size_t> { link::find_parameter_row(off::metering_options, 1) });

    // Starting from the set bit clears it again: 0x3B with bit 4 cleared is 0x2B.
    set_live(off::metering_options, { 0x3B });
    m_prompts.then_answer(PromptAnswer::Yes);
    EXPECT_TRUE(switch_metering_roll_reverse(m_link, m_prompts));
    EXPECT_EQ(m_prompts.asked().back().text, "Do you wish to DEACTIVATE the Metering Roll Reverse Option?");
    EXPECT_EQ(requested(off::metering_options, 1), std::vector<std::uint8_t> { 0x2B });
}

TEST_F(SetupMenuEntries, BatchResetRequestsZero)
{
    // Whatever nonzero count the two bytes report, the request becomes zero in both bytes.
    set_live(off::batch_count, { 0x01, 0x2C });
    m_prompts.then_answer(PromptAnswer::Yes);
    EXPECT_TRUE(reset_batch_counter(m_link, m_prompts));
    EXPECT_EQ(m_prompts.asked()[0].text, "Do wish to clear the batch counter?");
    EXPECT_EQ(m_prompts.asked()[0].caption, "BATCH COUNTER");
    EXPECT_EQ(m_prompts.asked()[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(m_prompts.asked()[0].icon, platform::PromptIcon::Stop);
    EXPECT_EQ(requested(off::batch_count, 2), (std::vector<std::uint8_t> { 0, 0 }));
    EXPECT_EQ(pending_rows(), std::vector<std::size_t> { link::find_parameter_row(off::batch_count, 2) });
}

TEST_F(SetupMenuEntries, ExitDiscardsAnUnacceptedMcOptionsChange)
{
    set_live(off::mc_options, { 0x12 });
    set_requested(off::mc_options, { 0x93 }); // changed on a setup screen, never accepted
    // The requested byte goes back to the live 0x12 and the row stops being pending, so the
    // unaccepted 0x93 is never sent.
    discard_mc_options_request(m_link);
    EXPECT_EQ(requested(off::mc_options, 1), std::vector<std::uint8_t> { 0x12 });
    EXPECT_TRUE(pending_rows().empty());
}

// The user_settings items of the frames the link would send, one list per frame.
class UserSettingsFrames : public testing::LinkFixture {
protected:
    // Builds one request frame and scans it for the header of parameter 266, collecting the value
    // byte after each match. After a match the iterator jumps past the header and value, so a
    // value byte is never read as the start of a header. The bound it + 3 < end keeps the value
    // byte inside the frame, and the scan begins two bytes in.
    std::vector<std::uint8_t> next_frame_user_settings()
    {
        std::array<std::uint8_t, link::kRequestBufferSize> frame {};
        // Only the first length bytes of the buffer belong to the frame, and the scan stops there.
        std::size_t length = m_link.assemble_request_frame(frame, false);
        const std::array<std::uint8_t, 3> head { 0x01, 0x0A, 0x01 }; // parameter 266, one byte
        std::vector<std::uint8_t> found;
        auto end = frame.begin() + static_cast<std::ptrdiff_t>(length);
        for (auto it = frame.begin() + 2; it + 3 < end; ++it)
            if (std::equal(head.begin(), head.end(), it)) {
                found.push_back(*(it + 3));
                it += 3;
            }
        return found;
    }
};

// With 0xB4 reported, Save goes out as 0xB6 (bit 1 added) and Restore as 0xB5 (bit 0 added).
// Either goes out in one frame only, while the stored request stays 0xB4.
TEST_F(UserSettingsFrames, SaveAndRestoreGoOutInExactlyOneFrame)
{
    struct Case {
        UserSettingsCommand command;
        std::uint8_t sent;
    };
    for (const Case& c : { Case { UserSettingsCommand::Save, 0xB6 }, Case { UserSettingsCommand::Restore, 0xB5 } }) {
        set_live(off::user_settings, { 0xB4 }); // metric and safety bits as reported
        request_user_settings_command(m_link, c.command);
        EXPECT_EQ(next_frame_user_settings(), std::vector<std::uint8_t> { c.sent });
        EXPECT_EQ(requested(off::user_settings, 1), std::vector<std::uint8_t> { 0xB4 }) << "the command bits are cleared";
        // Until the board reports the byte it goes on without the command.
        EXPECT_EQ(next_frame_user_settings(), std::vector<std::uint8_t> { 0xB4 });
        // An image reporting the user_settings byte as 0xB4 is decoded as the board's answer.
        // After it, the next frame carries no user_settings item at all.
        link::ImageBytes echo {};
        echo[off::user_settings] = 0xB4;
        m_link.decode(echo);
        EXPECT_TRUE(next_frame_user_settings().empty());
    }
}

}
}
