/*
 * Tests decode_status_image, which takes the board's reported status image and updates three
 * things: the live copy, ParameterState and DecoderState. Interpreted bytes are copied into the
 * live copy. In ParameterState, pending requests end once their rules are met, and the knob's
 * bytes are taken as requested. DecoderState covers load time, units, the defaults switch prompt
 * and the knob toggle. The result names the views to repaint and the follow-ups: re-layout, batch
 * buttons and a deferred command. The Decoding fixture keeps the reported image, live copy and
 * both states between decodes, so each poke stays in later images. Most table-driven tests reset
 * all four, decode a setup image, then decode the change under test.
 */
#include "link/decoder.h"

#include "support/display_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halcyr::link {
namespace {

using testing::Poke;
using testing::put_le16;
using testing::put_min_sec;
using Bytes = std::vector<std::uint8_t>;
using V = View;

// Lists a view set by name in enum order as "{A, B}", so a mismatched set prints readably.
// Comparing these strings also checks that the sets are equal.
std::string describe(ViewSet views)
{
    std::string s;
    for (unsigned v = 0; v < static_cast<unsigned>(View::Count); ++v)
        if (views.contains(static_cast<View>(v)))
            s += std::string(s.empty() ? "" : ", ") + view_name(static_cast<View>(v));
    return "{" + s + "}";
}

// The decoder's inputs and state. `reported` carries over from one image
// to the next, so each test changes only what it is about.
class Decoding : public ::testing::Test {
protected:
    // Uses the fixture's members, so the live copy and both states carry over between calls.
    DecodeResult decode() { return decode_status_image(reported, live, params, state); }
    // Pokes change the reported image in place, so each change also stays in every later image.
    DecodeResult decode(const std::vector<Poke>& changes)
    {
        testing::poke(reported, changes);
        return decode();
    }
    // Goes through request_change, so a request it rejects fails the test with its offset.
    void request(std::uint16_t id, Bytes bytes) { ASSERT_TRUE(request_change(params, id, bytes)) << id; }

