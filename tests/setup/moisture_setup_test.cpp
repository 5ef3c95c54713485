// The moisture control setup screens without widgets: the bracketed 5
// speed limits, the plenum temperature manager, the sensor calibration,
// the moisture setpoint keypad and the sampler setup.

#include "link_fixture.h"

#include "platform/recording_canvas.h"
#include "setup/bracketed_setup.h"
#include "setup/moisture_calibration.h"
#include "setup/moisture_setpoint.h"
#include "setup/plenum_temp_manager.h"
#include "setup/sampler_setup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace halcyr::setup {
namespace {

namespace off = link::offset;
using halcyr::testing::Item;
using Items = std::vector<Item>;
using B = BracketedSetup;

class BracketedSetupTest : public testing::LinkFixture {
protected:
    // The four bracket bytes as reported, and the scheme.
    void reported(std::uint8_t scheme, std::initializer_list<std::uint8_t> brackets)
    {
        // Clearing the link first keeps bytes set by an earlier case, such as a setpoint or speed
        // offset, out of the next one.
        reset_link();
        set_live(off::mc_scheme, { scheme });
        // The four bytes go in the order outer limit, inner limit, outer speed, inner speed, as
        // each case table passes them.
        set_live(off::bracketed_speed_limits, brackets);
    }
    // A new ControlStates each time, so texts from an earlier refresh cannot hide a missing one.
    ControlStates refreshed(BracketedSetup& model)
    {
        ControlStates s;
        model.refresh(s);
        return s;
    }
    // Every model in a test is built with this field; the temperature test shows a selection made
    // on one model being seen by the next model built with it.
    BracketPair m_pair = BracketPair::Outer;
};

// Presses at a limit are ignored; the limits of one value depend on the other.
TEST_F(BracketedSetupTest, LimitsHoldAtTheirEnds)
{
    struct Case {
        const char* what;
        std::uint8_t scheme;
        std::uint8_t outer, inner, outer_speed, inner_speed;
        BracketPair pair;
        // A pointer to the button handler under test, pressed `times` times, which is more than
        // the range so the stopping end is reached.
        void (B::*press)();
        int times;
        int outer_after, inner_after, outer_speed_after, inner_speed_after;
    };
    const BracketPair O = BracketPair::Outer, I = BracketPair::Inner;
    // For example "outer speed stays one above the inner": the outer speed starts at 9 with the
    // inner speed at 5, and nine DOWN presses leave it at 6; the ignored presses change nothing
    // else.
    const Case cases[] = {
        { "moisture outer stops at 30", 4, 28, 3, 6, 3, O, &B::limit_up, 5, 30, 3, 6, 3 },
        { "moisture outer stops at 3", 4, 6, 1, 6, 3, O, &B::limit_down, 9, 3, 1, 6, 3 },
        { "moisture outer stops at the inner", 4, 9, 5, 6, 3, O, &B::limit_down, 9, 5, 5, 6, 3 },
        { "moisture inner reaches the outer", 4, 4, 1, 6, 3, I, &B::limit_up, 9, 4, 4, 6, 3 },
        { "moisture inner stops at 6", 4, 30, 1, 6, 3, I, &B::limit_up, 9, 30, 6, 6, 3 },
        { "inner stops at 1", 4, 30, 5, 6, 3, I, &B::limit_down, 9, 30, 1, 6, 3 },
        { "temperature outer stops at 5", 5, 3, 1, 6, 3, O, &B::limit_up, 9, 5, 1, 6, 3 },
        { "temperature outer stops at 2", 5, 5, 1, 6, 3, O, &B::limit_down, 9, 2, 1, 6, 3 },
        { "temperature inner stops at 2", 5, 5, 1, 6, 3, I, &B::limit_up, 9, 5, 2, 6, 3 },
        { "any other scheme steps in degrees", 3, 3, 1, 6, 3, O, &B::limit_up, 9, 5, 1, 6, 3 },
        { "outer speed stops at 30", 4, 6, 3, 28, 3, O, &B::speed_up, 9, 6, 3, 30, 3 },
        { "outer speed stays one above the inner", 4, 6, 3, 9, 5, O, &B::speed_down, 9, 6, 3, 6, 5 },
        { "outer speed stops at 3", 4, 6, 3, 9, 1, O, &B::speed_down, 9, 6, 3, 3, 1 },
        { "inner speed reaches one above the outer", 4, 6, 3, 6, 3, I, &B::speed_up, 9, 6, 3, 6, 7 },
        { "inner speed stops at 10", 4, 6, 3, 30, 3, I, &B::speed_up, 15, 6, 3, 30, 10 },
        { "inner speed stops at 1", 4, 6, 3, 6, 3, I, &B::speed_down, 9, 6, 3, 6, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported(c.scheme, { c.outer, c.inner, c.outer_speed, c.inner_speed });
        // The pair is chosen before the model is built from it.
        m_pair = c.pair;
        BracketedSetup model(m_link, m_pair);
        for (int i = 0; i < c.times; ++i)
            (model.*c.press)();
        // All four values are checked, so a press is also seen not to move the values it does not
        // edit.
        EXPECT_EQ(model.outer_limit(), c.outer_after);
        EXPECT_EQ(model.inner_limit(), c.inner_after);
        EXPECT_EQ(model.outer_speed(), c.outer_speed_after);
        EXPECT_EQ(model.inner_speed(), c.inner_speed_after);
    }
}

TEST_F(BracketedSetupTest, DefaultsShowTheirOffsetsAndAcceptSendsWhatChanged)
{
    // Scheme 4 is moisture; the inner limit 1 and inner speed 9 differ from what defaults() gives,
    // and the outer values do not.
    reported(4, { 6, 1, 6, 9 });
    set_live(off::moisture_setpoint, { 0, 155 });
    set_live(off::speed_offset, { 50 });
    BracketedSetup model(m_link, m_pair);
    // Defaults give outer 6, inner 3, outer speed 6, inner speed 3, which the boxes show in tenths
    // of a percent and the speed offsets times 10.
    model.defaults();
    ControlStates s = refreshed(model);
    EXPECT_EQ(s.text(B::kPositiveOuterBox), "+0.6 %");
    EXPECT_EQ(s.text(B::kNegativeInnerBox), "-0.3 %");
    EXPECT_EQ(s.text(B::kSetpointBox), "15.5 %");
    // A negative moisture bracket gets a positive speed offset: the outer speed 6 shows as +60.
    EXPECT_EQ(s.text(B::kNegativeOuterOffsetBox), "+60");
    EXPECT_EQ(s.text(B::kNegativeInnerOffsetBox), "+30");
    EXPECT_EQ(s.text(B::kPositiveOuterOffsetBox), "-60");
    EXPECT_EQ(s.text(B::kSchemeGroup), "MOISTURE");
    EXPECT_TRUE(frame_items().empty()) << "nothing before ACCEPT";
    model.accept();
    // Only the inner limit (1 to 3) and the inner speed (9 to 3) changed, so ACCEPT sends just
    // those two items.
    EXPECT_EQ(frame_items(), (Items { { 227, { 3 } }, { 229, { 3 } } }));
}

// The actual speeds are S plus or minus the offset, within 0..100 %, shown
// times 10. A moisture above the setpoint slows the rolls.
TEST_F(BracketedSetupTest, ActualSpeedsStayWithinTheRange)
{
    struct Case {
        const char* what;
        std::uint8_t scheme, s, outer_speed, inner_speed;
        std::string upper_outer, upper_inner, setpoint, lower_inner, lower_outer;
    };
    // Moisture with S = 50: 50 - 6 = 44 shows as "440" in the upper outer box, 50 + 6 = 56 as
    // "560" in the lower outer box; temperature swaps the signs. With S = 4, 4 - 6 = -2 shows "0";
    // with S = 98, 98 + 6 = 104 shows "1000".
    const Case cases[] = {
        { "moisture", 4, 50, 6, 3, "440", "470", "500", "530", "560" },
        { "temperature", 5, 50, 6, 3, "560", "530", "500", "470", "440" },
        { "below zero shows 0", 5, 4, 6, 3, "100", "70", "40", "10", "0" },
        { "above 100 shows 1000", 5, 98, 6, 3, "1000", "1000", "980", "950", "920" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported(c.scheme, { 6, 3, c.outer_speed, c.inner_speed });
        set_live(off::speed_offset, { c.s });
        set_live(off::meter_roll_med_speed, { 1 }); // not the speed these are computed with
        BracketedSetup model(m_link, m_pair);
        ControlStates s = refreshed(model);
        EXPECT_EQ(s.text(B::kPositiveOuterSpeedBox), c.upper_outer);
        EXPECT_EQ(s.text(B::kPositiveInnerSpeedBox), c.upper_inner);
        EXPECT_EQ(s.text(B::kSpeedSetpointBox), c.setpoint);
        EXPECT_EQ(s.text(B::kNegativeInnerSpeedBox), c.lower_inner);
        EXPECT_EQ(s.text(B::kNegativeOuterSpeedBox), c.lower_outer);
    }
}

TEST_F(BracketedSetupTest, TemperatureSchemePrintsDegreesAndTheFramesFollowTheSelection)
{
    reported(5, { 3, 1, 6, 3 });
    // Unlike the moisture setpoint bytes, the 110 here sits in the first of the two bytes.
    set_live(off::grain_temp_setpoint, { 110, 0 });
    BracketedSetup model(m_link, m_pair);
    ControlStates s = refreshed(model);
    EXPECT_EQ(s.text(B::kSetpointBox), "110 \u00B0F");
    EXPECT_EQ(s.text(B::kPositiveOuterBox), "+3 \u00B0F");
    EXPECT_EQ(s.text(B::kNegativeInnerBox), "-1 \u00B0F");
    EXPECT_EQ(s.text(B::kSchemeGroup), "TEMPERATURE");

    // Each call repaints into a fresh canvas and collects the tops of the frames drawn, which mark
    // the selected pair.
    auto frame_tops = [&] {
        gfx::RecordingCanvas canvas;
        model.paint(canvas);
        std::vector<int> tops;
        for (const auto& f : canvas.all<gfx::RecordingCanvas::Frame>())
            tops.push_back(f.rect.top);
        return tops;
    };
    EXPECT_EQ(frame_tops(), (std::vector<int> { 42, 152 }));
    // One select() moves the selection from the outer to the inner pair, so the frames move to 67
    // and 127.
    model.select();
    EXPECT_EQ(frame_tops(), (std::vector<int> { 67, 127 }));
    // The choice outlives the screen.
    BracketedSetup next(m_link, m_pair);
    EXPECT_EQ(next.selected(), BracketPair::Inner);
}

class PlenumTempManagerTest : public testing::LinkFixture { };

TEST_F(PlenumTempManagerTest, IndexesWrapAndOnlyAcceptSends)
{
    // The byte holds the time index in bits 3-5 (7 here) and the step index in bits 0-2 (0 here),
    // with bit 7 for on; the values below follow from that layout.
    set_live(off::plenum_temp_manager, { 0x38 | 0x00 }); // 4 HOURS, Select, off
    PlenumTempManager model(m_link);
    ControlStates s;
    model.refresh(s);
    EXPECT_EQ(s.text(PlenumTempManager::kTimeBox), "4 HOURS");
    EXPECT_EQ(s.text(PlenumTempManager::kStepBox), "Select");
    EXPECT_TRUE(s.checked(PlenumTempManager::kOffIndicator));
    // Both indexes wrap: time 7 goes up to 0, step 0 goes down to 7, and on gives 0x80 | 0x00 |
    // 0x07 = 0x87.
    model.time_up();
    model.step_down();
    model.toggle_on();
    s.clear();
    model.refresh(s);
    EXPECT_EQ(s.text(PlenumTempManager::kTimeBox), "15 MINUTES");
    EXPECT_EQ(s.text(PlenumTempManager::kStepBox), "25 DEG F");
    EXPECT_TRUE(s.checked(PlenumTempManager::kOnIndicator));
    EXPECT_EQ(model.request(), 0x87);
    // request() reflects the edits without putting anything in the next frame.
    EXPECT_TRUE(frame_items().empty());
    model.time_down();
    model.time_down();
    model.step_up();
    // Time 0 down twice gives 6 (0x30) and step 7 up wraps to 0, so 0x80 | 0x30 | 0x00 = 0xB0.
    EXPECT_EQ(model.request(), 0xB0);
    model.accept();
    EXPECT_EQ(frame_items(), (Items { { 50, { 0xB0 } } }));
}

class CalibrationTest : public testing::LinkFixture { };

TEST_F(CalibrationTest, OffsetsStopAtTenAndAcceptSendsTheChangedOnes)
{
    // The offsets are signed two-byte values, high byte first, in tenths: 0x0062 = 98, 0xFF9D =
    // -99.
    set_live(off::wet_moisture_offset, { 0x00, 0x62 });  // +9.8
    set_live(off::dry_temp_offset, { 0xFF, 0x9D });      // -9.9
    set_live(off::dry_moisture_offset, { 0xFF, 0xFB });  // -0.5
    MoistureCalibration model(m_link);
    // Five presses from 9.8 and from -9.9 reach the 10.0 limit and then hold there.
    for (int i = 0; i < 5; ++i) {
        model.step(1149); // wet moisture up
        model.step(1048); // dry temperature down
    }
    ControlStates s;
    model.refresh(s);
    EXPECT_EQ(s.text(1146), "10.0");
    EXPECT_EQ(s.text(1153), "-10.0");
    EXPECT_EQ(s.text(1148), "-0.5");
    EXPECT_EQ(s.text(1156), "0.0");
    // A control that is not a step button returns false.
    EXPECT_FALSE(model.step(1000));
    model.accept();
    // Only the two offsets that changed are sent, as 0x0064 = 100 and 0xFF9C = -100; the untouched
    // ones are not.
    EXPECT_EQ(frame_items(), (Items { { 234, { 0x00, 0x64 } }, { 241, { 0xFF, 0x9C } } }));
}

TEST_F(CalibrationTest, AnOffsetReportedPastTheLimitStartsAtIt)
{
    // 0x012C = 300 tenths, three times the limit; it is loaded as 100, the first press leaves it
    // there and the second lowers it to 99.
    set_live(off::wet_temp_offset, { 0x01, 0x2C }); // +30.0
    MoistureCalibration model(m_link);
    EXPECT_EQ(model.offset(2), 100);
    model.step(1154);
    EXPECT_EQ(model.offset(2), 100);
    model.step(1155);
    EXPECT_EQ(model.offset(2), 99);
}

TEST_F(CalibrationTest, ReadingsPrintTheSignBeforeTheNumber)
{
    link::StatusImage image;
    image.bytes()[off::incoming_moisture] = 0;
    image.bytes()[off::incoming_moisture + 1] = 155;
    // 0xFFE7 is -25, shown as -2.5.
    image.bytes()[off::incoming_grain_temp] = 0xFF; // -2.5
    image.bytes()[off::incoming_grain_temp + 1] = 0xE7;
    image.bytes()[off::discharge_moisture + 1] = 5;
    // For -0.5 the whole part is 0, so the minus sign has to be printed on its own for it to show.
    image.bytes()[off::discharge_grain_temp] = 0xFF; // -0.5
    image.bytes()[off::discharge_grain_temp + 1] = 0xFB;
    gfx::RecordingCanvas canvas;
    MoistureCalibration::paint_readings(canvas, image);
    std::vector<std::string> texts;
    for (const auto& t : canvas.texts())
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string> { "WET SENSOR", "MOISTURE:    15.5 %", "TEMPERATURE: -2.5 F", "DRY SENSOR",
                                   "MOISTURE:     0.5 %", "TEMPERATURE: -0.5 F" }));
}

class MoistureSetpointTest : public testing::LinkFixture {
protected:
    std::string box(MoistureSetpoint& model)
    {
        ControlStates s;
        model.refresh(s);
        return s.text(MoistureSetpoint::kSetpointBox);
    }
    void type(MoistureSetpoint& model, const char* keys)
    {
        // 'D' presses DELETE; any other character presses its digit.
        for (const char* k = keys; *k; ++k)
            *k == 'D' ? model.delete_key() : model.digit(*k - '0');
    }
};

TEST_F(MoistureSetpointTest, TheKeypadStoresWhatItShowsInTenths)
{
    struct Case {
        const char* keys;
        std::string shown;
        Items sent;
    };
    // The entry keeps at most three digits, so "65536" stores 655 (0x028F) and "999999" stores 999
    // (0x03E7); typing starts a fresh entry rather than appending to the reported 160.
    const Case cases[] = {
        { "155", "15.5 %", { { 199, { 0, 155 } } } },
        { "65536", "65.5 %", { { 199, { 0x02, 0x8F } } } },
        { "999999", "99.9 %", { { 199, { 0x03, 0xE7 } } } },
        { "5", "00.5 %", { { 199, { 0, 5 } } } },
        { "D", "00.0 %", { { 199, { 0, 0 } } } },
        { "", "16.0 %", {} }, // no key: the reported value, and nothing stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        reset_link();
        set_live(off::moisture_setpoint, { 0, 160 });
        MoistureSetpoint model(m_link);
        model.open_keypad();
        type(model, c.keys);
        EXPECT_EQ(box(model), c.shown);
        // keypad_accept reports whether there was an entry to store.
        EXPECT_EQ(model.keypad_accept(), !c.sent.empty());
        // The frame is read after the keypad closes, showing that closing does not take back what
        // ACCEPT stored.
        model.close_keypad();
        EXPECT_EQ(frame_items(), c.sent);
    }
}

// While the keypad is open the decoder's repaints show the entry, not the
// setpoint the board reports.
TEST_F(MoistureSetpointTest, TheBoxShowsTheEntryUntilTheKeypadCloses)
{
    set_live(off::moisture_setpoint, { 0, 150 });
    MoistureSetpoint model(m_link);
    EXPECT_EQ(box(model), "15.0 %");
    model.open_keypad();
    EXPECT_EQ(box(model), "15.0 %");
    type(model, "18");
    // The board's value changes while the keypad is open; the box keeps the entry, and shows 15.1
    // only after the close.
    set_live(off::moisture_setpoint, { 0, 151 });
    EXPECT_EQ(box(model), "01.8 %");
    model.close_keypad();
    EXPECT_EQ(box(model), "15.1 %");
    EXPECT_TRUE(frame_items().empty()) << "closed without ACCEPT";
}

class SamplerSetupTest : public testing::LinkFixture { };

TEST_F(SamplerSetupTest, EachSelectStepsItsChoiceAndTravelsAtOnce)
{
    // Bit 7 enables; the delay is a two-bit field in bits 3-4 (3 = 0x18), the action is bit 5 and
    // the maximum time is a two-bit field in bits 1-2.
    set_live(off::sampler_options, { 0x98 }); // enabled, delay 3
    SamplerSetup model(m_link);
    ControlStates s;
    model.refresh(s);
    EXPECT_TRUE(s.checked(1336));
    EXPECT_TRUE(s.checked(1050));
    EXPECT_TRUE(s.checked(1051));

    // The delay steps from 3 and wraps to 0, leaving 0x80; each select is sent at once, without
    // ACCEPT.
    model.select_delay();
    EXPECT_EQ(frame_items(), (Items { { 293, { 0x80 } } }));
    model.select_action();
    EXPECT_EQ(frame_items(), (Items { { 293, { 0xA0 } } }));
    for (int i = 0; i < 3; ++i)
        model.select_max_time();
    // Three presses set the maximum time to 3, giving 0x06; the frame holds one item, the latest
    // value.
    EXPECT_EQ(frame_items(), (Items { { 293, { 0xA6 } } }));
    s.clear();
    model.refresh(s);
    EXPECT_TRUE(s.checked(1046));
    EXPECT_FALSE(s.checked(1336));
    EXPECT_TRUE(s.checked(1047));
    EXPECT_TRUE(s.checked(1054));
    // A fourth press wraps the maximum time to 0.
    model.select_max_time();
    EXPECT_EQ(frame_items(), (Items { { 293, { 0xA0 } } }));
}

}
}
