// Drying Mode Selection and the continuous flow and staged batch setups,
// without widgets: what each button requests, what travels at once, what
// ACCEPT sends, and what the refresh run shows.

#include "link_fixture.h"

#include "setup/continuous_flow_setup.h"
#include "setup/drying_mode_select.h"
#include "setup/staged_batch_setup.h"

#include <gtest/gtest.h>

#include <functional>

namespace halcyr::setup {
namespace {

namespace off = link::offset;
using halcyr::testing::Item;
using Items = std::vector<Item>;

class DryingModeSelectTest : public testing::LinkFixture { };

TEST_F(DryingModeSelectTest, AModeButtonSendsTheModeItsSchemeAndTheOptionsAtOnce)
{
    struct Case {
        const char* what;
        std::function<void(DryingModeSelect&)> press;
        Items sent;
        int marked;
    };
    // Both modes send the drying mode at 8, the scheme at 187 and the option flags at 257, all at
    // once. From 0xFA, staged batch sends 0xF2, clearing bit 3 (0x08). Continuous flow sends 0xF0,
    // clearing bit 1 (0x02) as well.
    const Case cases[] = {
        { "staged batch", [](DryingModeSelect& m) { m.staged_batch(); }, { { 8, { 1 } }, { 187, { 6 } }, { 257, { 0xF2 } } },
            DryingModeSelect::kStagedBatchIndicator },
        { "continuous flow", [](DryingModeSelect& m) { m.continuous_flow(); }, { { 8, { 0 } }, { 187, { 1 } }, { 257, { 0xF0 } } },
            DryingModeSelect::kContinuousFlowIndicator },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A clean link per case, so the first case's requests do not change what the second sends.
        reset_link();
        set_live(off::option_flags, { 0xFA }); // dual plenum and bit 3 set
        set_live(off::mc_scheme, { 0x04 });
        DryingModeSelect model(m_link);
        c.press(model);
        EXPECT_EQ(frame_items(), c.sent);
        ControlStates states;
        model.refresh(states);
        EXPECT_TRUE(states.checked(c.marked));
        // ACCEPT has nothing left to add.
        echo_pending();
        model.accept();
        EXPECT_EQ(frame_items(), Items {});
    }
}

TEST_F(DryingModeSelectTest, AKvSeriesDryerDriesInContinuousFlowOnly)
{
    // Drying mode 1 with 0x20 in the dryer type switch. Staged batch is greyed out and continuous
    // flow is marked, even though mode 1 is what the staged batch button sends.
    set_live(off::drying_mode, { 1 });
    set_live(off::dryer_type_switch, { 0x20 });
    DryingModeSelect model(m_link);
    ControlStates states;
    model.refresh(states);
    EXPECT_FALSE(states.enabled(DryingModeSelect::kStagedBatchId));
    EXPECT_FALSE(states.enabled(DryingModeSelect::kStagedBatchIndicator));
    EXPECT_TRUE(states.checked(DryingModeSelect::kContinuousFlowIndicator));
    EXPECT_EQ(model.setup_dialog(), 515);
    // ACCEPT writes drying mode 0, the value the continuous flow button sends.
    model.accept();
    EXPECT_EQ(frame_items(), (Items { { 8, { 0 } } }));
}

TEST_F(DryingModeSelectTest, AnUnknownModeMarksNeitherAndOpensTheBatchSetup)
{
    // 3 is neither of the two values the mode buttons send, 0 and 1.
    set_live(off::drying_mode, { 3 });
    DryingModeSelect model(m_link);
    ControlStates states;
    model.refresh(states);
    EXPECT_FALSE(states.checked(DryingModeSelect::kContinuousFlowIndicator));
    EXPECT_FALSE(states.checked(DryingModeSelect::kStagedBatchIndicator));
    EXPECT_EQ(model.setup_dialog(), 516);
    model.accept();
    // ACCEPT sends nothing, so the unknown mode stays as reported.
    EXPECT_TRUE(frame_items().empty());
}

class ContinuousFlowTest : public testing::LinkFixture {
protected:
    // Runs one refresh into a new ControlStates and returns it.
    ControlStates refreshed(ContinuousFlowSetup& model)
    {
        ControlStates states;
        model.refresh(states);
        return states;
    }
};

TEST_F(ContinuousFlowTest, EachSchemeShowsItsIndicatorsAndEnablesItsOptions)
{
    using C = ContinuousFlowSetup;
    struct Case {
        std::uint8_t pressed_scheme;
        int main_indicator, sub_indicator;
        bool temperature_options, five_speed_group;
    };
    // Schemes 1 and 5 are temperature control, and 3 and 4 moisture control. Schemes 5 and 4 also
    // enable auto-centering and the five speed setup, while the five speed group box itself is
    // enabled in every case.
    const Case cases[] = {
        { 1, C::kTemperatureIndicator, C::kTwoSpeedIndicator, true, false },
        { 5, C::kTemperatureIndicator, C::kTempFiveSpeedIndicator, true, true },
        { 3, C::kMoistureIndicator, C::kVariableIndicator, false, false },
        { 4, C::kMoistureIndicator, C::kMoistureFiveSpeedIndicator, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pressed_scheme));
        reset_link();
        // 0x83 is reported, yet the byte sent is the pressed scheme alone, so the reported high
        // bits do not ride along.
        set_live(off::mc_scheme, { 0x83 });
        ContinuousFlowSetup model(m_link);
        model.choose_scheme(c.pressed_scheme);
        EXPECT_EQ(frame_items(), (Items { { 187, { c.pressed_scheme } } })) << "sent at once";
        ControlStates s = refreshed(model);
        for (int id : { C::kTemperatureIndicator, C::kMoistureIndicator })
            EXPECT_EQ(s.checked(id), id == c.main_indicator) << id;
        for (int id : { C::kTwoSpeedIndicator, C::kTempFiveSpeedIndicator, C::kVariableIndicator, C::kMoistureFiveSpeedIndicator })
            EXPECT_EQ(s.checked(id), id == c.sub_indicator) << id;
        for (int id : { C::kTwoSpeedId, C::kTempFiveSpeedId, C::kTemperatureGroup })
            EXPECT_EQ(s.enabled(id), c.temperature_options) << id;
        for (int id : { C::kVariableId, C::kMoistureFiveSpeedId, C::kMoistureGroup })
            EXPECT_EQ(s.enabled(id), !c.temperature_options) << id;
        for (int id : { C::kAutoCenteringId, C::kAutoCenteringBox, C::kFiveSpeedSetupId })
            EXPECT_EQ(s.enabled(id), c.five_speed_group) << id;
        EXPECT_TRUE(s.enabled(C::kFiveSpeedGroup));
    }
}

// Opening the screen never rewrites the scheme, opened and accepted or
// not. A scheme it offers is marked with every other bit kept; one it does
// not offer (none, 3 speed, staged batch) marks nothing, so the screen
// claims no scheme the dryer is not in, and both kinds of options stay open.
TEST_F(ContinuousFlowTest, ViewingTheScreenRewritesNoScheme)
{
    using C = ContinuousFlowSetup;
    struct Case {
        std::uint8_t reported;
        std::vector<int> marked;
        bool moisture_options;
    };
    // 0x81 and 0xC1 carry scheme 1 in their low bits and are marked as temperature two speed
    // despite their high bits. The other values mark nothing and leave the moisture options open
    // too.
    const Case cases[] = {
        { 0x81, { C::kTemperatureIndicator, C::kTwoSpeedIndicator }, false },
        { 0xC1, { C::kTemperatureIndicator, C::kTwoSpeedIndicator }, false },
        { 0x02, {}, true },
        { 0x00, {}, true },
        { 0x06, {}, true },
        { 0x86, {}, true },
        { 0x07, {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reported));
        reset_link();
        set_live(off::mc_scheme, { c.reported });
        ContinuousFlowSetup model(m_link);
        ControlStates s = refreshed(model);
        std::vector<int> marked;
        for (int id : { C::kTemperatureIndicator, C::kMoistureIndicator, C::kTwoSpeedIndicator, C::kTempFiveSpeedIndicator,
                 C::kVariableIndicator, C::kMoistureFiveSpeedIndicator })
            if (s.checked(id))
                marked.push_back(id);
        EXPECT_EQ(marked, c.marked);
        EXPECT_TRUE(s.enabled(C::kTwoSpeedId));
        EXPECT_EQ(s.enabled(C::kMoistureGroup), c.moisture_options);
        EXPECT_EQ(s.enabled(C::kVariableId), c.moisture_options);
        // Five speed setup stays disabled throughout, since none of these values marks scheme 4 or
        // 5.
        EXPECT_FALSE(s.enabled(C::kFiveSpeedSetupId));
        // Neither opening the screen nor ACCEPT sends anything.
        EXPECT_TRUE(frame_items().empty());
        model.accept();
        EXPECT_TRUE(frame_items().empty());
    }
}

// From a scheme the screen does not offer, the operator's choice is marked,
// goes at once and is what ACCEPT stands by until the board reports it.
TEST_F(ContinuousFlowTest, AChoiceFromAnUnofferedSchemeIsMarkedAndSent)
{
    using C = ContinuousFlowSetup;
    for (std::uint8_t chosen : { std::uint8_t { 1 }, std::uint8_t { 3 } }) {
        SCOPED_TRACE(int(chosen));
        reset_link();
        // 0x06 is reported and not offered. The choice is sent and marks both its main indicator
        // and its sub indicator.
        set_live(off::mc_scheme, { 0x06 });
        ContinuousFlowSetup model(m_link);
        model.choose_scheme(chosen);
        ControlStates s = refreshed(model);
        EXPECT_TRUE(s.checked(chosen == 1 ? C::kTwoSpeedIndicator : C::kVariableIndicator));
        EXPECT_TRUE(s.checked(chosen == 1 ? C::kTemperatureIndicator : C::kMoistureIndicator));
        EXPECT_EQ(frame_items(), (Items { { 187, { chosen } } }));
        // The board still reports 0x06, so ACCEPT sends the chosen scheme again.
        model.accept();
        EXPECT_EQ(frame_items(), (Items { { 187, { chosen } } })) << "still on its way";
    }
}

TEST_F(ContinuousFlowTest, AcceptSendsExactlyWhatWasChanged)
{
    set_live(off::mc_options, { 0x10 });
    set_live(off::user_settings, { 0x82 }); // SI units; a save still reported
    set_live(off::max_grain_temp, { 150, 0 });
    set_live(off::mc_scheme, { 4 });

    ContinuousFlowSetup model(m_link);
    // These three toggles only change the edit. Nothing goes to the link until ACCEPT.
    model.toggle_auto_centering();
    model.toggle_upper_sensor();
    model.toggle_safety();
    ControlStates s = refreshed(model);
    EXPECT_TRUE(s.checked(ContinuousFlowSetup::kAutoCenteringBox));
    EXPECT_TRUE(s.checked(ContinuousFlowSetup::kSensorDisabledIndicator));
    EXPECT_FALSE(s.checked(ContinuousFlowSetup::kSensorEnabledIndicator));
    EXPECT_TRUE(s.enabled(ContinuousFlowSetup::kMaxGrainTempId));
    EXPECT_EQ(s.text(ContinuousFlowSetup::kSafetyId), "DISABLE");
    EXPECT_EQ(s.text(ContinuousFlowSetup::kMaxGrainTempBox), "150 F");
    EXPECT_TRUE(frame_items().empty()) << "these wait for ACCEPT";

    // mc_options 0x10 gains 0x80 and 0x01 from the two toggles, giving 0x91. user_settings 0x82
    // gains the safety bits 0x30 and loses the save bit 0x02, giving 0xB0.
    model.accept();
    // The safety bits with the other settings as reported, without the save.
    EXPECT_EQ(frame_items(), (Items { { 224, { 0x91 } }, { 266, { 0xB0 } } }));

    // The safety switch turns both bits off again.
    ContinuousFlowSetup again(m_link);
    // The new edit starts from the safety bits still being requested, not from the zero reported,
    // so one toggle turns them off.
    again.toggle_safety();
    ControlStates off_states = refreshed(again);
    EXPECT_FALSE(off_states.enabled(ContinuousFlowSetup::kMaxGrainTempBox));
    EXPECT_EQ(off_states.text(ContinuousFlowSetup::kSafetyId), "ENABLE");
}

// The user_settings row keeps its safety bits pending until the board
// reports them, instead of going out once unconfirmed.
TEST_F(ContinuousFlowTest, SafetyBitsAreSentUntilTheBoardReportsThem)
{
    ContinuousFlowSetup model(m_link);
    // From zeroed settings, the safety toggle requests 0x30.
    model.toggle_safety();
    model.accept();
    const Items safety { { 266, { 0x30 } } };
    EXPECT_EQ(frame_items(), safety);
    // An unconfirmed row goes out again on the next frame.
    EXPECT_EQ(frame_items(), safety) << "not echoed yet";
    // Once the board echoes the row, it is dropped.
    echo_pending();
    EXPECT_TRUE(frame_items().empty());
}

class StagedBatchTest : public testing::LinkFixture {
protected:
    // Sets the three bytes the staged batch screen reads, plus drying mode 1.
    void reported(std::uint8_t options, std::uint8_t settings, std::uint8_t scheme)
    {
        set_live(off::option_flags, { options });
        set_live(off::user_settings, { settings });
        set_live(off::mc_scheme, { scheme });
        set_live(off::drying_mode, { 1 });
    }
    ControlStates refreshed(StagedBatchSetup& model)
    {
        ControlStates states;
        model.refresh(states);
        return states;
    }
    // Both read the edit's current request, not the live bytes, so they show a press before
    // anything is reported.
    std::uint8_t options(const StagedBatchSetup& m) const { return m.edit().u8(link::row::option_flags); }
    std::uint8_t settings(const StagedBatchSetup& m) const { return m.edit().u8(link::row::user_settings); }
};

TEST_F(StagedBatchTest, CriteriaButtonsSetOptionsLimitsAndTheScheme)
{
    using S = StagedBatchSetup;
    struct Case {
        const char* what;
        std::uint8_t options, settings, scheme;
        std::function<void(StagedBatchSetup&)> press;
        std::uint8_t options_after, settings_after, scheme_sent;
    };
    // In these cases TIME is 0x10 of the options, TEMPERATURE 0x20 and MOISTURE 0x40. MOISTURE
    // replaces the other two, and either of them replaces MOISTURE. With safety on (0x20 in
    // settings), TIME adds the grain limit 0x10 and TEMPERATURE adds the time limit 0x08. Dropping
    // a criterion drops its limit, as 0x38 becomes 0x28 after MOISTURE. The scheme goes out as
    // 0x00 for TIME, 0x80 for TEMPERATURE and 0x86 for MOISTURE, or 0x87 when 0x01 was reported.
    const Case cases[] = {
        { "TIME on, safety on: the grain temperature limit", 0x40, 0x20, 0x86, [](S& m) { m.time(); }, 0x10, 0x30, 0x00 },
        { "TIME on, safety off", 0x00, 0x00, 0x06, [](S& m) { m.time(); }, 0x10, 0x00, 0x00 },
        { "TIME off", 0x10, 0x30, 0x06, [](S& m) { m.time(); }, 0x00, 0x20, 0x00 },
        { "TEMPERATURE on, safety on: the time limit", 0x00, 0x20, 0x06, [](S& m) { m.temperature(); }, 0x20, 0x28, 0x80 },
        { "TEMPERATURE off", 0x30, 0x38, 0x86, [](S& m) { m.temperature(); }, 0x10, 0x30, 0x80 },
        { "TEMPERATURE after MOISTURE drops the grain limit", 0x40, 0x38, 0x86, [](S& m) { m.temperature(); }, 0x20, 0x28, 0x80 },
        { "MOISTURE, safety on", 0x32, 0x20, 0x00, [](S& m) { m.moisture(); }, 0x40, 0x38, 0x86 },
        { "MOISTURE, safety off", 0x12, 0x10, 0x01, [](S& m) { m.moisture(); }, 0x40, 0x08, 0x87 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_link();
        reported(c.options, c.settings, c.scheme);
        StagedBatchSetup model(m_link);
        c.press(model);
        EXPECT_EQ(options(model), c.options_after);
        EXPECT_EQ(settings(model), c.settings_after);
        Items sent = frame_items();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), (Item { 187, { c.scheme_sent } })) << "the scheme travels at once, whole";
    }
}