    // Both images start equal, so a first decode with nothing poked finds no change.
    ImageBytes live = initial_live_copy();
    ImageBytes reported = initial_live_copy();
    ParameterState params;
    DecoderState state;
};

// The busy first image sets state flags, which are cleared so the second decode shows whether it
// sets them again. Requests whose bytes already equal the image (69 and 293) end on an unchanged
// image, 149 stays pending, and ending them adds nothing to the result.
TEST_F(Decoding, AnUnchangedImageRepaintsNothingButStillEndsMatchingRequests)
{
    // A busy first image: drying mode, switches, units, a warning, the
    // defaults switch, a running fill.
    decode({ { 8, { 1 } }, { 179, { 0x12 } }, { 257, { 0x10 } }, { 266, { 0xC0 } }, { 185, { 5 } }, { 186, { 14 } },
        { 188, { 0x20 } }, { 58, { 0x80 } }, { 69, { 0xB4, 0x00 } }, { 293, { 0x80 } } });
    state.switches_changed = false;
    state.open_defaults_switch_prompt = false;
    state.time_criterion_batch = false;

    request(69, { 0xB4, 0x00 }); // already reported
    request(293, { 0x80 });      // already reported
    request(149, { 0xAA, 0x00 }); // not reported yet
    const ImageBytes live_before = live;

    DecodeResult result = decode();

    EXPECT_FALSE(result.anything()) << describe(result.repaint);
    EXPECT_EQ(live, live_before);
    EXPECT_FALSE(params.pending[row::plenum_1_setpoint]);
    EXPECT_FALSE(params.pending[find_parameter_row(293, 1)]);
    EXPECT_TRUE(params.pending[find_parameter_row(149, 2)]);
    EXPECT_FALSE(state.switches_changed);
    EXPECT_FALSE(state.open_defaults_switch_prompt);
    EXPECT_FALSE(state.time_criterion_batch);
}

// Every byte gets bit 7 set and its index in the low bits, so each offset differs from the initial
// copy. field_at must describe every offset. NotInterpreted bytes keep their initial value, and
// every other byte is copied.
TEST_F(Decoding, InterpretedBytesAreCopiedAndOthersAreNot)
{
    for (std::size_t i = 0; i < kImageSize; ++i)
        reported[i] = static_cast<std::uint8_t>(0x80 | (i & 0x7F)); // bit 7 set: the knob byte is copied too
    decode();
    for (std::size_t i = 0; i < kImageSize; ++i) {
        const Field* f = field_at(i);
        ASSERT_NE(f, nullptr);
        if (f->use == FieldUse::NotInterpreted)
            EXPECT_EQ(live[i], initial_live_copy()[i]) << "byte " << i << " is not interpreted";
        else
            EXPECT_EQ(live[i], reported[i]) << "byte " << i << " (" << (f->name.empty() ? "kept" : f->name) << ")";
    }
}

// Each case sets the fan/heater index first, so that change is absorbed before the poke under
// test. The views repainted then come from that poke alone. Per-plenum fields count down from
// plenum 1: burner output is at 130 for plenum 1 and 128 for plenum 3. A missing plenum's
// temperature, burner output or sequence repaints nothing, while its setpoint still repaints
// PlenumSetpointChild.
TEST_F(Decoding, RepaintsTheViewsOfTheFieldsThatChanged)
{
    struct Case {
        const char* what;
        std::uint8_t fan_heater_index; // 1: two fan/heaters
        Poke change;
        ViewSet views;
    };
    const Case cases[] = {
        { "fan/heater count", 1, { 3, { 2 } }, { V::CustomView, V::Diagnostics } },
        { "module count", 1, { 4, { 1 } }, {} },
        { "drying mode", 1, { 8, { 1 } }, { V::BatchDrying, V::SetupSelection } },
        { "dry timer flags", 1, { 13, { 1 } }, { V::BatchDrying } },
        { "out-of-grain time left", 1, { 24, { 0, 1 } }, { V::RightStatusBar } },
        { "out-of-grain timer", 1, { 27, { 1 } }, { V::OutOfGrainChild } },
        { "fan start delay", 1, { 47, { 5 } }, { V::FanDelayChild } },
        { "moisture control countdown", 1, { 52, { 3 } }, { V::DryerPic, V::MeteringRollSpeed, V::RightStatusBar } },
        { "load output without LOAD AUTO", 1, { 58, { 0x80 } }, {} },
        { "plenum 6 setpoint of a missing plenum", 1, { 59, { 0xB4, 0 } }, { V::PlenumSetpointChild } },
        { "plenum 4 setpoint of a missing plenum", 1, { 64, { 1 } }, { V::PlenumSetpointChild, V::CustomView } },
        { "plenum 1 setpoint", 1, { 69, { 0xB4, 0 } }, { V::PlenumSetpointChild, V::CustomView } },
        { "plenum 2 temperature", 1, { 79, { 0x2C, 1 } }, { V::CustomView } },
        { "plenum 3 temperature, plenum missing", 1, { 77, { 0x2C, 1 } }, {} },
        { "plenum 6 temperature, unknown count means six", 9, { 71, { 0x2C, 1 } }, { V::CustomView } },
        { "burner output, plenum 1", 1, { 130, { 2 } }, { V::CustomView } },
        { "burner output, plenum 3 missing", 1, { 128, { 2 } }, {} },
        { "burner sequence, plenum 1", 1, { 148, { 1 } }, { V::CustomView, V::Diagnostics } },
        { "burner sequence, plenum 2", 1, { 147, { 1 } }, { V::CustomView } },
        { "burner sequence, plenum 3 missing", 1, { 146, { 1 } }, {} },
        { "grain temperature sensor", 1, { 93, { 0x64 } }, {} },
        { "burner differential", 1, { 100, { 9 } }, {} },
        { "burner mode", 1, { 106, { 4 } }, { V::Diagnostics } },
        { "fan/heater flags", 1, { 118, { 0x20 } }, { V::RightStatusBar, V::Diagnostics } },
        { "fan/heater flags, fan/heater 2", 1, { 117, { 0x20 } }, { V::RightStatusBar } },
        { "lower grain setpoint", 1, { 153, { 0x64 } }, { V::DryerPic, V::GrainTempSetpointChild } },
        { "active metering speed", 1, { 155, { 1 } }, {} },
        { "metering roll low speed", 1, { 158, { 10 } }, { V::MeteringRollSpeed } },
        { "speed being adjusted", 1, { 162, { 10 } }, { V::MeteringRollSpeed } },
        { "total bushels", 1, { 167, { 1 } }, { V::UnloadBushelsSetup } },
        { "run flags", 1, { 171, { 0x20 } }, { V::RightStatusBar, V::AverageValues, V::BatchDrying } },
        { "unload flags", 1, { 172, { 1 } }, { V::RightStatusBar, V::AverageValues } },
        { "switches, first byte", 1, { 179, { 0x01 } }, { V::SwitchTest, V::OutOfGrainChild, V::MiscButton } },
        { "switches, last byte", 1, { 183, { 0x02 } }, { V::SwitchTest } },
        { "warning", 1, { 185, { 3 } }, {} },
        { "dryer flags", 1, { 188, { 0x40 } }, { V::RightStatusBar } },
        { "wet grain temperature", 1, { 196, { 1 } }, { V::MoistureCalibration } },
        { "metering roll speed", 1, { 197, { 1 } }, {} },
        { "moisture control type", 1, { 201, { 5 } }, { V::MeteringRollSpeed, V::MoistureSetpoint } },
        { "printer options", 1, { 217, { 0x40 } }, {} },
        { "printer commands", 1, { 219, { 0x20 } }, { V::MoistureCalibration } },
        { "dryer type switch", 1, { 225, { 0x20 } }, { V::SwitchTest, V::CustomView } },
        { "speed offset", 1, { 230, { 3 } }, { V::BracketedSetup } },
        // The bracketed setup names the scheme and shows the setpoint it brackets.
        { "moisture control scheme", 1, { 187, { 5 } }, { V::MeteringRollSpeed, V::BracketedSetup } },
        { "grain temperature setpoint", 1, { 149, { 0x64 } }, { V::GrainTempSetpointChild, V::BracketedSetup } },
        { "moisture setpoint", 1, { 200, { 150 } }, { V::MoistureSetpoint, V::BracketedSetup } },
        { "lamp outputs", 1, { 240, { 1 } }, { V::LampOutputs } },
        { "shorted lamp output", 1, { 178, { 0x80 } }, { V::LampOutputs } },
        { "average incoming moisture", 1, { 248, { 1 } }, { V::BatchDrying, V::DryerPic } },
        { "average discharge moisture", 1, { 250, { 1 } }, { V::DryerPic } },
        { "lo-heat dry timer", 1, { 252, { 4 } }, { V::BatchDrying } },
        { "plenum 1 low setpoint", 1, { 260, { 0x64 } }, { V::PlenumSetpointChild } },
        { "byte 263", 1, { 263, { 1 } }, { V::BatchDrying, V::DryerPic } },
        { "byte 265", 1, { 265, { 1 } }, { V::BatchDrying } },
        { "user settings", 1, { 266, { 0x08 } }, {} },
        { "cool-down timer", 1, { 270, { 5 } }, { V::FanDelayChild } },
        { "maximum grain temperature", 1, { 277, { 0xC8 } }, { V::StagedBatchSetup } },
        { "center adjust time", 1, { 291, { 1 } }, { V::RightStatusBar } },
        { "not interpreted", 1, { 285, { 0x55 } }, {} },
    };
    for (const Case& c : cases) {
        live = initial_live_copy();
        reported = initial_live_copy();
        decode({ { offset::fan_heater_index, { c.fan_heater_index } } });

        DecodeResult result = decode({ c.change });
        EXPECT_EQ(describe(result.repaint), describe(c.views)) << c.what;
    }
}

// Pending setup rows repaint their screens even when the image has not changed. user_settings
// repaints both setup screens, and max_drying_time repaints only the staged batch one.
TEST_F(Decoding, PendingSetupParametersRepaintTheirScreensOnEveryImage)
{
    EXPECT_TRUE(decode().repaint.empty());
    params.pending[row::user_settings] = 1;
    EXPECT_EQ(decode().repaint, (ViewSet { V::ContinuousFlowSetup, V::StagedBatchSetup }));
    params.pending[row::user_settings] = 0;
    params.pending[row::max_drying_time] = 1;
    params.requested[274] = 9;
    EXPECT_EQ(decode().repaint, (ViewSet { V::StagedBatchSetup }));
}

// The previous load time is measured between the edges of the load output
// (byte 58 bit 7) while LOAD AUTO is on, from the out-of-grain timer and the
// smallest time left seen in between.
TEST_F(Decoding, PreviousLoadTime)
{
    enum Kind { FillStarts, FillEnds, TimeLeft };
    struct Step {
        Kind kind;
        unsigned seconds_left = 0;
    };
    struct Case {
        const char* what;
        bool load_auto;
        std::vector<Step> steps;
        std::uint32_t previous_load_time;
    };
    // The timer is 1800 s. A fill whose time left falls to 1740 and then 600 keeps the minimum
    // 600, giving 1800 − 600 = 1200, and a rise to 900 later does not replace it. No change leaves
    // 1800, giving 0, and a count run out to 0 gives 1800.
    const Case cases[] = {
        { "a fill of twenty minutes", true, { { FillStarts }, { TimeLeft, 1740 }, { TimeLeft, 600 }, { FillEnds } }, 1200 },
        { "time left going up again is not a new minimum", true,
            { { FillStarts }, { TimeLeft, 600 }, { TimeLeft, 900 }, { FillEnds } }, 1200 },
        { "a fill that ends before the time left changed", true, { { FillStarts }, { FillEnds } }, 0 },
        { "the next fill is measured afresh", true,
            { { FillStarts }, { TimeLeft, 600 }, { FillEnds }, { FillStarts }, { TimeLeft, 1500 }, { FillEnds } }, 300 },
        { "the count ran out", true, { { FillStarts }, { TimeLeft, 0 }, { FillEnds } }, 1800 },
        { "not measured without LOAD AUTO", false, { { FillStarts }, { TimeLeft, 600 }, { FillEnds } }, 77 },
    };
    for (const Case& c : cases) {
        live = initial_live_copy();
        reported = initial_live_copy();
        // previous_load_time starts at 77, so a case that must not measure shows it unchanged.
        state = DecoderState {};
        state.previous_load_time = 77;
        // The out-of-grain timer is 30 minutes; the time left sits at it.
        decode({ { offset::switch_inputs, { std::uint8_t(c.load_auto ? 0x10 : 0x00) } }, { 26, { 30, 0 } }, { 24, { 30, 0 } } });

        DecodeResult last;
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case FillStarts:
                // Sets bit 7 of the output flags, the load output, which starts a fill. Clearing
                // it ends the fill.
                last = decode({ { offset::output_flags, { 0x80 } } });
                break;
            case FillEnds:
                last = decode({ { offset::output_flags, { 0x00 } } });
                break;
            case TimeLeft:
                // Writes minutes then seconds at byte 24, e.g. 1740 s as 29, 0.
                put_min_sec(reported, 24, s.seconds_left / 60, s.seconds_left % 60);
                last = decode();
                break;
            }
        }
        EXPECT_EQ(state.previous_load_time, c.previous_load_time) << c.what;
        // The last step of each case ends a fill, and OutOfGrainChild is repainted then only under
        // LOAD AUTO.
        EXPECT_EQ(last.repaint.contains(V::OutOfGrainChild), c.load_auto) << c.what;
    }
}

