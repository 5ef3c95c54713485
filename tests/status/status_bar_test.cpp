/*
 * Checks which single status-bar message wins for a given controller image, and how it is painted.
 * Each helper below sets the bytes or bits one message needs on an ImageBuilder, and each helper
 * returns the builder so that conditions can be nested into one image. Each row of kCases builds
 * an image, then checks status_bar_message for text, colour, blink and font. It then checks
 * paint_status_bar in both blink phases. A separate test pins the button bar to a single grey
 * fill.
 */
#include "status/status_bar.h"

#include "fixtures.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace halcyr::status {
namespace {

using gfx::RecordingCanvas;
using testing::ImageBuilder;
namespace colors = gfx::colors;

// Offsets the status bar reads.
constexpr std::size_t kDryingMode = 8;
// Both fill-timer offsets are written with min_sec, which is why they sit two bytes apart.
constexpr std::size_t kOutOfGrainTimeLeft = 24;
constexpr std::size_t kOutOfGrainTimer = 26;
constexpr std::size_t kLoadFlags = 28;
constexpr std::size_t kUnloadCleanoutTime = 39;
constexpr std::size_t kUnloadFlags = 43;
constexpr std::size_t kMcAutoCountdown = 52;
// The three grain temperatures and the setpoints are written with le16, two bytes each, so
// neighbouring fields sit two apart.
constexpr std::size_t kGrainTemp3 = 89;
constexpr std::size_t kGrainTemp2 = 91;
constexpr std::size_t kGrainTemp1 = 93;
constexpr std::size_t kFanHeater1Flags = 118;
constexpr std::size_t kPlenum1BurnerSequence = 148;
constexpr std::size_t kGrainTempSetpoint = 149;
constexpr std::size_t kGrainTempHighSetpoint = 151;
constexpr std::size_t kGrainTempLowSetpoint = 153;
constexpr std::size_t kRunFlags = 171;
constexpr std::size_t kUnloadFlagsB = 172;
constexpr std::size_t kSwitchInputs = 179;
constexpr std::size_t kGrainTempSelect = 184;
constexpr std::size_t kMcScheme = 187;
constexpr std::size_t kDryerFlags = 188;
constexpr std::size_t kMcOptions = 224;
constexpr std::size_t kOptionFlags = 257;
constexpr std::size_t kStopState = 271;
constexpr std::size_t kCenterAdjustTime = 290;

// The conditions of each message, to be combined.
ImageBuilder& air_switch_disabled(ImageBuilder& b) { return b.bits(kFanHeater1Flags, 0x20); }
// The countdown message needs all four writes at once: the minutes, switch input 0x04, run_flags
// 0x08 and scheme 3. The cases below clear each one in turn to show the message then falls
// through.
ImageBuilder& countdown(ImageBuilder& b, int minutes)
{
    return b.byte(kMcAutoCountdown, static_cast<std::uint8_t>(minutes)).bits(kSwitchInputs, 0x04).bits(kRunFlags, 0x08).byte(kMcScheme, 3);
}
ImageBuilder& started(ImageBuilder& b) { return b.bits(kDryerFlags, 0x40); }
// Sets the setpoint and sensor 1 only; the message shows setpoint minus grain, so 120 and 100 read
// as "- 20".
ImageBuilder& temperature_hold(ImageBuilder& b, int setpoint, int grain)
{
    return started(b).bits(kMcOptions, 0x08).le16(kGrainTempSetpoint, setpoint).le16(kGrainTemp1, grain);
}
ImageBuilder& loading(ImageBuilder& b) { return b.clear_bits(kRunFlags, 0x80); }
// Minutes and seconds of time left and of the whole timer. The colour comes from how much of the
// timer is left, and elapsed is timer minus left.
ImageBuilder& fill_timer(ImageBuilder& b, int left_min, int left_sec, int timer_min, int timer_sec)
{
    return loading(b).min_sec(kOutOfGrainTimeLeft, left_min, left_sec).min_sec(kOutOfGrainTimer, timer_min, timer_sec);
}
// The default scheme 4 is one that shows the adjustment; elapsed seconds go to kCenterAdjustTime.
ImageBuilder& center_adjust(ImageBuilder& b, int elapsed, int scheme = 4)
{
    return started(b).bits(kMcOptions, 0x80).byte(kMcScheme, static_cast<std::uint8_t>(scheme)).le16(kCenterAdjustTime, elapsed);
}
ImageBuilder& unloading(ImageBuilder& b) { return b.bits(kUnloadFlagsB, 0x01); }
ImageBuilder& cooling(ImageBuilder& b) { return b.byte(kStopState, 0x01); }

// What one row expects; font_height defaults to 34, the size of every message except the
// countdown's 30.
struct Expected {
    std::string text;
    gfx::Color color;
    // When true, the text is painted only in the on phase of the blink.
    bool blinks = false;
    int font_height = 34;
};

struct Case {
    const char* what;
    std::function<void(ImageBuilder&)> build;
    Expected expected;
    // Selects SI units for both status_bar_message and paint_status_bar.
    bool metric = false;
};

// One row per rule and per boundary that matters; rows that combine two
// conditions check that the earlier rule wins.
const Case kCases[] = {
    { "air switch over everything else",
        [](auto& b) { air_switch_disabled(countdown(started(unloading(b)), 3)); },
        { "** AIRSWITCH DISABLED **", colors::red, true } },

    { "countdown of 6 is steady light green", [](auto& b) { countdown(b, 6); },
        { "M/C AUTO MODE: 6 Minutes", colors::light_green, false, 30 } },
    { "countdown of 5 blinks dark red", [](auto& b) { countdown(b, 5); },
        { "M/C AUTO MODE: 5 Minutes", colors::dark_red, true, 30 } },
    { "countdown of 0 leaves the next rule", [](auto& b) { started(countdown(b, 0)); }, { "DRYER STARTED", colors::green } },
    { "countdown needs the switch", [](auto& b) { countdown(b, 9).clear_bits(kSwitchInputs, 0x04); }, { "DRYER STOPPED", colors::red } },
    { "countdown needs run_flags bit 3", [](auto& b) { countdown(b, 9).clear_bits(kRunFlags, 0x08); }, { "DRYER STOPPED", colors::red } },
    { "countdown needs scheme 3", [](auto& b) { countdown(b, 9).byte(kMcScheme, 0x04); }, { "DRYER STOPPED", colors::red } },
    { "countdown reads only scheme bits 0-2", [](auto& b) { countdown(b, 9).bits(kMcScheme, 0xC0); },
        { "M/C AUTO MODE: 9 Minutes", colors::light_green, false, 30 } },
    { "countdown over temperature hold", [](auto& b) { countdown(temperature_hold(b, 120, 100), 9); },
        { "M/C AUTO MODE: 9 Minutes", colors::light_green, false, 30 } },

    { "temperature hold, sensor 1", [](auto& b) { temperature_hold(b, 120, 100); }, { "TEMP HOLD... [- 20 \u00B0F]", colors::green } },
    { "temperature hold above the setpoint keeps its minus sign", [](auto& b) { temperature_hold(b, 120, 123); },
        { "TEMP HOLD... [- -3 \u00B0F]", colors::green } },
    { "temperature hold in SI converts the difference only", [](auto& b) { temperature_hold(b, 120, 100); },
        { "TEMP HOLD... [- 11 \u00B0C]", colors::green }, true },
    { "temperature hold needs the dryer started", [](auto& b) { temperature_hold(b, 120, 100).clear_bits(kDryerFlags, 0x40); },
        { "DRYER STOPPED", colors::red } },
    { "dual plenum, second stage: the high grain setpoint",
        [](auto& b) {
            // Burner sequence bit 0x10 selects the second stage, so the high setpoint applies: 140
            // - 100 = 40.
            temperature_hold(b, 120, 100).bits(kOptionFlags, 0x02).bits(kPlenum1BurnerSequence, 0x10)
                .le16(kGrainTempHighSetpoint, 140).le16(kGrainTempLowSetpoint, 110);
        },
        { "TEMP HOLD... [- 40 \u00B0F]", colors::green } },
    { "dual plenum, first stage: the low grain setpoint",
        [](auto& b) {
            // Without the burner bit the first stage uses the low setpoint: 110 - 100 = 10.
            temperature_hold(b, 120, 100).bits(kOptionFlags, 0x02).le16(kGrainTempHighSetpoint, 140).le16(kGrainTempLowSetpoint, 110);
        },
        { "TEMP HOLD... [- 10 \u00B0F]", colors::green } },
    { "sensor 2 against the plain setpoint even with dual plenum",
        [](auto& b) {
            // With select 1, sensor 2 is read against the plain setpoint even with dual plenum
            // set: 120 - 95 = 25, not 110 - 95.
            temperature_hold(b, 120, 0).byte(kGrainTempSelect, 1).le16(kGrainTemp2, 95).bits(kOptionFlags, 0x02)
                .le16(kGrainTempLowSetpoint, 110);
        },
        { "TEMP HOLD... [- 25 \u00B0F]", colors::green } },
    { "sensor 3", [](auto& b) { temperature_hold(b, 120, 0).byte(kGrainTempSelect, 2).le16(kGrainTemp3, 90); },
        { "TEMP HOLD... [- 30 \u00B0F]", colors::green } },
    { "a sensor choice out of range reads sensor 1",
        [](auto& b) { temperature_hold(b, 120, 100).byte(kGrainTempSelect, 7).le16(kGrainTemp3, 90); },
        { "TEMP HOLD... [- 20 \u00B0F]", colors::green } },
    { "temperature hold over loading", [](auto& b) { loading(temperature_hold(b, 120, 100)); },
        { "TEMP HOLD... [- 20 \u00B0F]", colors::green } },

    { "loading when run_flags bit 7 is clear", [](auto& b) { fill_timer(b, 8, 0, 8, 0); }, { "LOADING...", colors::green } },
    { "loading when run_flags bit 5 is clear", [](auto& b) { fill_timer(b, 8, 0, 8, 0).byte(kRunFlags, 0x80); },
        { "LOADING...", colors::green } },
    { "a quarter left is red, with the elapsed time", [](auto& b) { fill_timer(b, 2, 0, 8, 0).bits(kLoadFlags, 0x01); },
        { "LOADING...  6:00", colors::red } },
    { "just over a quarter is yellow", [](auto& b) { fill_timer(b, 2, 1, 8, 0); }, { "LOADING...", colors::yellow } },
    { "half left is yellow", [](auto& b) { fill_timer(b, 4, 0, 8, 0); }, { "LOADING...", colors::yellow } },
    { "4:01 of 8:00 is green", [](auto& b) { fill_timer(b, 4, 1, 8, 0).bits(kLoadFlags, 0x01); },
        { "LOADING...  3:59", colors::green } },
    { "a fill timer of 0:00 is red", [](auto& b) { fill_timer(b, 1, 0, 0, 0); }, { "LOADING...", colors::red } },
    { "more left than the timer prints a negative elapsed time",
        [](auto& b) { fill_timer(b, 9, 30, 8, 0).bits(kLoadFlags, 0x01); }, { "LOADING...  -1:-30", colors::green } },
    { "loading over centre adjustment", [](auto& b) { fill_timer(center_adjust(b, 3500), 8, 0, 8, 0); },
        { "LOADING...", colors::green } },

    { "centre adjustment at 3421 s", [](auto& b) { center_adjust(b, 3421); }, { "CENTER ADJ... [02:59]", colors::red, true } },
    { "no centre adjustment at 3420 s", [](auto& b) { center_adjust(b, 3420); }, { "DRYER STARTED", colors::green } },
    { "centre adjustment with scheme 5", [](auto& b) { center_adjust(b, 3599, 5); }, { "CENTER ADJ... [00:01]", colors::red, true } },
    { "no centre adjustment with scheme 3", [](auto& b) { center_adjust(b, 3500, 3); }, { "DRYER STARTED", colors::green } },
    { "no centre adjustment without auto centering", [](auto& b) { center_adjust(b, 3500).clear_bits(kMcOptions, 0x80); },
        { "DRYER STARTED", colors::green } },
    { "past the cycle the adjustment is shown as due", [](auto& b) { center_adjust(b, 3700); },
        { "CENTER ADJ... [00:00]", colors::red, true } },
    { "centre adjustment over unloading", [](auto& b) { unloading(center_adjust(b, 3500)); },
        { "CENTER ADJ... [01:40]", colors::red, true } },

    { "unloading", [](auto& b) { unloading(b); }, { "UNLOADING...", colors::blue } },
    { "unloading from run_flags bit 6", [](auto& b) { b.bits(kRunFlags, 0x40); }, { "UNLOADING...", colors::blue } },
    { "unloading with the clean-out delay",
        [](auto& b) { unloading(b).bits(kUnloadFlags, 0x01).min_sec(kUnloadCleanoutTime, 12, 5); },
        { "UNLOADING...  12:05", colors::blue } },
    { "unloading over dryer started", [](auto& b) { unloading(started(b)); }, { "UNLOADING...", colors::blue } },

    { "dryer started", [](auto& b) { started(b); }, { "DRYER STARTED", colors::green } },
    { "unload hold in staged batch", [](auto& b) { started(b).bits(kOptionFlags, 0x01).byte(kDryingMode, 1); },
        { "UNLOAD HOLD", colors::red } },
    { "unload hold ignored in continuous flow", [](auto& b) { started(b).bits(kOptionFlags, 0x01).byte(kDryingMode, 0); },
        { "DRYER STARTED", colors::green } },
    { "dryer started over cooling down", [](auto& b) { cooling(started(b)); }, { "DRYER STARTED", colors::green } },

    { "cooling down", [](auto& b) { cooling(b); }, { "DRYER COOLING DOWN", colors::blue } },
    { "cooling down reads bits 0-1 only", [](auto& b) { b.byte(kStopState, 0xFD); }, { "DRYER COOLING DOWN", colors::blue } },
    { "stop state 3 is not cooling", [](auto& b) { b.byte(kStopState, 0x03); }, { "DRYER STOPPED", colors::red } },
    { "nothing else: stopped", [](auto&) {}, { "DRYER STOPPED", colors::red } },
};

// Runs every row of kCases as one parameterised test.
class StatusBarRules : public ::testing::TestWithParam<Case> { };

TEST_P(StatusBarRules, ShowsTheFirstMessageThatApplies)
{
    const Case& c = GetParam();
    ImageBuilder b;
    c.build(b);

    // The second argument is the units flag; SI changes only the temperature-hold text, where a 20
    // °F difference becomes 11 °C with no 32-degree offset.
    const StatusMessage m = status_bar_message(b, c.metric);
    EXPECT_EQ(m.text, c.expected.text);
    EXPECT_EQ(m.color, c.expected.color);
    EXPECT_EQ(m.blinks, c.expected.blinks);
    // Weight 900 is fixed; only the height varies by message.
    EXPECT_EQ(m.font, (gfx::Font { c.expected.font_height, 900 }));

    // Painted: black first, then the message centred in its rectangle,
    // drawn in the off phase of the blink only when it does not blink.
    for (bool blink_on : { true, false }) {
        // A fresh canvas for each phase, so the second pass sees only its own calls.
        RecordingCanvas canvas;
        paint_status_bar(canvas, b, { c.metric, blink_on });
        // The background is a 400 by 40 black fill, and it must be the first call so the text is
        // drawn over it.
        EXPECT_EQ(testing::first_fill(canvas), (RecordingCanvas::FillRect { { 0, 0, 400, 40 }, colors::black }));
        const auto texts = canvas.texts();
        // A blinking message draws nothing in the off phase, but the black fill is still checked
        // above.
        if (!blink_on && c.expected.blinks) {
            EXPECT_TRUE(texts.empty()) << "blink off";
            continue;
        }
        // ASSERT stops this row before texts[0] is read when the count is wrong.
        ASSERT_EQ(texts.size(), 1u) << "blink " << blink_on;
        EXPECT_EQ(texts[0].text, c.expected.text);
        // The text rectangle is 5 in from each side (390 wide) and 45 tall, taller than the
        // 40-high fill.
        EXPECT_EQ(texts[0].rect, (gfx::Rect { 5, 0, 390, 45 }));
        EXPECT_EQ(texts[0].style,
            (gfx::TextStyle { { c.expected.font_height, 900 }, c.expected.color, gfx::HAlign::Center, gfx::VAlign::Top }));
    }
}

// The last argument names each instance from its description.
INSTANTIATE_TEST_SUITE_P(Precedence, StatusBarRules, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(ButtonBar, IsOnlyItsGreyBackground)
{
    RecordingCanvas canvas;
    paint_button_bar(canvas);
    // Exactly one call: the button bar draws no text or lines, only its background.
    EXPECT_EQ(canvas.calls().size(), 1u);
    // The fill covers 640 by 55 in light grey.
    EXPECT_EQ(testing::first_fill(canvas), (RecordingCanvas::FillRect { { 0, 0, 640, 55 }, colors::light_grey }));
}

}
}