TEST_F(StagedBatchTest, MoistureSendsTheWholeSchemeAndFullHeatAtOnce)
{
    // mc_options 0x61 becomes 0x11: 0x20 and 0x40 are cleared and 0x10 is set, which the
    // indicators show as full heat. It goes at once, right after the scheme.
    reported(0x10, 0x20, 0x06);
    set_live(off::mc_options, { 0x61 });
    StagedBatchSetup model(m_link);
    model.moisture();
    EXPECT_EQ(frame_items(), (Items { { 187, { 0x86 } }, { 224, { 0x11 } } }));
    ControlStates s = refreshed(model);
    EXPECT_TRUE(s.checked(StagedBatchSetup::kMoistureIndicator));
    EXPECT_TRUE(s.checked(StagedBatchSetup::kFullHeatIndicator));
    EXPECT_TRUE(s.enabled(StagedBatchSetup::kMoistureGroup));
    EXPECT_FALSE(s.enabled(StagedBatchSetup::kTemperatureGroup));
    EXPECT_FALSE(s.enabled(StagedBatchSetup::kMaxTimeId));
    EXPECT_TRUE(s.enabled(StagedBatchSetup::kMaxGrainTempId));
    EXPECT_EQ(s.text(StagedBatchSetup::kDescriptionBox), "Batch Moisture Control");
}