// Bit 7 picks SI units and bit 6 the view selection, and only a change of bit 6 asks for a
// re-layout. 0xC0 → 0xC2 changes bit 1 alone and asks for nothing, while 0xC2 → 0x00 clears bit 6
// and does.
TEST_F(Decoding, UnitsAndViewSelectionFollowUserSettings)
{
    struct Step {
        std::uint8_t user_settings;
        bool metric, relayout;
    };
    const Step steps[] = {
        { 0x80, true, false },  // SI units: views switch at their next repaint
        { 0xC0, true, true },   // graph view instead of plenums view
        { 0xC2, true, false },  // a command bit changes nothing shown
        { 0x00, false, true },
        { 0x40, false, true },
    };
    for (const Step& s : steps) {
        DecodeResult result = decode({ { offset::user_settings, { s.user_settings } } });
        EXPECT_EQ(state.metric_units, s.metric) << int(s.user_settings);
        EXPECT_EQ(result.relayout, s.relayout) << int(s.user_settings);
        EXPECT_EQ(state.view_selection_bit, bool(s.user_settings & 0x40)) << int(s.user_settings);
    }
}

// The main window's time-criterion batch: staged batch (drying_mode 1) whose
// criteria (option_flags bits 4-6) are exactly TIME, or with UNLOAD 1 SPEED on.
TEST_F(Decoding, DryingModeCriteriaAndSwitches)
{
    // A mode change always updates the batch buttons, but re-layouts only with
    // relayout_on_mode_change. A switch to staged batch on criteria other than time leaves the
    // flag as it was. 0x92 has bits 4-6 equal to 0x10, time alone, so it sets the flag, whereas
    // 0x30 adds temperature and clears it.
    struct Case {
        const char* what;
        std::uint8_t mode, options, switches; // the image before
        bool criterion_before;
        bool relayout_enabled;
        std::vector<Poke> change;
        bool criterion_after, relayout, batch_buttons;
    };
    const Case cases[] = {
        { "to staged batch on time", 0, 0x10, 0, false, true, { { 8, { 1 } } }, true, true, true },
        { "to continuous flow", 1, 0x10, 0, true, true, { { 8, { 0 } } }, false, true, true },
        { "to staged batch on other criteria keeps true", 0, 0x20, 0, true, true, { { 8, { 1 } } }, true, true, true },
        { "to staged batch on other criteria keeps false", 0, 0x20, 0, false, true, { { 8, { 1 } } }, false, true, true },
        { "setup menus open: no re-layout", 0, 0x10, 0, false, false, { { 8, { 1 } } }, true, false, true },
        { "mode and criteria in one image", 0, 0x00, 0, false, true, { { 8, { 1 } }, { 257, { 0x10 } } }, true, true, true },
        { "criteria become time and temperature", 1, 0x10, 0, true, true, { { 257, { 0x30 } } }, false, false, false },
        { "criteria become time only", 1, 0x20, 0, false, true, { { 257, { 0x92 } } }, true, false, false },
        { "criteria in continuous flow", 0, 0x20, 0, true, true, { { 257, { 0x10 } } }, false, false, false },
        { "UNLOAD 1 SPEED in staged batch", 1, 0x20, 0, false, true, { { 179, { 0x02 } } }, true, false, false },
        { "UNLOAD 1 SPEED off again", 1, 0x20, 0x02, true, true, { { 179, { 0x00 } } }, false, false, false },
        { "another switch, time only", 1, 0x10, 0, false, true, { { 179, { 0x10 } } }, true, false, false },
        { "a switch in continuous flow", 0, 0x10, 0, true, true, { { 179, { 0x02 } } }, false, false, false },
    };
    for (const Case& c : cases) {
        live = initial_live_copy();
        reported = initial_live_copy();
        state = DecoderState {};
        decode({ { 8, { c.mode } }, { 257, { c.options } }, { 179, { c.switches } } });
        // The setup decode sets these itself, so they are overwritten with the case's starting
        // values. switches_changed is cleared so that only the case's change can set it.
        state.time_criterion_batch = c.criterion_before;
        state.relayout_on_mode_change = c.relayout_enabled;
        state.switches_changed = false;

        DecodeResult result = decode(c.change);
        EXPECT_EQ(state.time_criterion_batch, c.criterion_after) << c.what;
        EXPECT_EQ(result.relayout, c.relayout) << c.what;
        EXPECT_EQ(result.update_batch_buttons, c.batch_buttons) << c.what;
        // switches_changed must follow exactly whether the change touched byte 179.
        bool switches_moved = std::any_of(c.change.begin(), c.change.end(), [](const Poke& p) { return p.at == 179; });
        EXPECT_EQ(state.switches_changed, switches_moved) << c.what;
    }
}

