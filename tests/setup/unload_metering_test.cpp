// The unload rate, bushel counter and metering roll screens without
// widgets: the figures they show, the questions they ask and what reaches
// the link.

#include "link_fixture.h"

#include "setup/metering_roll.h"
#include "setup/unload_setup.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace halcyr::setup {
namespace {

namespace off = link::offset;
using halcyr::testing::Item;
using Items = std::vector<Item>;
using platform::PromptAnswer;
using R = UnloadRateSetup;
using M = MeteringRollSetup;
using status::GaugePanel;

// With kKv set, the figures go by model size even if kPort is also set. Otherwise they go by
// length, and kPort only adds the basis note.
constexpr std::uint8_t kPort = 0x80;
constexpr std::uint8_t kKv = 0x20;

// A 20 ft dryer at 100 % gives 2812 bushels per hour, 2592 with 4 inch rolls, and 2250 at 80 %. On
// the KV series the length index is read as the model size, so size 3 at 50 % gives half of 3000.
// An index past the known lengths gives 0 ft and 0 bushels.
TEST(UnloadFigures, BushelsPerHourAndTheirBasis)
{
    struct Case {
        const char* what;
        std::uint8_t type_switch;
        std::uint8_t length_index;
        bool four_inch;
        int percent;
        const char* bushels;
        const char* note;
    };
    const Case cases[] = {
        { "20 ft, 7 inch rolls", kPort, 6, false, 100, "2812", "*Based upon 20ft dryer @ 17.5 RPM." },
        { "20 ft, 4 inch rolls", kPort, 6, true, 100, "2592", "*Based upon 20ft dryer @ 17.5 RPM." },
        { "20 ft at 80 %", kPort, 6, false, 80, "2250", "*Based upon 20ft dryer @ 17.5 RPM." },
        { "28 ft", kPort, 10, false, 100, "3937", "*Based upon 28ft dryer @ 17.5 RPM." },
        { "34 ft follows 28 ft", kPort, 11, false, 100, "4781", "*Based upon 34ft dryer @ 17.5 RPM." },
        { "an unknown length counts as 0 ft", kPort, 15, false, 100, "0", "*Based upon 0ft dryer @ 17.5 RPM." },
        { "KV size 6", kKv, 6, false, 100, "6400", "*Based upon 6400 BPH capacity." },
        { "KV size 3", kKv, 3, true, 50, "1500", "*Based upon 3000 BPH capacity." },
        { "KV size 5", kKv, 5, false, 100, "4000", "*Based upon 4000 BPH capacity." },
        { "KV size 8", kKv, 8, false, 100, "7000", "*Based upon 7000 BPH capacity." },
        { "KV size 14", kKv, 14, false, 100, "8000", "*Based upon 8000 BPH capacity." },
        { "KV with PORT goes by the model", kKv | kPort, 6, false, 100, "6400", "*Based upon 6400 BPH capacity." },
        { "neither: by length, nothing said", 0x40, 6, false, 100, "2812", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link::ImageBytes bytes {};
        bytes[off::dryer_type_switch] = c.type_switch;
        bytes[off::dryer_length_index] = c.length_index;
        // The 4 inch rolls are bit 0x02 of the fifth switch input byte.
        bytes[off::switch_inputs + 4] = c.four_inch ? 0x02 : 0x00;
        const link::StatusImage live(bytes);
        EXPECT_EQ(unload_rate_bushels(c.percent, live), c.bushels);
        EXPECT_EQ(unload_basis_note(live), c.note);
    }
}

class UnloadRateTest : public testing::LinkFixture {
protected:
    // Restarts the link and writes both rates high byte first. PORT and length index 6 are also
    // set, so the bushel figures are the 20 ft ones.
    void reported(int max, int min)
    {
        reset_link();
        set_live(off::max_unload_rate, { static_cast<std::uint8_t>(max >> 8), static_cast<std::uint8_t>(max & 0xFF) });
        set_live(off::min_unload_rate, { static_cast<std::uint8_t>(min >> 8), static_cast<std::uint8_t>(min & 0xFF) });
        set_live(off::dryer_type_switch, { kPort });
        set_live(off::dryer_length_index, { 6 });
    }
    // Passed by reference to each UnloadRateSetup and kept by the fixture. Once the conflict has
    // been asked, later models built with the same flag do not ask again.
    bool m_asked = false;
};

// With a maximum of 50 and a minimum of 49, raising the minimum to 50 makes the two equal and
// returns the conflict question. Answering No keeps both at 50.
TEST_F(UnloadRateTest, TheConflictIsAskedOnceARunAtTheArrows)
{
    reported(50, 49);
    UnloadRateSetup model(m_link, m_asked);
    std::optional<Question> q = model.min_up();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->caption, " ERROR SETTING MAX / MIN UNLOAD RATES");
    EXPECT_EQ(q->icon, platform::PromptIcon::Stop);
    model.conflict_answered(PromptAnswer::No);
    EXPECT_EQ(model.maximum(), 50);
    EXPECT_EQ(model.minimum(), 50);
    EXPECT_FALSE(model.min_up()) << "not again at the arrows";
    EXPECT_FALSE(model.max_down());

    // Nor in a later opening of the screen.
    UnloadRateSetup later(m_link, m_asked);
    // The new model shares m_asked, so its arrows stay silent, while ACCEPT's own question
    // remains.
    EXPECT_FALSE(later.max_down());
    EXPECT_TRUE(later.accept_question()) << "ACCEPT still refuses it";

    // The first time in a run, Yes sets the defaults.
    bool fresh = false;
    reported(50, 49);
    // A fresh false flag lets the conflict be asked again, and Yes resets the rates to 80 and 10.
    UnloadRateSetup again(m_link, fresh);
    ASSERT_TRUE(again.min_up());
    again.conflict_answered(PromptAnswer::Yes);
    EXPECT_EQ(again.maximum(), 80);
    EXPECT_EQ(again.minimum(), 10);
}

// ACCEPT sends the maximum as item 206 and the minimum as 208, each as two bytes, high byte first.
// Unchanged rates are not sent, so 80 and 10 left alone send nothing.
TEST_F(UnloadRateTest, AcceptStoresHighByteFirstOrAsksFirst)
{
    struct Case {
        const char* what;
        int max, min;
        std::function<void(UnloadRateSetup&)> act;
        std::optional<PromptAnswer> answer; // to ACCEPT's question, when it asks
        Items sent;
    };
    const Case cases[] = {
        { "nothing changed", 80, 10, [](R&) { }, std::nullopt, {} },
        { "the maximum up", 80, 10, [](R& m) { m.max_up(); }, std::nullopt, { { 206, { 0, 81 } } } },
        { "equal rates, No: nothing", 50, 50, [](R&) { }, PromptAnswer::No, {} },
        { "equal rates, Yes: the defaults", 50, 50, [](R&) { }, PromptAnswer::Yes, { { 206, { 0, 80 } }, { 208, { 0, 10 } } } },
        // A reported 0xFFFF is shown as 100, and DECREASE goes on from there.
        { "a rate past 100 from the board", 0xFFFF, 10, [](R& m) { m.max_down(); }, std::nullopt, { { 206, { 0, 99 } } } },
        { "stops at 100 and 0", 100, 0, [](R& m) { m.max_up(); m.min_down(); }, std::nullopt, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported(c.max, c.min);
        // The conflict is marked as already asked, so the arrows raise no question and only
        // ACCEPT's question is checked.
        m_asked = true;
        UnloadRateSetup model(m_link, m_asked);
        c.act(model);
        const std::optional<Question> q = model.accept_question();
        // A question must come in exactly the cases that give an answer. accept then takes that
        // answer, or nullopt when none was asked.
        ASSERT_EQ(q.has_value(), c.answer.has_value());
        model.accept(c.answer);
        EXPECT_EQ(frame_items(), c.sent);
    }
}

TEST_F(UnloadRateTest, BoxesShowPercentBushelsAndBasis)
{
    // At the 20 ft rate, 80 % shows 2250 bushels and 10 % shows 281, and both notes give the same
    // basis.
    reported(80, 10);
    UnloadRateSetup model(m_link, m_asked);
    ControlStates s;
    model.refresh(s);
    EXPECT_EQ(s.text(R::kMaxPercentBox), "80");
    EXPECT_EQ(s.text(R::kMaxBushelsBox), "2250");
    EXPECT_EQ(s.text(R::kMinPercentBox), "10");
    EXPECT_EQ(s.text(R::kMinBushelsBox), "281");
    EXPECT_EQ(s.text(R::kMaxNote), "*Based upon 20ft dryer @ 17.5 RPM.");
    EXPECT_EQ(s.text(R::kMinNote), "*Based upon 20ft dryer @ 17.5 RPM.");
}

class UnloadBushelsTest : public testing::LinkFixture { };

// The calibration stays within 50 to 150 %: 148 plus five steps stops at 150, and 52 minus five
// steps stops at 50. A value back where it started sends nothing, and a reported 0 is shown and
// sent as 50.
TEST_F(UnloadBushelsTest, CalibrationStopsAtItsEndsAndAcceptSendsIt)
{
    struct Case {
        std::uint8_t reported;
        int ups, downs;
        int shown;
        Items sent;
    };
    const Case cases[] = {
        { 148, 5, 0, 150, { { 163, { 150 } } } },
        { 52, 0, 5, 50, { { 163, { 50 } } } },
        { 100, 3, 3, 100, {} },
        { 0, 0, 0, 50, { { 163, { 50 } } } }, // a reported 0 is out of range: shown and stored as 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int { c.reported });
        reset_link();
        set_live(off::bushel_multiplier, { c.reported });
        UnloadBushelsSetup model(m_link);
        for (int i = 0; i < c.ups; ++i)
            model.up();
        for (int i = 0; i < c.downs; ++i)
            model.down();
        ControlStates s;
        model.refresh(s);
        // The box shows two spaces, the number and then " %".
        EXPECT_EQ(s.text(UnloadBushelsSetup::kCalibrationBox), "  " + std::to_string(c.shown) + " %");
        model.accept();
        EXPECT_EQ(frame_items(), c.sent);
    }
}

// Only Yes sends item 238, which is the reported counter command byte 0x01 with 0x08 added. No and
// Cancel send nothing.
TEST_F(UnloadBushelsTest, ClearZeroesTheCounterOnlyOnYes)
{
    for (PromptAnswer answer : { PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel }) {
        reset_link();
        set_live(off::total_bushels, { 0x10, 0x0E, 0, 0 }); // 3600: one bushel
        set_live(off::counter_commands, { 0x01 });
        UnloadBushelsSetup model(m_link);
        ControlStates s;
        model.refresh(s);
        // The four bytes are read low byte first, so 0x0E10 is 3600, and the box shows the bushel
        // count after a space.
        EXPECT_EQ(s.text(UnloadBushelsSetup::kTotalBox), " 1");
        EXPECT_EQ(UnloadBushelsSetup::clear_question().caption, " TOTAL BUSHEL COUNTER");
        model.clear(answer);
        const Items clear { { 238, { 0x09 } } };
        EXPECT_EQ(frame_items(), answer == PromptAnswer::Yes ? clear : Items {});
    }
}

class MeteringRollTest : public testing::LinkFixture {
protected:
    // The reported scheme, setpoints (high, med, low), 5 speed setpoint and knob block.
    void reported(std::uint8_t scheme, std::array<std::uint8_t, 3> speeds = { 80, 50, 20 }, std::uint8_t five_speed = 42,
        std::array<std::uint8_t, 4> knob = { 1, 80, 50, 20 })
    {
        // Restarts the link and sets the same knob block as both live and requested, so the two
        // agree when a model is opened.
        reset_link();
        set_live(off::mc_scheme, { scheme });
        set_live(off::meter_roll_high_speed, { speeds[0], speeds[1], speeds[2] });
        set_live(off::speed_offset, { five_speed });
        set_live(off::meter_roll_knob, { knob[0], knob[1], knob[2], knob[3] });
        set_requested(off::meter_roll_knob, { knob[0], knob[1], knob[2], knob[3] });
    }
    // Refreshes into a new ControlStates and returns it, so each call sees only that refresh.
    ControlStates refreshed(MeteringRollSetup& model)
    {
        ControlStates s;
        model.refresh(s);
        return s;
    }
};

// The panel comes from the scheme byte, with the drying mode taken from the image. 0x81 and 0x83
// have panels while 0x01 and 0x03 do not, and 0xC1 shows only the high speed. 0x02 and 0x22 both
// show three speeds, and 0x00 and 0x87 show none.
TEST_F(MeteringRollTest, EachSchemeHasItsPanel)
{
    struct Case {
        std::uint8_t scheme;
        std::uint8_t drying_mode;
        GaugePanel panel;
    };
    const Case cases[] = {
        { 0x81, 0, GaugePanel::TwoSpeeds },
        { 0xC1, 0, GaugePanel::HighSpeedOnly },
        { 0x01, 0, GaugePanel::Empty },
        { 0x02, 0, GaugePanel::ThreeSpeeds },
        { 0x22, 0, GaugePanel::ThreeSpeeds },
        { 0x83, 0, GaugePanel::AutomaticSpeed },
        { 0x03, 0, GaugePanel::Empty },
        { 0x04, 0, GaugePanel::ManualSpeed },
        { 0x85, 0, GaugePanel::ManualSpeed },
        { 0x86, 1, GaugePanel::ManualSpeed },
        { 0x00, 0, GaugePanel::Empty },
        { 0x87, 0, GaugePanel::Empty },
    };
    for (const Case& c : cases) {
        link::ImageBytes bytes {};
        bytes[off::drying_mode] = c.drying_mode;
        EXPECT_EQ(M::panel(c.scheme, link::StatusImage(bytes)), c.panel) << std::hex << int { c.scheme };
    }
}

// Opening fills high, normal and low from the setpoints, not from the knob block's 77, 66 and 55.
// In the five speed schemes 0x84 and 0x85 the normal speed comes from the 5 speed setpoint, 42,
// instead, and only there is knob_speed_161 left pending.
TEST_F(MeteringRollTest, OpeningLoadsTheSetpointsAndSendsByte230OnlyForTheFiveSpeedSchemes)
{
    struct Case {
        std::uint8_t scheme;
        std::uint8_t normal;  // the working normal speed after opening
        bool sends_161;
    };
    const Case cases[] = { { 0x81, 50, false }, { 0x02, 50, false }, { 0x83, 50, false }, { 0x84, 42, true }, { 0x85, 42, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(int { c.scheme });
        reported(c.scheme, { 80, 50, 20 }, 42, { 1, 77, 66, 55 });
        // A selector request is raised first, to show that opening ends it.
        m_link.request_change(link::row::knob_state, std::array<std::uint8_t, 1> { 1 });
        MeteringRollSetup model(m_link);
        EXPECT_EQ(model.working(), (link::KnobBlock { 1, 80, c.normal, 20 }));
        EXPECT_FALSE(m_link.pending(link::row::knob_state)) << "the selector row ends";
        EXPECT_EQ(m_link.pending(link::row::knob_speed_161), c.sends_161);
        // ACCEPT at once: in the 5 speed schemes the normal speed becomes
        // the 5 speed setpoint; in the others nothing the board has goes out.
        model.accept();
        // Items 156, 157 and 158 are the high, normal and low setpoints. The loop checks that 156
        // and 158 stay out, and that 42 goes out as 157 only in the five speed schemes.
        bool normal_sent = false;
        for (const Item& i : frame_items()) {
            EXPECT_TRUE(i.id == 157 || i.id < 156 || i.id > 158) << "setpoint " << i.id << " sent";
            normal_sent |= i == Item { 157, { 42 } };
        }
        EXPECT_EQ(normal_sent, c.sends_161);
    }
}

// With tracking, high is normal plus 15 % and low is normal minus 15 %, fractions dropped. So 50
// gives 57 and 42; 90 gives 103, capped at 100, and 76; and 255 is first clamped to 100, giving
// 100 and 85.
TEST_F(MeteringRollTest, TrackingSetsHighAndLowFromTheNormalSpeedInTheRefresh)
{
    struct Case {
        std::uint8_t normal;
        link::KnobBlock working;
    };
    const Case cases[] = {
        { 90, { 1, 100, 90, 76 } }, // 103 capped
        { 50, { 1, 57, 50, 42 } },
        { 255, { 1, 100, 100, 85 } }, // the normal speed is clamped first
        { 0, { 1, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int { c.normal });
        reported(0x22, { 80, c.normal, 20 });
        MeteringRollSetup model(m_link);
        const ControlStates s = refreshed(model);
        EXPECT_EQ(model.working(), c.working) << "stored in the working speeds";
        EXPECT_EQ(model.gauges().working, c.working);
        EXPECT_TRUE(model.gauges().lock);
        EXPECT_TRUE(s.checked(M::kFirstIndicator));
        EXPECT_EQ(s.text(M::kFirstIndicator), "ON");
    }
    // ACCEPT sends the tracked speeds and the 3 speed option.
    reported(0x22, { 80, 90, 20 });
    // ACCEPT after a refresh sends the tracked high and low and item 224, which is this 0x80
    // options byte with 0x02 added. Normal is unchanged, so it is not sent.
    set_live(off::mc_options, { 0x80 });
    MeteringRollSetup model(m_link);
    refreshed(model);
    model.accept();
    EXPECT_EQ(frame_items(), (Items { { 156, { 100 } }, { 158, { 76 } }, { 224, { 0x82 } } }));
}

// The selector names the speed the arrows move: 0 low, 1 normal, 2 high. Any other selector leaves
// the speeds alone, and high stops at 100.
TEST_F(MeteringRollTest, ArrowsActOnlyOnTheThreeSpeedsWithinTheirRange)
{
    struct Case {
        const char* what;
        std::uint8_t selector;
        int ups, downs;
        link::KnobBlock after;
    };
    const Case cases[] = {
        { "low up", 0, 3, 0, { 0, 80, 50, 23 } },
        { "normal down", 1, 0, 2, { 1, 80, 48, 20 } },
        { "high stops at 100", 2, 30, 0, { 2, 100, 50, 20 } },
        { "a selector past the speeds changes nothing", 3, 5, 1, { 3, 80, 50, 20 } },
        { "a selector of 63 either", 63, 1, 1, { 63, 80, 50, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported(0x02, { 80, 50, 20 }, 42, { c.selector, 80, 50, 20 });
        MeteringRollSetup model(m_link);
        for (int i = 0; i < c.ups; ++i)
            model.increase();
        for (int i = 0; i < c.downs; ++i)
            model.decrease();
        EXPECT_EQ(model.working(), c.after);
    }
    // A working speed the board sent past 100 steps down from 100.
    reported(0x02, { 80, 50, 20 }, 42, { 2, 250, 50, 20 });
    // The block with high at 250 is set both before and after the model is built. A decrease then
    // gives 99, so it steps from 100, not from 250.
    m_link.set_knob_block_request({ 2, 250, 50, 20 });
    MeteringRollSetup model(m_link);
    m_link.set_knob_block_request({ 2, 250, 50, 20 });
    model.decrease();
    EXPECT_EQ(model.working().high, 99);
}

// SELECT moves the selector among the speeds the panel shows and raises knob_state each time. The
// frame's first item is id 159, carrying the last selector.
TEST_F(MeteringRollTest, SelectOnTheTouchScreen)
{
    struct Case {
        const char* what;
        std::uint8_t scheme;
        std::uint8_t switches; // byte 179
        std::uint8_t selector;
        std::vector<std::uint8_t> after; // after each SELECT
    };
    const Case cases[] = {
        { "3 speed: low, normal, high in turn", 0x02, 0, 0, { 1, 2, 0, 1 } },
        { "3 speed: opened past the speeds, on from normal", 0x02, 0, 9, { 2, 0 } },
        // Opening has stepped it once already: high to low.
        { "2 speed: high and low by the knob rule", 0x81, 0, 2, { 2, 0, 2 } },
        // The two-speed panel shows no normal speed: SELECT moves between
        // what it shows, whatever the knob rule says.
        { "2 speed, UNLOAD 1 SPEED: high and low only", 0x81, 0x02, 1, { 0, 2, 0 } },
        { "3 speed with tracking: normal only", 0x22, 0, 0, { 1, 1 } },
        { "ON / OFF: high", 0xC1, 0, 2, { 2, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported(c.scheme, { 80, 50, 20 }, 42, { c.selector, 80, 50, 20 });
        set_live(off::switch_inputs, { c.switches });
        // Touch screen mode is on before the model is built, because opening on the touch screen
        // already moves the selector.
        m_link.set_speed_by_touch_screen(true);
        MeteringRollSetup model(m_link);
        for (std::uint8_t expected : c.after) {
            model.select();
            EXPECT_EQ(model.working().selector, expected);
            EXPECT_TRUE(m_link.pending(link::row::knob_state));
        }
        EXPECT_EQ(frame_items().front(), (Item { 159, { c.after.back() } }));
        ControlStates s = refreshed(model);
        // On the touch screen the arrows and SELECT stay enabled.
        EXPECT_TRUE(s.enabled(M::kIncreaseId));
        EXPECT_TRUE(s.enabled(M::kSelectId));
    }
}

// On the touch screen the arrows change only a speed the panel shows and
// leaves free, however the selector got elsewhere: the switches moving
// while the screen is open, tracking switched on, or the working block
// changed behind the screen. ACCEPT then writes no hidden speed.
TEST_F(MeteringRollTest, ArrowsChangeNoSpeedThePanelHidesOrLocks)
{
    struct Case {
        const char* what;
        std::uint8_t scheme;
        std::function<void(MeteringRollSetup&)> meanwhile;
        std::uint8_t selector_after; // after the refresh that follows
        Items accepted;              // after a DECREASE before that refresh, two after it, and ACCEPT
    };
    // In the two speed case, opening steps high to low, so the early DECREASE takes low from 20 to
    // 19. The refresh then moves the selector to high, and two more DECREASEs take high from 80 to
    // 78. With tracking, the early DECREASE on the locked low speed changes nothing. The refresh
    // puts the selector back on normal, and 50 down to 48 gives 55 and 40.
    const Case cases[] = {
        { "2 speed, UNLOAD 1 SPEED turned on while open", 0x81,
            [&](MeteringRollSetup&) {
                // The switch change arrives by decoding a changed copy of the live image.
                link::ImageBytes image = m_link.live_image().bytes();
                image[off::switch_inputs] = 0x02;
                m_link.decode(image);
            },
            2, { { 156, { 78 } }, { 158, { 19 } } } },
        { "3 speed with tracking, the block set to low behind the screen", 0x22,
            [&](MeteringRollSetup& m) {
                link::KnobBlock b = m.working();
                b.selector = 0;
                m_link.set_knob_block_request(b);
            },
            1, { { 156, { 55 } }, { 157, { 48 } }, { 158, { 40 } }, { 224, { 0x02 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported(c.scheme, { 80, 50, 20 }, 42, { 2, 80, 50, 20 });
        m_link.set_speed_by_touch_screen(true);
        MeteringRollSetup model(m_link);
        refreshed(model);
        c.meanwhile(model);
        // The arrows may come before any refresh has looked.
        model.decrease();
        // This refresh is what moves the selector off the speed that was hidden or locked.
        refreshed(model);
        EXPECT_EQ(model.working().selector, c.selector_after);
        model.decrease();
        model.decrease();
        model.accept();
        std::vector<Item> speeds_and_options;
        // Item 159 is left out, so only speeds and options are compared.
        for (const Item& i : frame_items())
            if (i.id != 159)
                speeds_and_options.push_back(i);
        EXPECT_EQ(speeds_and_options, c.accepted);
    }
}

TEST_F(MeteringRollTest, OpeningOnTheTouchScreenLandsTheSelectorOnAShownSpeed)
{
    struct Case {
        std::uint8_t scheme;
        std::uint8_t selector;
        std::uint8_t after;
    };
    const Case cases[] = {
        { 0x81, 0, 2 },  // the knob rule: low to high
        { 0x81, 2, 0 },  // high to low
        { 0xC1, 0, 2 },  // ON / OFF runs on high
        { 0x84, 0, 1 },  // 5 speed: the normal speed
        { 0x83, 2, 1 },  // automatic speed: the normal speed
        { 0x02, 7, 1 },  // 3 speed: past the speeds to normal
        { 0x02, 0, 0 },
        { 0x22, 2, 1 },  // 3 speed with tracking: high follows normal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int { c.scheme });
        reported(c.scheme, { 80, 50, 20 }, 42, { c.selector, 80, 50, 20 });
        m_link.set_speed_by_touch_screen(true);
        // Opening alone moves the selector; no SELECT is pressed.
        MeteringRollSetup model(m_link);
        EXPECT_EQ(model.working().selector, c.after);
    }
    // With the knob, the board's selector stays.
    reported(0x84, { 80, 50, 20 }, 42, { 0, 80, 50, 20 });
    // Without touch screen mode the selector stays at 0, and the arrows and SELECT are disabled.
    MeteringRollSetup knob(m_link);
    EXPECT_EQ(knob.working().selector, 0);
    ControlStates s = refreshed(knob);
    EXPECT_FALSE(s.enabled(M::kIncreaseId));
    EXPECT_FALSE(s.enabled(M::kSelectId));
}

// Mode changes go out at once as item 187, the scheme byte.
TEST_F(MeteringRollTest, TheModeButton)
{
    // 2 speed: ON / OFF and two speed in turn, sent at once.
    reported(0x81);
    MeteringRollSetup two(m_link);
    ControlStates s = refreshed(two);
    EXPECT_EQ(s.text(M::kModeId), "SELECT\nON / OFF\nOPERATION");
    EXPECT_TRUE(s.checked(M::kSecondIndicator));
    // No question is returned here. The two speed scheme 0x81 flips to 0xC1, with the first
    // indicator checked and the high-speed-only panel.
    EXPECT_FALSE(two.mode_button());
    s = refreshed(two);
    EXPECT_EQ(s.text(M::kModeId), "SELECT TWO SPEED OPERATION");
    EXPECT_TRUE(s.checked(M::kFirstIndicator));
    EXPECT_EQ(two.gauges().panel, GaugePanel::HighSpeedOnly);
    EXPECT_EQ(frame_items(), (Items { { 187, { 0xC1 } } }));

    // 3 speed, tracking off: asked; only Yes switches it on, the scheme goes either way.
    for (PromptAnswer answer : { PromptAnswer::Yes, PromptAnswer::No }) {
        reported(0x82);
        MeteringRollSetup three(m_link);
        // Only the three speed scheme without tracking asks. Yes sends 0x82 with 0x20 added, and
        // No sends 0x82 unchanged.
        const std::optional<Question> q = three.mode_button();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->caption, " SWITCH TO +/- 15% TRACKING OF CENTER");
        three.tracking_answered(answer);
        const std::uint8_t sent = answer == PromptAnswer::Yes ? 0xA2 : 0x82;
        EXPECT_EQ(frame_items(), (Items { { 187, { sent } } }));
    }

    // 3 speed, tracking on: off at once, and the working block goes to the board.
    reported(0x22, { 80, 50, 20 }, 42, { 1, 57, 50, 42 });
    MeteringRollSetup tracking(m_link);
    EXPECT_FALSE(tracking.mode_button());
    // Turning tracking off sends 0x02, then the knob block rebuilt from the setpoints 80, 50 and
    // 20, replacing the tracked 57 and 42.
    EXPECT_EQ(frame_items(), (Items { { 187, { 0x02 } }, { 159, { 1, 80, 50, 20 } } }));
    EXPECT_FALSE(refreshed(tracking).checked(M::kFirstIndicator));

    // No mode in the variable and 5 speed schemes.
    for (std::uint8_t scheme : { std::uint8_t { 0x83 }, std::uint8_t { 0x84 } }) {
        reported(scheme);
        MeteringRollSetup other(m_link);
        EXPECT_FALSE(other.mode_button());
        // The mode control is hidden, and no scheme item leads the frame.
        EXPECT_EQ(refreshed(other).find(M::kModeId)->shown, false);
        EXPECT_TRUE(frame_items().empty() || frame_items().front().id != 187);
    }
}

TEST_F(MeteringRollTest, AcceptAndCancel)
{
    // Knob mode: ACCEPT makes the working speeds that differ the setpoints.
    reported(0x81, { 80, 50, 20 }, 42, { 2, 85, 50, 20 });
    MeteringRollSetup knob(m_link);
    // The working block differs from the setpoints only in high (85) and low (15), so ACCEPT sends
    // just those two.
    m_link.set_knob_block_request({ 2, 85, 50, 15 });
    knob.accept();
    EXPECT_EQ(frame_items(), (Items { { 156, { 85 } }, { 158, { 15 } } }));

    // Touch screen: the block goes out from the live speeds, the live selector follows.
    reported(0x02, { 80, 50, 20 }, 42, { 1, 80, 50, 20 });
    m_link.set_speed_by_touch_screen(true);
    MeteringRollSetup touch(m_link);
    set_live(off::meter_roll_speed_select, { 1 });
    // SELECT moves the selector from normal to high, so INCREASE takes high from 80 to 81.
    touch.select();
    touch.increase();
    touch.accept();
    // The selector row SELECT raised, the new high setpoint, the block of
    // the live speed select and setpoints, the 3 speed option.
    EXPECT_EQ(frame_items(), (Items { { 159, { 2 } }, { 156, { 81 } }, { 159, { 1, 80, 50, 20 } }, { 224, { 0x02 } } }));
    // After ACCEPT the live knob byte holds selector 2.
    EXPECT_EQ(m_link.live_image().u8(off::meter_roll_knob), 2);

    // CANCEL sends the setpoints back as the working speeds.
    reported(0x81, { 80, 50, 20 }, 42, { 2, 90, 50, 20 });
    MeteringRollSetup cancelled(m_link);
    // CANCEL sends item 160 with the setpoints, dropping the working 90.
    cancelled.cancel();
    EXPECT_EQ(frame_items(), (Items { { 160, { 80, 50, 20 } } }));
}

TEST_F(MeteringRollTest, EmptyPanelHidesTheControls)
{
    reported(0x01);
    MeteringRollSetup model(m_link);
    const ControlStates s = refreshed(model);
    // With an empty panel, each listed control is hidden: the arrows, SELECT, the speed group, the
    // mode button and the first indicator.
    for (int id : { M::kIncreaseId, M::kDecreaseId, M::kSelectId, M::kSpeedAdjustGroup, M::kModeId, M::kFirstIndicator })
        EXPECT_EQ(s.find(id)->shown, false) << id;
    EXPECT_EQ(model.gauges().panel, GaugePanel::Empty);
}

// The question is asked only for schemes 0x83 and 0x03, with a nonzero countdown and a switch byte
// of 0x04. A countdown of 0, switches of 0x02 or scheme 0x84 each stop it.
TEST(MeteringScreenQuestion, AskedOnlyDuringTheLearningPeriodInAutomaticUnload)
{
    struct Case {
        std::uint8_t scheme, countdown, switches;
        bool asks;
    };
    const Case cases[] = {
        { 0x83, 5, 0x04, true }, { 0x03, 5, 0x04, true }, { 0x83, 0, 0x04, false }, { 0x83, 5, 0x02, false }, { 0x84, 5, 0x04, false },
    };
    for (const Case& c : cases) {
        link::ImageBytes bytes {};
        bytes[off::mc_scheme] = c.scheme;
        bytes[off::mc_auto_countdown] = c.countdown;
        bytes[off::switch_inputs] = c.switches;
        EXPECT_EQ(metering_screen_asks_first(link::StatusImage(bytes)), c.asks) << int { c.scheme } << " " << int { c.countdown };
    }
}

}
}