TEST_F(StagedBatchTest, TimeTwiceLeavesTimeOffAndSendsTheSchemeEachTime)
{
    // Both presses send scheme 0x00, while the request toggles 0x10 on and then back off.
    reported(0x00, 0x00, 0x86);
    StagedBatchSetup model(m_link);
    model.time();
    EXPECT_EQ(frame_items(), (Items { { 187, { 0x00 } } }));
    model.time();
    EXPECT_EQ(frame_items(), (Items { { 187, { 0x00 } } }));
    EXPECT_EQ(options(model), 0x00);
    EXPECT_EQ(refreshed(model).text(StagedBatchSetup::kDescriptionBox), "Please Select Drying Criteria!");
}

TEST_F(StagedBatchTest, AcceptWantsACriterionThenSendsWhatChanged)
{
    reported(0x00, 0x00, 0x06);
    set_live(off::max_drying_time, { 60, 0 });
    StagedBatchSetup model(m_link);
    // With no criterion in the options, ACCEPT returns a help question and sends nothing. No value
    // means it was accepted.
    std::optional<Question> refused = model.accept();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->caption, "Select Drying Criteria Help");
    EXPECT_TRUE(frame_items().empty());

    model.temperature();
    model.toggle_safety();
    echo_pending(); // the scheme
    EXPECT_FALSE(model.accept());
    // Only the option flags 0x20 and the settings 0x28 remain unreported. The scheme was echoed,
    // so it is not sent again.
    EXPECT_EQ(frame_items(), (Items { { 257, { 0x20 } }, { 266, { 0x28 } } }));
}