// From the cases: the speeds go out only when bit 7 clears from 0x83 or 0xC3. They do not go out
// while bit 7 stays set, nor from 0x82, nor when bit 7 was clear before.
TEST_F(Decoding, AdvancedMoistureControlLeavingAutomaticSendsTheCurrentSpeeds)
{
    struct Case {
        std::uint8_t before, after;
        bool speeds_sent;
    };
    const Case cases[] = {
        { 0x83, 0x03, true },
        { 0x83, 0x01, true },  // leaves the scheme too
        { 0xC3, 0x43, true },
        { 0x83, 0x84, false }, // still automatic
        { 0x82, 0x02, false }, // three-speed, not advanced
        { 0x03, 0x01, false }, // was not automatic
        { 0x03, 0x83, false },
    };
    for (const Case& c : cases) {
        live = initial_live_copy();
        reported = initial_live_copy();
        params = ParameterState {};
        decode({ { offset::mc_scheme, { c.before } } });
        decode({ { offset::mc_scheme, { c.after } } });
        // The send shows as the knob_speeds_160 row marked pending.
        EXPECT_EQ(params.pending[row::knob_speeds_160], c.speeds_sent) << int(c.before) << " -> " << int(c.after);
    }
}

// Bit 5 of the dryer flags turning on asks for the prompt through a deferred command, and turning
// off withdraws the request. Once the operator has dismissed the prompt, a new on-edge asks for
// nothing.
TEST_F(Decoding, DefaultsSwitchAsksForThePromptUntilTheOperatorLeavesIt)
{
    DecodeResult r = decode({ { offset::dryer_flags, { 0x20 } } });
    EXPECT_TRUE(r.deferred_command);
    EXPECT_TRUE(state.open_defaults_switch_prompt);

    r = decode({ { offset::dryer_flags, { 0x00 } } });
    EXPECT_FALSE(r.deferred_command);
    EXPECT_FALSE(state.open_defaults_switch_prompt);

    r = decode({ { offset::dryer_flags, { 0x60 } } }); // back on with another bit
    EXPECT_TRUE(state.open_defaults_switch_prompt);

    state.defaults_prompt_dismissed = true; // the operator left it with EXIT
    // Turning the bit off first makes the next 0x20 a fresh on-edge.
    decode({ { offset::dryer_flags, { 0x00 } } });
    r = decode({ { offset::dryer_flags, { 0x20 } } });
    EXPECT_FALSE(r.deferred_command);
    EXPECT_FALSE(state.open_defaults_switch_prompt);
}

