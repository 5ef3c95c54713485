// The hardware setup and the burner screens without widgets: what each
// SELECT chooses, what the indicators show, and what ACCEPT sends.

#include "link_fixture.h"

#include "platform/recording_canvas.h"
#include "setup/burner_setup.h"
#include "setup/drying_mode_select.h"
#include "setup/hardware_setup.h"
#include "setup/setup_menu.h"
#include "setup/unload_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::setup {
namespace {

namespace off = link::offset;
using halcyr::testing::Item;
using Items = std::vector<Item>;
using H = HardwareSetup;
using platform::PromptAnswer;

constexpr std::uint8_t kPort = 0x80;
constexpr std::uint8_t kKv = 0x20;

class HardwareSetupTest : public testing::LinkFixture {
protected:
    // A dryer as the board reports it.
    void reported(std::uint8_t fan_heaters, std::uint8_t modules, std::uint8_t type_switch = kPort)
    {
        // Each loop below calls this once per case, so the link is reset first and no live byte
        // from an earlier case carries over.
        reset_link();
        // Writes five consecutive bytes from fan_heater_index: the fan/heater index, then the
        // module index that `row_of("module_index")` reads back, two zeros and 6.
        set_live(off::fan_heater_index, { fan_heaters, modules, 0, 0, 6 });
        set_live(off::dryer_type_switch, { type_switch });
    }
    // Runs the model's `refresh` into an empty ControlStates, so the assertions see only the
    // checked, enabled, text and shown states the model itself sets.
    static ControlStates refreshed(const HardwareSetup& model)
    {
        ControlStates s;
        model.refresh(s);
        return s;
    }
    // Returns the ids that are checked, in the order they are listed. The comparisons against
    // one-element vectors therefore fail if any other listed indicator is also checked.
    static std::vector<int> checked(const ControlStates& s, std::initializer_list<int> ids)
    {
        std::vector<int> out;
        for (int id : ids)
            if (s.checked(id))
                out.push_back(id);
        return out;
    }
};

// SELECT moves the fan/heater index to the next value the module count allows and wraps around.
// With one module, from 0 it goes 1, 2, 0, 1. With the KV SERIES bit set, only 0 and 2 are
// allowed, whatever the module byte says.
TEST_F(HardwareSetupTest, FanHeaterSelectStepsThroughWhatTheModulesAllow)
{
    struct Case {
        const char* what;
        std::uint8_t modules;
        std::uint8_t type_switch;
        std::uint8_t start;
        std::vector<int> steps; // fan/heater index after each SELECT
    };
    // From an index outside the allowed set, the first SELECT lands on the lowest allowed value.
    // For example, three modules from 9 goes to 3, then 4.
    const Case cases[] = {
        { "one module: One, Two, Three", 0, kPort, 0, { 1, 2, 0, 1 } },
        { "two modules: Three and Four", 1, kPort, 2, { 3, 2, 3 } },
        { "two modules, from One", 1, kPort, 0, { 2, 3 } },
        { "three modules: Four and Six", 2, kPort, 3, { 4, 3, 4 } },
        { "three modules, from an unknown index", 2, kPort, 9, { 3, 4 } },
        { "KV series: One and Three", 0, kKv, 0, { 2, 0, 2 } },
        { "KV series, from Two", 2, kKv | 0x03, 1, { 0, 2 } },
        // The KV SERIES contact decides, whatever the others say.
        { "KV series with PORT: One and Three", 0, kKv | kPort, 0, { 2, 0, 2 } },
        { "KV series with TOWER: One and Three", 0, kKv | 0x10, 0, { 2, 0, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The link and the model are rebuilt for every case, so each case starts from its own
        // reported start index and none of the earlier SELECTs.
        reported(c.start, c.modules, c.type_switch);
        HardwareSetup model(m_link);
        for (int expected : c.steps) {
            model.select_fan_heaters();
            // `edit()` holds the requested values, and the SELECTs change only that copy, not the
            // live image set by `reported`.
            EXPECT_EQ(model.edit().u8(link::row::fan_heater_index), expected);
        }
    }
}

// SELECT on modules steps the index 0, 1, 2 and wraps to 0, then clamps the fan/heater index into
// the new range. For example, modules 2 with fan/heaters 4 (Six) becomes modules 0 with Three (2),
// and modules 0 with fan/heaters 0 becomes modules 1 with 2, the lowest of Three and Four.
TEST_F(HardwareSetupTest, ModuleSelectPullsTheFanHeatersIntoItsRange)
{
    struct Case {
        std::uint8_t modules, fan_heaters;
        int modules_after, fan_heaters_after;
        std::vector<int> enabled; // fan/heater indicators that can be chosen
    };
    const Case cases[] = {
        { 2, 4, 0, 2, { H::kOneFanHeater, H::kTwoFanHeaters, H::kThreeFanHeaters } }, // Six becomes Three
        { 2, 3, 0, 2, { H::kOneFanHeater, H::kTwoFanHeaters, H::kThreeFanHeaters } },
        { 2, 0, 0, 0, { H::kOneFanHeater, H::kTwoFanHeaters, H::kThreeFanHeaters } },
        { 0, 0, 1, 2, { H::kThreeFanHeaters, H::kFourFanHeaters } },
        { 0, 2, 1, 2, { H::kThreeFanHeaters, H::kFourFanHeaters } },
        { 1, 3, 2, 3, { H::kFourFanHeaters, H::kSixFanHeaters } },
        { 1, 2, 2, 3, { H::kFourFanHeaters, H::kSixFanHeaters } },
        { 7, 4, 0, 2, { H::kOneFanHeater, H::kTwoFanHeaters, H::kThreeFanHeaters } }, // an unknown count starts over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "modules " << int { c.modules } << ", fan/heaters " << int { c.fan_heaters });
        reported(c.fan_heaters, c.modules);
        HardwareSetup model(m_link);
        model.select_modules();
        EXPECT_EQ(model.edit().u8(link::row_of("module_index")), c.modules_after);
        EXPECT_EQ(model.edit().u8(link::row::fan_heater_index), c.fan_heaters_after);
        const ControlStates s = refreshed(model);
        // Every fan/heater option is checked, not only the allowed ones, so an indicator left
        // enabled when it should not be also fails.
        for (const Option& o : HardwareSetup::fan_heaters().options()) {
            const bool allowed = std::find(c.enabled.begin(), c.enabled.end(), o.indicator) != c.enabled.end();
            EXPECT_EQ(s.enabled(o.indicator), allowed) << o.label;
        }
    }
}

// The live values 2, 3 and 14 sit at the top of their ranges. One SELECT wraps each of them to 0,
// and a second one gives 1.
TEST_F(HardwareSetupTest, OtherSelectsStepAndWrap)
{
    reported(0, 0);
    set_live(off::load_system, { 2 });
    set_live(off::fuel_type, { 3 });
    set_live(off::dryer_length_index, { 14 });
    HardwareSetup model(m_link);
    model.select_load_system();
    model.select_fuel();
    model.select_length();
    EXPECT_EQ(model.edit().u8(link::row_of("load_system")), 0);
    EXPECT_EQ(model.edit().u8(link::row_of("fuel_type")), 0);
    EXPECT_EQ(model.edit().u8(link::row_of("dryer_length_index")), 0);
    model.select_load_system();
    model.select_fuel();
    model.select_length();
    EXPECT_EQ(model.edit().u8(link::row_of("load_system")), 1);
    EXPECT_EQ(model.edit().u8(link::row_of("fuel_type")), 1);
    EXPECT_EQ(model.edit().u8(link::row_of("dryer_length_index")), 1);
}

// Values from the board past the tables mark nothing rather than reading on.
TEST_F(HardwareSetupTest, IndicatorsShowTheRequestsAndUnknownValuesMarkNothing)
{
    const std::vector<int> fan_ids { H::kOneFanHeater, H::kTwoFanHeaters, H::kThreeFanHeaters, H::kFourFanHeaters, H::kSixFanHeaters };
    const std::vector<int> fuel_ids { 1060, 1061, 1062, 1063 };

    // Fan/heater index 1 checks Two, fuel 1 checks 1061 and length index 10 checks the eleventh
    // length indicator, whose text is 28 ft.
    reported(1, 0);
    set_live(off::fuel_type, { 1 });
    set_live(off::dryer_length_index, { 10 });
    ControlStates s = refreshed(HardwareSetup(m_link));
    EXPECT_EQ(checked(s, { H::kOneFanHeater, H::kTwoFanHeaters, H::kThreeFanHeaters, H::kFourFanHeaters, H::kSixFanHeaters }),
        std::vector<int> { H::kTwoFanHeaters });
    EXPECT_EQ(checked(s, { 1060, 1061, 1062, 1063 }), std::vector<int> { 1061 });
    EXPECT_TRUE(s.checked(H::kLengthIndicators[10]));
    EXPECT_EQ(s.text(H::kLengthIndicators[10]), "28 ft");
    EXPECT_EQ(s.text(H::kLengthIndicators[11]), "34 ft");
    // With bit 0x02 of the fifth switch input byte still clear after the reset, the seven-inch
    // rolls box is the checked one. Setting that bit below moves the check to four-inch.
    EXPECT_TRUE(s.checked(H::kSevenInchRolls));
    EXPECT_FALSE(s.checked(H::kFourInchRolls));

    // Fan/heater 5, fuel 7 and length 20 lie past their tables, so none of their indicators may be
    // checked.
    reported(5, 0);
    set_live(off::fuel_type, { 7 });
    set_live(off::dryer_length_index, { 20 });
    set_live(off::switch_inputs + 4, { 0x02 });
    s = refreshed(HardwareSetup(m_link));
    EXPECT_TRUE(checked(s, { H::kOneFanHeater, H::kTwoFanHeaters, H::kThreeFanHeaters, H::kFourFanHeaters, H::kSixFanHeaters }).empty());
    EXPECT_TRUE(checked(s, { 1060, 1061, 1062, 1063 }).empty());
    for (int id : H::kLengthIndicators)
        EXPECT_FALSE(s.checked(id)) << id;
    EXPECT_TRUE(s.checked(H::kFourInchRolls));
}

// Type byte 0x25 has the 0x20 bit, so the model takes the KV layout. The length group becomes
// model numbers, lengths 11 to 14 read NOT USED, and every id in `kv_hidden` is set to not shown.
TEST_F(HardwareSetupTest, AKvSeriesDryerIsDescribedByModel)
{
    reported(2, 0, kKv | 0x05);
    set_live(off::dryer_length_index, { 6 });
    HardwareSetup model(m_link);
    EXPECT_EQ(model.layout(), HardwareLayout::KvModel);
    const ControlStates s = refreshed(model);
    EXPECT_EQ(s.text(H::kLengthGroup), "Model Number");
    EXPECT_EQ(s.text(H::kFanHeaterGroup), "Number of Fans");
    EXPECT_TRUE(s.checked(H::kLengthIndicators[6]));
    EXPECT_EQ(s.text(H::kLengthIndicators[11]), "NOT USED");
    EXPECT_EQ(s.text(H::kLengthIndicators[14]), "NOT USED");
    for (int id : HardwareSetup::kv_hidden())
        EXPECT_EQ(s.find(id)->shown, false) << id;
    // `find` returns null when refresh set no state for an id, so the model SELECT is left as laid
    // out rather than hidden.
    EXPECT_EQ(s.find(H::kLengthSelectId), nullptr) << "SELECT of the model stays";

    // A dryer without the KV SERIES contact keeps the template.
    for (std::uint8_t type : { std::uint8_t { 0x00 }, std::uint8_t { 0x80 }, std::uint8_t { 0x1F }, std::uint8_t { 0xDF } }) {
        reported(0, 0, type);
        HardwareSetup other(m_link);
        EXPECT_EQ(other.layout(), HardwareLayout::Template) << int { type };
        EXPECT_EQ(refreshed(other).text(H::kLengthGroup), "Dryer Length");
    }
}

// Whether the dryer is KV series is one question, asked of the KV SERIES
// contact alone, and every screen that depends on it gets the same answer:
// TOWER with KV SERIES (0x30) is as KV series as 0x20.
TEST_F(HardwareSetupTest, EveryScreenAgreesWhetherTheDryerIsKvSeries)
{
    struct Case {
        std::uint8_t type_switch;
        bool kv;
    };
    // 0x2F and 0x30 carry bit 0x20 among other contacts, and 0x1F has every lower bit but not that
    // one.
    const Case cases[] = { { 0x1F, false }, { 0x20, true }, { 0x2F, true }, { 0x30, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(int { c.type_switch });
        reported(0, 0, c.type_switch);
        set_live(off::dryer_length_index, { 6 });
        set_live(off::drying_mode, { 1 });
        const link::StatusImage live = m_link.live_image();
        EXPECT_EQ(live.kv_series(), c.kv);

        HardwareSetup hardware(m_link);
        EXPECT_EQ(hardware.layout() == HardwareLayout::KvModel, c.kv) << "hardware setup";
        hardware.select_fan_heaters();
        // From index 0, a KV dryer's first SELECT skips to 2 (One, Three), while a one-module
        // template dryer goes to 1.
        EXPECT_EQ(hardware.edit().u8(link::row::fan_heater_index), c.kv ? 2 : 1) << "fan count: One to Three, or to Two";

        // The same live image is passed to the unload helpers, the drying mode screen and the
        // setup menu, so all of them answer from the one `kv_series` bit.
        EXPECT_EQ(unload_rate_bushels(100, live) == "6400", c.kv) << "unload figures";
        EXPECT_EQ(unload_basis_note(live) == "*Based upon 6400 BPH capacity.", c.kv) << "unload note";

        DryingModeSelect mode(m_link);
        ControlStates states;
        mode.refresh(states);
        EXPECT_EQ(states.enabled(DryingModeSelect::kStagedBatchId), !c.kv) << "staged batch";

        bool burner_mode_shown = false;
        for (const ButtonShown& b : setup_menu_visibility(live))
            if (b.id == setup_button::burner_mode)
                burner_mode_shown = b.shown;
        EXPECT_EQ(burner_mode_shown, !c.kv) << "burner mode";
    }
}

// Accept sends one item per changed value as an {item, bytes} pair. The baseline option flags 0x03
// and sampler options 0x85 show which bits change.
TEST_F(HardwareSetupTest, AcceptSendsWhatChangedAndEndsDualPlenumForMoreFanHeaters)
{
    struct Case {
        const char* what;
        std::uint8_t fan_heaters;
        std::function<void(HardwareSetup&)> act;
        Items sent;
    };
    // With any fan/heater index above 0, accept sends item 257 with 0x01: bit 0x02 of the flags
    // 0x03 is cleared, even when the index was already 1 and is unchanged. Switching the sampler
    // off (0x85 to 0x05) asks no question, so `select_cycled_sampler` returns an empty optional.
    const Case cases[] = {
        { "nothing changed", 0, [](HardwareSetup&) { }, {} },
        { "one fan/heater more", 0, [](HardwareSetup& m) { m.select_fan_heaters(); }, { { 3, { 1 } }, { 257, { 0x01 } } } },
        { "more fan/heaters as they were", 1, [](HardwareSetup&) { }, { { 257, { 0x01 } } } },
        { "the fuel", 0, [](HardwareSetup& m) { m.select_fuel(); }, { { 5, { 1 } } } },
        { "the sampler switched off at once", 0, [](HardwareSetup& m) { EXPECT_FALSE(m.select_cycled_sampler()); },
            { { 293, { 0x05 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported(c.fan_heaters, 0);
        set_live(off::option_flags, { 0x03 });
        set_live(off::sampler_options, { 0x85 });
        HardwareSetup model(m_link);
        c.act(model);
        model.accept();
        EXPECT_EQ(frame_items(), c.sent);
    }
}

// Turning the sampler on from 0x05 always asks first. Only Yes checks the box and makes accept
// send 0x85, bit 0x80 added. No and Cancel leave the box clear and send nothing.
TEST_F(HardwareSetupTest, EnablingTheCycledSamplerAsksFirst)
{
    for (PromptAnswer answer : { PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel }) {
        reported(0, 0);
        set_live(off::sampler_options, { 0x05 });
        HardwareSetup model(m_link);
        const std::optional<Question> q = model.select_cycled_sampler();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->text, "Selecting YES requires cycled sampler to be installed!!!");
        EXPECT_EQ(q->caption, " ENABLE CYCLED MOISTURE SAMPLER?");
        EXPECT_EQ(q->buttons, platform::PromptButtons::YesNoCancel);
        model.enable_cycled_sampler(answer);
        EXPECT_EQ(refreshed(model).checked(H::kCycledSamplerBox), answer == PromptAnswer::Yes);
        model.accept();
        const Items enabled { { 293, { 0x85 } } };
        EXPECT_EQ(frame_items(), answer == PromptAnswer::Yes ? enabled : Items {});
    }
}

// Fixture that writes a burner mode byte for each of fan/heaters 1 to 6 through `per_unit_offset`.
class BurnerSetupTest : public testing::LinkFixture {
protected:
    // Burner modes of fan/heaters 1..6 as reported (stored 6 first).
    void reported_modes(std::array<std::uint8_t, 6> modes)
    {
        reset_link();
        for (int n = 1; n <= 6; ++n)
            set_live(link::per_unit_offset(off::burner_mode, n), { modes[static_cast<std::size_t>(n - 1)] });
    }
};

// SELECT cycles the low two bits 0, 1, 3, 0 and keeps the high bits: 0xF0 becomes 0xF1 and 0x83
// becomes 0x80. A value with low bits 2 is left as it is.
TEST_F(BurnerSetupTest, SelectCyclesTheModesAndAGroupWithoutAMarkKeepsNone)
{
    reported_modes({ 0x00, 0x01, 0x03, 0x02, 0xF0, 0x83 });
    BurnerModeSetup model(m_link);
    const std::uint8_t after[] = { 0x01, 0x03, 0x00, 0x02, 0xF1, 0x80 };
    for (int n = 1; n <= 6; ++n) {
        model.select(n);
        EXPECT_EQ(model.request(n), after[n - 1]) << n;
    }
    ControlStates s;
    model.refresh(s);
    const auto& g4 = BurnerModeSetup::group(4);
    for (int id : g4.indicators)
        EXPECT_FALSE(s.checked(id)) << "value 2 marks nothing";
    // After the SELECTs, groups 1 to 3 hold 1, 3 and 0, which check indicators 1, 2 and 0. So the
    // indicator order follows the values 0, 1 and 3.
    EXPECT_TRUE(s.checked(BurnerModeSetup::group(1).indicators[1]));
    EXPECT_TRUE(s.checked(BurnerModeSetup::group(2).indicators[2]));
    EXPECT_TRUE(s.checked(BurnerModeSetup::group(3).indicators[0]));
}

TEST_F(BurnerSetupTest, AcceptSendsOnlyTheModesThatChanged)
{
    using B = BurnerModeSetup;
    struct Case {
        const char* what;
        std::function<void(BurnerModeSetup&)> act;
        Items sent; // in packing order: fan/heater 6 (101) first
    };
    // Items 101 to 106 are fan/heaters 6 down to 1. ALL AUTO sets low bits 3 and keeps the rest:
    // for example, fan/heater 5 goes from 0x41 to 0x43, and fan/heater 3, already 0x03, is not
    // sent. Three SELECTs on fan/heater 1 go 0, 1, 3, 0, back to where they started.
    const Case cases[] = {
        { "nothing touched: a group without a mark keeps its bits", [](B&) { }, {} },
        { "fan/heater 2 to AUTO", [](B& m) { m.select(2); }, { { 105, { 0x03 } } } },
        { "ALL AUTO: every group not already AUTO, other bits kept", [](B& m) { m.select_all(B::Auto); },
            { { 101, { 0x83 } }, { 102, { 0x43 } }, { 103, { 0x03 } }, { 105, { 0x03 } }, { 106, { 0x03 } } } },
        { "ALL HI/LO marks the group without a mark too", [](B& m) { m.select_all(B::HiLo); },
            { { 102, { 0x40 } }, { 103, { 0x00 } }, { 104, { 0x00 } }, { 105, { 0x00 } } } },
        { "a change undone sends nothing", [](B& m) { for (int i = 0; i < 3; ++i) m.select(1); }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 1 HI/LO, 2 ON/OFF, 3 AUTO, 4 no mark, 5 ON/OFF with bit 6, 6 HI/LO with bit 7.
        reported_modes({ 0x00, 0x01, 0x03, 0x02, 0x41, 0x80 });
        BurnerModeSetup model(m_link);
        c.act(model);
        model.accept();
        EXPECT_EQ(frame_items(), c.sent);
    }
}

// All six differentials start at 2 and plenum 1 starts selected. `set_degrees` changes only the
// selected plenum, so only plenum 4 moves to 3.
TEST_F(BurnerSetupTest, DifferentialSetsOnlyTheSelectedPlenum)
{
    reset_link();
    for (int n = 1; n <= 6; ++n)
        set_live(link::per_unit_offset(off::burner_differential, n), { 2 });
    BurnerDifferentialSetup model(m_link);
    EXPECT_EQ(model.selected(), 1);
    model.select_plenum(4);
    model.set_degrees(3);
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(model.request(n), n == 4 ? 3 : 2) << n;

    // The selected plenum is painted red at (197, 205), and the others are painted in blue, for
    // example plenum 3 at (15, 20).
    gfx::RecordingCanvas canvas;
    model.paint(canvas);
    const auto line = canvas.find_text("PLENUM 4:   3 \u00B0F ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->style.color, gfx::colors::red);
    EXPECT_EQ(line->rect.left, 197);
    EXPECT_EQ(line->rect.top, 205);
    const auto other = canvas.find_text("PLENUM 3:   2 \u00B0F ");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->style.color, gfx::colors::blue);
    EXPECT_EQ(other->rect.left, 15);
    EXPECT_EQ(other->rect.top, 20);

    // Accept sends only the one changed differential, as item 97 holding 3.
    model.accept();
    EXPECT_EQ(frame_items(), (Items { { 97, { 3 } } }));
}

}
}
