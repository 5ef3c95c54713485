// What the two selection windows show: buttons by drying mode, dual plenum,
// fan/heater count and KV series; the setpoint each button edits; the
// panels' values and texts.

#include "link/status_image.h"
#include "platform/recording_canvas.h"
#include "setup/temp_select.h"
#include "setup/timer_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halcyr::setup {
namespace {

namespace off = link::offset;
namespace b = temp_button;

struct Dryer {
    int mode = 0;
    int fan_heater_index = 0;
    bool dual = false;
    bool kv = false;
    bool metric = false;
};

// All other bytes stay zero: dual sets option bit 1, KV sets bit 5 of the dryer type switch and
// metric sets bit 7 of the user settings.
link::StatusImage image_of(const Dryer& d)
{
    link::StatusImage image;
    image.bytes()[off::drying_mode] = static_cast<std::uint8_t>(d.mode);
    image.bytes()[off::fan_heater_index] = static_cast<std::uint8_t>(d.fan_heater_index);
    image.bytes()[off::option_flags] = d.dual ? 0x02 : 0;
    image.bytes()[off::dryer_type_switch] = d.kv ? 0x20 : 0;
    image.bytes()[off::user_settings] = d.metric ? 0x80 : 0;
    return image;
}

// The ids of the shown buttons, sorted so the comparison ignores the order in which they were
// decided.
std::vector<int> shown(const std::vector<ButtonShown>& list)
{
    std::vector<int> ids;
    for (const ButtonShown& s : list)
        if (s.shown)
            ids.push_back(s.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

struct VisibilityCase {
    const char* name;
    Dryer dryer;
    std::vector<int> plenum_buttons;
};

class PlenumButtons : public ::testing::TestWithParam<VisibilityCase> { };

TEST_P(PlenumButtons, ShownByModeDualPlenumCountAndKvSeries)
{
    const VisibilityCase& k = GetParam();
    std::vector<int> expected = k.plenum_buttons;
    std::sort(expected.begin(), expected.end());
    std::vector<ButtonShown> decided = plenum_button_visibility(image_of(k.dryer));
    EXPECT_EQ(shown(decided), expected);
    // Every button is decided, shown or hidden, so none keeps a stale state.
    EXPECT_EQ(decided.size(), 10u);
}

// Fan/heater index 0, 2 and 4 show one, three and six plenum buttons; a continuous KV dryer with
// index 3 shows only plenums 1 and 4, while staged batch shows all four.
INSTANTIATE_TEST_SUITE_P(Modes, PlenumButtons,
    ::testing::Values(
        VisibilityCase { "ContinuousOne", { 0, 0 }, { b::plenum_1 } },
        VisibilityCase { "ContinuousThree", { 0, 2 }, { b::plenum_1, b::plenum_2, b::plenum_3 } },
        VisibilityCase { "ContinuousSix", { 0, 4 }, { b::plenum_1, b::plenum_2, b::plenum_3, b::plenum_4, b::plenum_5, b::plenum_6 } },
        VisibilityCase { "ContinuousKvFour", { 0, 3, false, true }, { b::plenum_1, b::plenum_4 } },
        VisibilityCase { "BatchKvFour", { 1, 3, false, true }, { b::plenum_1, b::plenum_2, b::plenum_3, b::plenum_4 } },
        VisibilityCase { "BatchDualOne", { 1, 0, true }, { b::plenum_1_high, b::plenum_1_low } },
        VisibilityCase { "BatchDualTwo", { 1, 1, true }, { b::plenum_1_high, b::plenum_1_low, b::plenum_2_high, b::plenum_2_low } },
        // Dual plenum only counts in staged batch.
        VisibilityCase { "ContinuousDualTwo", { 0, 1, true }, { b::plenum_1, b::plenum_2 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlenumButtonsOtherModes, StayAsTheyWere)
{
    // Mode 3 decides no button, so the returned list is empty and every button keeps its state.
    EXPECT_TRUE(plenum_button_visibility(image_of({ 3, 4 })).empty());
}

TEST(GrainButtons, PairOnlyInStagedBatchWithDualPlenum)
{
    EXPECT_EQ(shown(grain_button_visibility(image_of({ 1, 1, true }))), (std::vector<int> { b::grain_high, b::grain_low }));
    EXPECT_EQ(shown(grain_button_visibility(image_of({ 1, 1, false }))), (std::vector<int> { b::grain }));
    EXPECT_EQ(shown(grain_button_visibility(image_of({ 0, 1, true }))), (std::vector<int> { b::grain }));
}

TEST(SetpointForButton, FollowsFanHeaterCountAndDryingMode)
{
    struct Case {
        int button;
        Dryer dryer;
        std::optional<TempSetpoint> setpoint;
    };
    // A button beyond the fan/heater count maps to no setpoint, for example plenum 2 with index 0;
    // in mode 3 the grain button edits GrainHigh.
    const Case cases[] = {
        { b::plenum_2, { 0, 0 }, std::nullopt },
        { b::plenum_2, { 0, 1 }, TempSetpoint::Plenum2 },
        { b::plenum_5, { 0, 3 }, std::nullopt },
        { b::plenum_6, { 0, 4 }, TempSetpoint::Plenum6 },
        { b::plenum_1_high, { 1, 0, true }, TempSetpoint::Plenum1 },
        { b::plenum_1_low, { 1, 0, true }, TempSetpoint::Plenum1Low },
        { b::plenum_2_low, { 1, 0, true }, std::nullopt },
        { b::plenum_2_low, { 1, 1, true }, TempSetpoint::Plenum2Low },
        { b::grain, { 0, 0 }, TempSetpoint::Grain },
        { b::grain, { 3, 0 }, TempSetpoint::GrainHigh },
        { b::grain_low, { 1, 0, true }, TempSetpoint::GrainLow },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "button " << k.button << " mode " << k.dryer.mode << " index " << k.dryer.fan_heater_index);
        EXPECT_EQ(setpoint_for_button(k.button, image_of(k.dryer)), k.setpoint);
    }
}

TEST(SetpointRows, EverySetpointHasItsTwoByteParameter)
{
    for (TempSetpoint s : { TempSetpoint::Plenum1, TempSetpoint::Plenum2, TempSetpoint::Plenum3, TempSetpoint::Plenum4, TempSetpoint::Plenum5,
             TempSetpoint::Plenum6, TempSetpoint::Plenum1Low, TempSetpoint::Plenum2Low, TempSetpoint::Grain, TempSetpoint::GrainHigh,
             TempSetpoint::GrainLow }) {
        SCOPED_TRACE(static_cast<int>(s));
        std::size_t row = setpoint_row(s);
        ASSERT_LT(row, link::kParameterRowCount);
        EXPECT_EQ(link::parameter_rows()[row].id, setpoint_offset(s));
    }
    // Plenum n sits at plenum_setpoints + 2 * (6 - n), so Plenum6 at 59 and Plenum1 at 59 + 10 =
    // 69, matching the panel test's offsets +10 and +8.
    EXPECT_EQ(setpoint_offset(TempSetpoint::Plenum1), 69u);
    EXPECT_EQ(setpoint_offset(TempSetpoint::Plenum6), 59u);
}

// The values drawn on the plenum panel: text and its top-left corner.
std::vector<std::pair<std::string, gfx::Point>> plenum_values(const link::StatusImage& image)
{
    gfx::RecordingCanvas canvas;
    paint_plenum_setpoint_panel(canvas, image);
    std::vector<std::pair<std::string, gfx::Point>> out;
    for (const auto& t : canvas.texts())
        out.emplace_back(t.text, gfx::Point { t.rect.left, t.rect.top });
    return out;
}

// The low byte goes first.
void set_le16(link::StatusImage& image, std::size_t at, int value)
{
    image.bytes()[at] = static_cast<std::uint8_t>(value & 0xFF);
    image.bytes()[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

TEST(PlenumPanel, DrawsEachValueBesideItsButtonInTheShownUnit)
{
    // Continuous with index 1 has two plenums; plenum 2's value is drawn at top 75 and plenum 1's
    // at 140.
    link::StatusImage image = image_of({ 0, 1 });
    set_le16(image, off::plenum_setpoints + 10, 190); // plenum 1
    set_le16(image, off::plenum_setpoints + 8, 200);  // plenum 2
    using V = std::vector<std::pair<std::string, gfx::Point>>;
    EXPECT_EQ(plenum_values(image), (V { { " 200 \u00B0F ", { 180, 75 } }, { " 190 \u00B0F ", { 180, 140 } } }));

    image.bytes()[off::user_settings] = 0x80;
    // In Celsius 200 F gives (200 - 32) * 5 / 9 = 93.3, shown as 93, and 190 F gives 87.8, shown
    // as 87, so the fraction is dropped rather than rounded.
    EXPECT_EQ(plenum_values(image), (V { { "  93 \u00B0C ", { 180, 75 } }, { "  87 \u00B0C ", { 180, 140 } } }));

    // Staged batch with dual plenum: high and low setpoints in their own rows.
    link::StatusImage dual = image_of({ 1, 0, true });
    set_le16(dual, off::plenum_setpoints + 10, 190);
    set_le16(dual, off::plenum_1_low_setpoint, 150);
    // The low setpoint takes the row at 140 and the high one the row at 75.
    EXPECT_EQ(plenum_values(dual), (V { { " 150 \u00B0F ", { 180, 140 } }, { " 190 \u00B0F ", { 180, 75 } } }));

    // A KV series dryer shows no value beyond plenum 1.
    EXPECT_EQ(plenum_values(image_of({ 0, 4, false, true })).size(), 1u);
}

TEST(GrainPanel, HintLinesFollowTheUnits)
{
    gfx::RecordingCanvas english;
    paint_grain_setpoint_panel(english, image_of({}));
    EXPECT_TRUE(english.has_text("EACH 5 DEGREE CHANGE IN TEMPERATURE SETPOINT"));
    EXPECT_TRUE(english.has_text("Increase temperature setpoint to decrease moisture"));
    gfx::RecordingCanvas metric;
    paint_grain_setpoint_panel(metric, image_of({ .metric = true }));
    EXPECT_TRUE(metric.has_text("EACH 2.5 DEGREE CHANGE IN TEMPERATURE  "));
    EXPECT_TRUE(metric.has_text("IN MOISTURE"));
    EXPECT_FALSE(metric.has_text("EACH 5 DEGREE CHANGE IN TEMPERATURE SETPOINT"));
}

TEST(TimerPanels, ReportedValuesAndThePreviousLoad)
{
    link::StatusImage image;
    // Minutes in the first byte and seconds in the second, printed with three and two digits.
    image.bytes()[off::out_of_grain_timer] = 8;
    image.bytes()[off::out_of_grain_timer + 1] = 5;
    gfx::RecordingCanvas canvas;
    // The previous load is given in seconds: 7 * 60 + 3 = 423 prints as 007 minutes and 03
    // seconds.
    paint_timer_panel(canvas, TimerPanel::OutOfGrain, image, { 7 * 60 + 3 });
    EXPECT_TRUE(canvas.has_text("008 Minutes"));
    EXPECT_TRUE(canvas.has_text("05 Seconds"));
    EXPECT_TRUE(canvas.has_text("Value for previous load operation"));
    EXPECT_TRUE(canvas.has_text("was 007 Minutes and 03 Seconds."));

    // With bit 3 of the switch inputs set, the note on Auto replaces the previous load's time.
    image.bytes()[off::switch_inputs] = 0x08; // LOAD ON
    gfx::RecordingCanvas load_on;
    paint_timer_panel(load_on, TimerPanel::OutOfGrain, image, { 7 * 60 + 3 });
    EXPECT_TRUE(load_on.has_text("Previous Load Timer is only"));
    EXPECT_TRUE(load_on.has_text("functional when load is in Auto"));
    EXPECT_FALSE(load_on.has_text("was 007 Minutes and 03 Seconds."));
}

TEST(TimerPanels, FanPanelShowsBothTimers)
{
    link::StatusImage image;
    // The fan start delay's seconds are in its second byte, and the cool down minutes in the first
    // byte of its timer.
    image.bytes()[off::fan_start_delay + 1] = 3;
    image.bytes()[off::cool_down_timer] = 12;
    gfx::RecordingCanvas canvas;
    paint_timer_panel(canvas, TimerPanel::FanDelay, image, {});
    auto at = [&](const char* text) { return canvas.find_text(text)->rect.top; };
    EXPECT_EQ(at("03 Seconds"), 33);
    EXPECT_EQ(at("012 Minutes"), 95);
}

}
}