// The knob's push toggle stands either way at start-up: the first image
// only tells where it stands, and the pushes are the changes after it.
TEST_F(Decoding, TheFirstImageTellsWhereTheKnobToggleStands)
{
    // Bit 7 flips at each push, and bits 0-5 are the selector. The first image only records the
    // toggle: it copies the byte into the live copy, takes the selector, and opens nothing.
    constexpr std::size_t knob = offset::meter_roll_knob;
    for (std::uint8_t first : { std::uint8_t { 0x80 }, std::uint8_t { 0x82 }, std::uint8_t { 0x02 } }) {
        SCOPED_TRACE(int { first });
        live = initial_live_copy();
        reported = initial_live_copy();
        params = ParameterState {};
        state = DecoderState {};
        DecodeResult r = decode({ { knob, { first } } });
        EXPECT_FALSE(r.deferred_command);
        EXPECT_FALSE(state.open_metering_roll_screen);
        EXPECT_EQ(live[knob], first);
        EXPECT_EQ(params.requested[knob], first & 0x3F) << "the selector is still taken";
        r = decode();
        EXPECT_FALSE(r.deferred_command) << "the same image again";
        // Flipping only bit 7 is the push.
        r = decode({ { knob, { static_cast<std::uint8_t>(first ^ 0x80) } } });
        EXPECT_TRUE(r.deferred_command) << "the first push after it";
    }
}