// The fan/heater count comes by the load rule: a count still being
// requested counts, not the one reported before it.
TEST_F(StagedBatchTest, DualPlenumFollowsTheFanHeaterCountByTheLoadRule)
{
    struct Case {
        const char* what;
        std::uint8_t reported;
        std::optional<std::uint8_t> pending;
        bool allowed;
    };
    // fan_heater_index 0 means one fan/heater and 1 means two, and a pending request outranks the
    // reported byte. Dual plenum is allowed with one fan/heater only. A refusal is an INVALID
    // SELECTION question and leaves single marked.
    const Case cases[] = {
        { "one fan/heater", 0, std::nullopt, true },
        { "two fan/heaters", 1, std::nullopt, false },
        { "two being requested", 0, 1, false },
        { "one being requested", 1, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_link();
        reported(0x20, 0x00, 0x86);
        set_live(off::fan_heater_index, { c.reported });
        // Makes the count pending before the model is built, so the model reads it by the load
        // rule.
        if (c.pending)
            m_link.request_change(link::row::fan_heater_index, std::array<std::uint8_t, 1> { *c.pending });
        StagedBatchSetup model(m_link);
        std::optional<Question> refused = model.dual_plenum();
        EXPECT_EQ(!refused, c.allowed);
        if (refused) {
            EXPECT_EQ(refused->caption, "INVALID SELECTION");
        }
        ControlStates s = refreshed(model);
        EXPECT_EQ(s.checked(StagedBatchSetup::kDualIndicator), c.allowed);
        EXPECT_EQ(s.checked(StagedBatchSetup::kSingleIndicator), !c.allowed);
    }
}

TEST_F(StagedBatchTest, RefreshShowsTheRequests)
{
    using S = StagedBatchSetup;
    struct Case {
        const char* what;
        std::uint8_t options, mc_options;
        int heat_marked;
        std::string description;
        bool dual;
    };
    // In mc_options, 0x10 is full heat, 0x20 two thirds and 0x40 half. The highest bit set is
    // marked, so 0x70 shows half. Dual plenum follows bit 1 (0x02) of the options, but 0x1A, with
    // bit 3 set alongside it, shows none.
    const Case cases[] = {
        { "a later heat bit wins", 0x12, 0x70, S::kHalfHeatIndicator, "Time must be met for drying to be complete", true },
        { "two thirds", 0x30, 0x30, S::kTwoThirdsHeatIndicator, "Time and Temp must both be met for drying to be complete", false },
        { "full", 0x20, 0x10, S::kFullHeatIndicator, "Temperature setpoint must be met for drying to be complete", false },
        { "none", 0x40, 0x00, 0, "Batch Moisture Control", false },
        // Bit 3 left by the mode buttons and an odd drying mode: no dual plenum.
        { "bit 3 in staged batch", 0x1A, 0x00, 0, "Time must be met for drying to be complete", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_link();
        reported(c.options, 0x00, 0x06);
        set_live(off::mc_options, { c.mc_options });
        StagedBatchSetup model(m_link);
        ControlStates s = refreshed(model);
        for (int id : { S::kFullHeatIndicator, S::kTwoThirdsHeatIndicator, S::kHalfHeatIndicator })
            EXPECT_EQ(s.checked(id), id == c.heat_marked) << id;
        EXPECT_EQ(s.text(S::kDescriptionBox), c.description);
        EXPECT_EQ(s.checked(S::kDualIndicator), c.dual);
        // The max time box reads 000:00 in every case, none of which sets a max drying time.
        EXPECT_EQ(s.text(S::kMaxTimeBox), "000:00");
    }
}

}
}