// A push is a change of bit 7 from the last byte taken. The live byte follows only pushes, while
// the selector bits always go to requested. A push while the screen is open, or in touch-screen
// mode, opens nothing.
TEST_F(Decoding, KnobPushOpensTheMeteringRollScreen)
{
    constexpr std::size_t knob = offset::meter_roll_knob;

    decode(); // the toggle starts clear
    DecodeResult r = decode({ { knob, { 0x82 } } }); // pushed, adjusting state 2
    EXPECT_TRUE(r.deferred_command);
    EXPECT_TRUE(state.open_metering_roll_screen);
    EXPECT_EQ(live[knob], 0x82);
    EXPECT_EQ(params.requested[knob], 0x02) << "the state bits only";

    // The reader would clear this after opening the screen, so it is cleared here to see whether
    // the next image sets it again.
    state.open_metering_roll_screen = false;
    r = decode({ { knob, { 0x81 } } }); // the state moves, no push
    EXPECT_FALSE(r.deferred_command);
    EXPECT_EQ(live[knob], 0x82) << "the live byte follows only a push";
    EXPECT_EQ(params.requested[knob], 0x01);

    state.metering_roll_screen_open = true;
    r = decode({ { knob, { 0x01 } } }); // pushed again while the screen is open
    EXPECT_FALSE(r.deferred_command);
    EXPECT_FALSE(state.open_metering_roll_screen);
    EXPECT_EQ(live[knob], 0x01);

    // With the speeds set on the touch screen the knob opens nothing.
    state.metering_roll_screen_open = false;
    params.speed_by_touch_screen = 1;
    params.requested[knob] = 0x07;
    r = decode({ { knob, { 0x83 } } });
    EXPECT_FALSE(r.deferred_command);
    EXPECT_EQ(params.requested[knob], 0x07);
}

// Bytes 160-162 of the image become requested 160-162. While the screen's block is pending they
// are not taken, so 161 keeps 0x20 and 160 and 162 keep their earlier values. In touch-screen mode
// they stay at zero.
TEST_F(Decoding, SpeedsAdjustedWithTheKnobBecomeTheRequestedOnes)
{
    decode({ { 160, { 0x28, 0x1E, 0x14 } } });
    EXPECT_EQ(Bytes(params.requested.begin() + 160, params.requested.begin() + 163), (Bytes { 0x28, 0x1E, 0x14 }));

    // While the screen's own block is pending its bytes are kept.
    params.requested[161] = 0x20;
    params.pending[row::knob_block_screen] = 1;
    decode({ { 160, { 0x29, 0x1F, 0x15 } } });
    EXPECT_EQ(Bytes(params.requested.begin() + 160, params.requested.begin() + 163), (Bytes { 0x28, 0x20, 0x14 }));

    // On the touch screen the knob's speeds are not taken.
    params = ParameterState {};
    params.speed_by_touch_screen = 1;
    decode({ { 160, { 0x30, 0x31, 0x32 } } });
    EXPECT_EQ(Bytes(params.requested.begin() + 160, params.requested.begin() + 163), (Bytes { 0, 0, 0 }));
}

// How each kind of pending row ends. Each case writes the requested bytes,
// sets the flag, then decodes images in turn; each image is the previous
// one with the step's changes.
TEST_F(Decoding, ConfirmRules)
{
    struct Step {
        std::vector<Poke> reported;
        bool pending;
        std::vector<Poke> live = {};      // expected in the live copy afterwards
        std::vector<Poke> requested = {}; // expected in the requested bytes afterwards
    };
    struct Case {
        const char* what;
        std::size_t row;
        std::vector<Poke> before; // image decoded before the request
        std::vector<Poke> requested;
        std::uint8_t touch_screen;
        std::vector<Step> steps;
    };
    const std::size_t plenum_1 = row::plenum_1_setpoint;
    const std::size_t high_speed = row::meter_roll_high_speed;
    // In "reload", the live timer stays at 5:30 while the board counts down, including the image
    // that echoes 20:00 and ends the row. The copying resumes at 19:59. In a counter clear, the
    // first echo of bit 3 clears it from requested 238. The row stays pending until 238 stops
    // showing it, or ends at once on a counter of zero. Printer options compare only bit 6 of 217,
    // so 0x43 ends the row.
    const Case cases[] = {
        { "standard: ends on the echo", plenum_1, { { 69, { 0xAA, 0 } } }, { { 69, { 0xB4, 0 } } }, 0,
            { { { { 69, { 0xAF, 0 } } }, true }, { { { 69, { 0xB4, 0 } } }, false } } },
        { "standard: every byte must match", plenum_1, {}, { { 69, { 0x2C, 0x01 } } }, 0,
            { { { { 69, { 0x2C, 0x00 } } }, true }, { { { 70, { 0x01 } } }, false } } },
        { "standard: already reported", plenum_1, { { 69, { 0xB4, 0 } } }, { { 69, { 0xB4, 0 } } }, 0,
            { { {}, false } } },
        { "reload: the running timer is frozen until the echo", row::dry_timer_reload, { { 9, { 5, 30 } } },
            { { 9, { 20, 0 } } }, 0,
            { { { { 9, { 5, 29 } } }, true, { { 9, { 5, 30 } } } },
                { { { 9, { 20, 0 } } }, false, { { 9, { 5, 30 } } } },
                { { { 9, { 19, 59 } } }, false, { { 9, { 19, 59 } } } } } },
        { "reload of the cool timer", row::cool_timer_reload, { { 14, { 1, 0 } } }, { { 14, { 9, 0 } } }, 0,
            { { { { 14, { 0, 59 } } }, true, { { 14, { 1, 0 } } } }, { { { 14, { 9, 0 } } }, false } } },
        { "reload of the unload timer", row::unload_timer_reload, { { 19, { 1, 0 } } }, { { 19, { 9, 0 } } }, 0,
            { { { { 19, { 0, 59 } } }, true, { { 19, { 1, 0 } } } }, { { { 19, { 9, 0 } } }, false } } },
        { "reload of the lo-heat timer", row::lo_heat_dry_timer_reload, { { 252, { 1, 0 } } }, { { 252, { 9, 0 } } }, 0,
            { { { { 252, { 0, 59 } } }, true, { { 252, { 1, 0 } } } }, { { { 252, { 9, 0 } } }, false } } },
        { "on change: a steady byte ends nothing", high_speed, { { 156, { 30 } } }, { { 156, { 35 } } }, 0,
            { { {}, true }, { { { 156, { 33 } } }, true }, { { { 156, { 35 } } }, false } } },
        { "on change: no change, no end, even when equal", high_speed, { { 156, { 35 } } }, { { 156, { 35 } } }, 0,
            { { {}, true } } },
        { "printer options: only bit 6 of byte 217", row::printer_options, {}, { { 216, { 0x05, 0x40 } } }, 0,
            { { { { 217, { 0x01 } } }, true }, { { { 217, { 0x43 } } }, false } } },
        { "printer command: never confirmed", row::printer_commands, {}, { { 218, { 0x00, 0x20 } } }, 0,
            { { { { 218, { 0x00, 0x20 } } }, true } } },
        { "panel clock: never compared", row::panel_clock, {}, { { 53, { 1, 2, 3, 4, 5 } } }, 0,
            { { { { 53, { 1, 2, 3, 4, 5 } } }, true } } },
        { "user settings: ended by a matching echo", row::user_settings, {}, { { 266, { 0x80 } } }, 0,
            { { { { 266, { 0x08 } } }, true }, { { { 266, { 0x80 } } }, false } } },
        { "user settings: a save waits until it has gone out", row::user_settings, {}, { { 266, { 0x02 } } }, 0,
            { { {}, true } } },
        { "user settings: the board may go on reporting a command bit", row::user_settings, {}, { { 266, { 0x38 } } }, 0,
            { { { { 266, { 0x3A } } }, false } } },
        // Grain keeps the counter moving, so it may never read zero.
        { "counter clear: the board's echo of the clear bit ends it", row::counter_commands,
            { { 164, { 0x10, 0x0E, 0, 0 } } }, { { 238, { 0x08 } } }, 0,
            { { { { 164, { 0x20, 0x1C, 0, 0 } } }, true, {}, { { 238, { 0x08 } } } },
                { { { 238, { 0x08 } }, { 164, { 0x30, 0x2A, 0, 0 } } }, true, {}, { { 238, { 0x00 } } } },
                { { { 164, { 0x40, 0x38, 0, 0 } } }, true, {}, { { 238, { 0x00 } } } },
                { { { 238, { 0x00 } } }, false },
                { {}, false } } },
        { "counter clear: a counter at zero ends it before the echo", row::counter_commands,
            { { 164, { 0x10, 0x0E, 0, 0 } } }, { { 238, { 0x08 } } }, 0,
            { { { { 164, { 0, 0, 0, 0 } } }, true, {}, { { 238, { 0x00 } } } } } },
        { "counter clear: the byte goes once more without bit 3", row::counter_commands,
            { { 164, { 0x10, 0x0E, 0, 0 } } }, { { 238, { 0x09 } } }, 0,
            { { { { 164, { 0, 0, 0, 0 } }, { 238, { 0x01 } } }, true, {}, { { 238, { 0x01 } } } },
                { {}, false } } },
        { "knob state: only the screen ends it", row::knob_state, {}, { { 159, { 0x02 } } }, 0,
            { { { { 159, { 0x02 } } }, true } } },
        { "screen block, knob mode: ends on the echo", row::knob_block_screen, {}, { { 159, { 0x02, 0x28, 0x1E, 0x14 } } }, 0,
            { { { { 159, { 0x02, 0x28, 0x1E, 0x15 } } }, true, {}, { { 162, { 0x14 } } } },
                { { { 162, { 0x14 } } }, false } } },
        // 15 % tracking switched off sends it on the touch screen too.
        { "screen block, touch-screen mode: ends on the echo", row::knob_block_screen, {},
            { { 159, { 0x02, 0x28, 0x1E, 0x14 } } }, 1,
            { { { { 159, { 0x02, 0x28, 0x1E, 0x15 } } }, true, {}, { { 162, { 0x14 } } } },
                { { { 159, { 0x82, 0x28, 0x1E, 0x14 } } }, false } } },
        { "screen block, knob mode: the knob's push toggle does not count", row::knob_block_screen, {},
            { { 159, { 0x02, 0x28, 0x1E, 0x14 } } }, 0,
            { { { { 159, { 0x82, 0x28, 0x1E, 0x14 } } }, false, {}, { { 160, { 0x28, 0x1E, 0x14 } } } } } },
        // It carries the live speed select and setpoints, whatever the screen's selector is.
        { "knob block, touch-screen mode: ends on the live bytes it carries", row::knob_block_knob,
            { { 155, { 0x01, 0x28, 0x1E, 0x14 } } }, { { 159, { 0x02 } } }, 1,
            { { { { 159, { 0x81, 0x28, 0x1E, 0x13 } } }, true }, { { { 162, { 0x14 } } }, false } } },
        { "knob block, knob mode: ends on the live bytes it carries too", row::knob_block_knob,
            { { 155, { 0x01, 0x28, 0x1E, 0x14 } } }, { { 159, { 0x02 } } }, 0,
            { { { { 159, { 0x01, 0x28, 0x1E, 0x13 } } }, true }, { { { 162, { 0x14 } } }, false } } },
        // On the touch screen, so that the knob does not rewrite requested byte 161.
        { "parameter 161 ends on requested byte 161", row::knob_speed_161, { { 230, { 0x07 } } }, { { 161, { 0x25 } } }, 1,
            { { { { 161, { 0x07 } } }, true }, { { { 161, { 0x25 } } }, false } } },
        { "parameter 160 ends on the live speeds", row::knob_speeds_160, { { 156, { 30, 20, 10 } } }, {}, 0,
            { { { { 160, { 30, 20, 11 } } }, true }, { { { 162, { 10 } } }, false } } },
    };
    // Every part is reset, and touch-screen mode is set before the setup image. The requested
    // bytes and pending flag are then written directly, which skips request_change's check against
    // the image.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        live = initial_live_copy();
        reported = initial_live_copy();
        params = ParameterState {};
        state = DecoderState {};
        params.speed_by_touch_screen = c.touch_screen;
        decode(c.before);
        testing::poke(params.requested, c.requested);
        params.pending[c.row] = 1;

        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // Each step pokes the previous image, so its changes build on earlier steps.
            decode(s.reported);
            // Pending is checked after every image, so a row that ends too early fails at that
            // image.
            EXPECT_EQ(bool(params.pending[c.row]), s.pending) << "after image " << i + 1;
            for (const Poke& p : s.live)
                EXPECT_EQ(Bytes(live.begin() + p.at, live.begin() + p.at + p.bytes.size()), p.bytes)
                    << "live " << p.at << " after image " << i + 1;
            for (const Poke& p : s.requested)
                EXPECT_EQ(Bytes(params.requested.begin() + p.at, params.requested.begin() + p.at + p.bytes.size()), p.bytes)
                    << "requested " << p.at << " after image " << i + 1;
        }
    }
}

}
}
