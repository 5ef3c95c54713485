/*
 * Checks the plenums view of the status screen. This covers how paint_plenums_view chooses a
 * layout from the fan-heater index, where each plenum's label, setpoint, temperature and burner
 * state are drawn in each layout, the grid lines, and the SI conversion. Images are built byte by
 * byte with ImageBuilder and painted onto a RecordingCanvas, and texts are found by their exact
 * characters, so any change in spacing or wording fails. The burner-state tests also call
 * plenum_layout, burner_state and burner_text directly to fix the order in which sequence bits,
 * sensor flags, temperature limits and fire bits decide a plenum's state.
 */
#include "status/plenums_view.h"

#include "fixtures.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace halcyr::status {
namespace {

using gfx::HAlign;
using gfx::Rect;
using gfx::RecordingCanvas;
using gfx::VAlign;
using testing::ImageBuilder;
namespace colors = gfx::colors;

// Byte offsets into the status image, used directly with ImageBuilder's byte, bits and le16.
constexpr std::size_t kFanHeaterIndex = 3;
constexpr std::size_t kDryingMode = 8;
constexpr std::size_t kDryerTypeSwitch = 225;
constexpr std::size_t kOptionFlags = 257;
constexpr std::size_t kPlenum1LowSetpoint = 260;

// Bit masks for four bytes: the first row for a plenum's burner-sequence byte, the second for its
// burner-output byte, the third for its sensor-flags byte, and the last for the dryer-type switch
// byte.
constexpr std::uint8_t kPurging = 0x01, kIgniting = 0x02, kLowSetpoint = 0x10;
constexpr std::uint8_t kBurnerOn = 0x02, kHighFire = 0x04;
constexpr std::uint8_t kSensorOpen = 0x10, kSensorShorted = 0x20;
constexpr std::uint8_t kAux1 = 0x02, kKvSeries = 0x20;

const std::string kDeg = "\u00B0";

// Every other byte stays as ImageBuilder starts it, with only the run_flags byte set.
ImageBuilder with_plenums(int index)
{
    ImageBuilder b;
    b.byte(kFanHeaterIndex, static_cast<std::uint8_t>(index));
    return b;
}

// Passing true for metric draws Celsius instead of Fahrenheit.
RecordingCanvas paint(const link::StatusImage& image, bool metric = false)
{
    RecordingCanvas canvas;
    paint_plenums_view(canvas, image, { metric });
    return canvas;
}

// The text drawn with exactly these characters, or a failure naming it.
RecordingCanvas::Text text_of(const RecordingCanvas& canvas, const std::string& text)
{
    // Returning an empty Text after recording the failure lets later checks on it fail as well,
    // without crashing the test.
    auto t = canvas.find_text(text);
    if (!t) {
        ADD_FAILURE() << "no text \"" << text << "\"";
        return {};
    }
    return *t;
}

// Texts drawn inside a rectangle (by their own rectangle's top-left corner).
std::vector<RecordingCanvas::Text> texts_in(const RecordingCanvas& canvas, Rect area)
{
    std::vector<RecordingCanvas::Text> out;
    for (const auto& t : canvas.texts())
        if (t.rect.left >= area.left && t.rect.left < area.right && t.rect.top >= area.top && t.rect.top < area.bottom)
            out.push_back(t);
    return out;
}

TEST(PlenumLayoutChoice, FollowsTheFanHeaterCountUnlessKvSeries)
{
    struct Case {
        std::uint8_t index;
        bool kv;
        PlenumLayout layout;
    };
    // Indexes 0 to 4 give one, two, three, four and six plenums, while 5 and 255 give none. The KV
    // series bit forces one plenum whatever the index.
    const Case cases[] = {
        { 0, false, PlenumLayout::One }, { 1, false, PlenumLayout::Two }, { 2, false, PlenumLayout::Three },
        { 3, false, PlenumLayout::Four }, { 4, false, PlenumLayout::Six }, { 5, false, PlenumLayout::None },
        { 255, false, PlenumLayout::None }, { 4, true, PlenumLayout::One }, { 9, true, PlenumLayout::One },
    };
    for (const Case& c : cases) {
        ImageBuilder b = with_plenums(c.index);
        if (c.kv)
            b.bits(kDryerTypeSwitch, kKvSeries);
        EXPECT_EQ(plenum_layout(b), c.layout) << int(c.index) << (c.kv ? " KV" : "");
    }
}

TEST(PlenumsView, UnknownFanHeaterCountDrawsOnlyTheBackground)
{
    RecordingCanvas canvas = paint(with_plenums(5));
    // The only call is the black background fill over the whole 400 × 175 view.
    EXPECT_EQ(canvas.calls().size(), 1u);
    EXPECT_EQ(testing::first_fill(canvas), (RecordingCanvas::FillRect { { 0, 0, 400, 175 }, colors::black }));
}

TEST(PlenumsView, OnePlenumLayout)
{
    ImageBuilder b = with_plenums(0);
    // Plenum 2's 999 values must not show anywhere in the one-plenum layout.
    b.plenum_temperature(1, 182).plenum_setpoint(1, 180).plenum_setpoint(2, 999).plenum_temperature(2, 999);
    RecordingCanvas canvas = paint(b);

    EXPECT_EQ(testing::first_fill(canvas), (RecordingCanvas::FillRect { { 0, 0, 400, 175 }, colors::black }));
    auto setpoint_label = text_of(canvas, "SETPOINT");
    EXPECT_EQ(setpoint_label.rect, (Rect { 0, 0, 150, 20 }));
    EXPECT_EQ(setpoint_label.style, (gfx::TextStyle { { 18, 900 }, colors::olive, HAlign::Center, VAlign::Top }));
    auto setpoint = text_of(canvas, "180 " + kDeg + "F ");
    EXPECT_EQ(setpoint.rect, (Rect { 0, 15, 150, 75 }));
    EXPECT_EQ(setpoint.style, (gfx::TextStyle { { 40, 900 }, colors::olive, HAlign::Center, VAlign::Top }));
    auto temperature = text_of(canvas, "182 " + kDeg + "F ");
    EXPECT_EQ(temperature.rect, (Rect { 150, 0, 400, 120 }));
    EXPECT_EQ(temperature.style, (gfx::TextStyle { { 80, 900 }, colors::red, HAlign::Center, VAlign::Center }));
    auto state = text_of(canvas, "BURNER OFF");
    EXPECT_EQ(state.rect, (Rect { 0, 100, 150, 120 }));
    // The label, setpoint, temperature and state make up the four texts.
    EXPECT_EQ(canvas.texts().size(), 4u) << "nothing of plenum 2";

    // One line runs under the setpoint box and one between the left column and the temperature.
    EXPECT_EQ(canvas.all<RecordingCanvas::Line>(),
        (std::vector<RecordingCanvas::Line> { { { 0, 70 }, { 150, 70 }, 2, colors::line_grey },
            { { 150, 0 }, { 150, 175 }, 2, colors::line_grey } }));
}

TEST(PlenumsView, OnePlenumWritesPurgingAndIgnitingOnTwoLines)
{
    struct Case {
        std::uint8_t sequence;
        std::string second_line;
        gfx::Color color;
    };
    // Purging is green and igniting is red. "Burner is" sits on a narrower first line, and the
    // state, indented by two blanks, sits on the line below it.
    for (const Case& c : { Case { kPurging, "  Purging...", colors::green }, Case { kIgniting, "  Igniting...", colors::red } }) {
        ImageBuilder b = with_plenums(0);
        b.burner_sequence(1, c.sequence);
        RecordingCanvas canvas = paint(b);
        auto first = text_of(canvas, "Burner is");
        EXPECT_EQ(first.rect, (Rect { 0, 90, 100, 110 }));
        EXPECT_EQ(first.style.color, c.color);
        auto second = text_of(canvas, c.second_line);
        EXPECT_EQ(second.rect, (Rect { 0, 110, 150, 130 }));
        EXPECT_EQ(second.style.color, c.color);
        EXPECT_EQ(second.style.font, (gfx::Font { 18, 900 }));
    }
}

TEST(PlenumsView, OnePlenumSensorTextSitsLower)
{
    ImageBuilder b = with_plenums(0);
    b.plenum_sensor_flags(1, kSensorOpen);
    auto t = text_of(paint(b), "SENSOR OPEN");
    // The sensor text sits at 110 to 130, ten pixels lower than the BURNER OFF line at 100 to 120.
    EXPECT_EQ(t.rect, (Rect { 0, 110, 150, 130 }));
    EXPECT_EQ(t.style.color, colors::orange);
}

// In a staged batch with dual plenum the large setpoint is the one in use:
// plenum 1's own in red, or its low setpoint in blue in the second stage,
// with both shown small under it. Elsewhere it is plenum 1's, in olive.
TEST(PlenumsView, OnePlenumLowSetpoint)
{
    struct Case {
        const char* what;
        std::uint8_t drying_mode;
        bool dual;
        bool second_stage;
        std::string large;
        gfx::Color color;
        bool small_pair;
    };
    const Case cases[] = {
        { "staged batch, dual plenum, first stage", 1, true, false, "190 " + kDeg + "F ", colors::red, true },
        { "staged batch, dual plenum, second stage", 1, true, true, "150 " + kDeg + "F ", colors::blue, true },
        { "continuous flow ignores dual plenum", 0, true, true, "190 " + kDeg + "F ", colors::olive, false },
        { "staged batch without dual plenum", 1, false, true, "190 " + kDeg + "F ", colors::olive, false },
    };
    for (const Case& c : cases) {
        ImageBuilder b = with_plenums(0);
        // Plenum 1's setpoint is 190 and its low setpoint 150. Drying mode 1 and option bit 0x02
        // stand for staged batch and dual plenum, as the cases' names say.
        b.plenum_setpoint(1, 190).le16(kPlenum1LowSetpoint, 150).byte(kDryingMode, c.drying_mode);
        if (c.dual)
            b.bits(kOptionFlags, 0x02);
        if (c.second_stage)
            b.burner_sequence(1, kLowSetpoint);
        RecordingCanvas canvas = paint(b);

        auto large = text_of(canvas, c.large);
        EXPECT_EQ(large.rect, (Rect { 0, 15, 150, 75 })) << c.what;
        EXPECT_EQ(large.style.color, c.color) << c.what;
        // The small pair sits between y 50 and 70, under the large setpoint and above the line at
        // 70.
        auto small = texts_in(canvas, { 0, 50, 150, 70 });
        if (!c.small_pair) {
            EXPECT_TRUE(small.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(small.size(), 2u) << c.what;
        // Plenum 1's setpoint is on the left in red and the low setpoint on the right in blue,
        // each with a leading and a trailing blank.
        EXPECT_EQ(small[0].text, " 190 " + kDeg + "F ");
        EXPECT_EQ(small[0].style, (gfx::TextStyle { { 16, 400 }, colors::red, HAlign::Left, VAlign::Top }));
        EXPECT_EQ(small[1].text, " 150 " + kDeg + "F ");
        EXPECT_EQ(small[1].style, (gfx::TextStyle { { 16, 400 }, colors::blue, HAlign::Right, VAlign::Top }));
    }
}

TEST(PlenumsView, OnePlenumInSiUnits)
{
    ImageBuilder b = with_plenums(0);
    // 212 F is 100 C. 180 F is 148 × 5 / 9 = 82.2, cut to 82. The low setpoint of 32 F is 0 C.
    b.plenum_temperature(1, 212).plenum_setpoint(1, 180).byte(kDryingMode, 1).bits(kOptionFlags, 0x02).le16(kPlenum1LowSetpoint, 32);
    RecordingCanvas canvas = paint(b, true);
    EXPECT_TRUE(canvas.has_text("100 " + kDeg + "C "));
    EXPECT_TRUE(canvas.has_text("82 " + kDeg + "C "));
    EXPECT_TRUE(canvas.has_text(" 82 " + kDeg + "C "));
    EXPECT_TRUE(canvas.has_text(" 0 " + kDeg + "C "));
}

// Each plenum's figures at its own place: distinct values per plenum catch
// a plenum read from the wrong entry of the reversed arrays.
struct PlaceCase {
    int index;
    int plenum;
    std::string label;
    Rect label_rect;
    Rect temperature_rect;
};

// Plenum k gets temperature 180 + k and setpoint 200 + k.
ImageBuilder numbered_plenums(int index)
{
    ImageBuilder b = with_plenums(index);
    for (int k = 1; k <= 6; ++k)
        b.plenum_temperature(k, 180 + k).plenum_setpoint(k, 200 + k);
    return b;
}

TEST(PlenumsView, MultiPlenumPlaces)
{
    // Two plenums stack plenum 2 above plenum 1, and three sit left to right starting with plenum
    // 1. Four and six put the even plenums in the top row and the odd ones below, in columns from
    // left to right.
    const PlaceCase cases[] = {
        { 1, 2, "PLENUM 2 (UPPER)", { 0, 0, 150, 20 }, { 150, 0, 400, 70 } },
        { 1, 1, "PLENUM 1 (LOWER)", { 0, 75, 150, 95 }, { 150, 70, 400, 145 } },
        { 2, 1, "PLENUM 1 (LOWER)", { 0, 0, 133, 20 }, { 0, 70, 133, 140 } },
        { 2, 2, "PLENUM 2 (MIDDLE)", { 133, 0, 266, 20 }, { 133, 70, 266, 140 } },
        { 2, 3, "PLENUM 3 (UPPER)", { 266, 0, 400, 20 }, { 266, 70, 400, 140 } },
        { 3, 2, "PLENUM 2", { 5, 0, 100, 20 }, { 0, 10, 195, 70 } },
        { 3, 1, "PLENUM 1", { 5, 73, 100, 90 }, { 0, 83, 195, 143 } },
        { 3, 4, "PLENUM 4", { 205, 0, 300, 20 }, { 200, 10, 385, 70 } },
        { 3, 3, "PLENUM 3", { 205, 73, 300, 90 }, { 200, 83, 385, 143 } },
        { 4, 2, "PLENUM 2", { 3, 0, 55, 20 }, { 40, 35, 125, 70 } },
        { 4, 1, "PLENUM 1", { 3, 73, 55, 90 }, { 40, 110, 125, 145 } },
        { 4, 4, "PLENUM 4", { 135, 0, 190, 20 }, { 175, 35, 260, 70 } },
        { 4, 3, "PLENUM 3", { 135, 73, 190, 90 }, { 175, 110, 260, 145 } },
        { 4, 6, "PLENUM 6", { 270, 0, 320, 20 }, { 280, 35, 385, 70 } },
        { 4, 5, "PLENUM 5", { 270, 73, 320, 90 }, { 280, 110, 385, 145 } },
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << ", plenum " << c.plenum);
        RecordingCanvas canvas = paint(numbered_plenums(c.index));
        auto label = text_of(canvas, c.label);
        EXPECT_EQ(label.rect, c.label_rect);
        EXPECT_EQ(label.style.color, colors::blue);
        // Temperatures in the multi-plenum layouts print compact, with no blank before the degree
        // sign.
        auto temperature = text_of(canvas, std::to_string(180 + c.plenum) + kDeg + "F");
        EXPECT_EQ(temperature.rect, c.temperature_rect);
        EXPECT_EQ(temperature.style.color, colors::red);
    }
}

TEST(PlenumsView, MultiPlenumShowsOnlyItsPlenums)
{
    struct Case {
        int index;
        int plenums;
    };
    for (const Case& c : { Case { 1, 2 }, Case { 2, 3 }, Case { 3, 4 }, Case { 4, 6 } }) {
        RecordingCanvas canvas = paint(numbered_plenums(c.index));
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(canvas.has_text(std::to_string(180 + k) + kDeg + "F"), k <= c.plenums) << "index " << c.index << " plenum " << k;
    }
}

TEST(PlenumsView, SetpointsInTheirColumns)
{
    // Two and three plenums: a setpoint line per plenum.
    {
        RecordingCanvas canvas = paint(numbered_plenums(1));
        // Two plenums use the setpoint-line pattern, with two blanks after "SP:" and one at the
        // end. Three plenums use the same pattern in 25-pixel type.
        auto top = text_of(canvas, "SP:  202 " + kDeg + "F ");
        EXPECT_EQ(top.rect, (Rect { 0, 15, 150, 55 }));
        EXPECT_EQ(top.style, (gfx::TextStyle { { 30, 900 }, colors::olive, HAlign::Center, VAlign::Top }));
        EXPECT_EQ(text_of(canvas, "SP:  201 " + kDeg + "F ").rect, (Rect { 0, 90, 150, 130 }));
    }
    {
        RecordingCanvas canvas = paint(numbered_plenums(2));
        EXPECT_EQ(text_of(canvas, "SP:  203 " + kDeg + "F ").rect, (Rect { 266, 20, 400, 60 }));
        EXPECT_EQ(text_of(canvas, "SP:  203 " + kDeg + "F ").style.font.height, 25);
    }
    // Four: under a "SETPOINT" label in the cell's left column.
    {
        RecordingCanvas canvas = paint(numbered_plenums(3));
        // Plenum 4's setpoint sits in the left column of the top-right cell, above the row
        // boundary at 73.
        auto sp4 = text_of(canvas, "204 " + kDeg + "F");
        EXPECT_GE(sp4.rect.left, 200);
        EXPECT_LE(sp4.rect.right, 270);
        EXPECT_LT(sp4.rect.top, 73);
        EXPECT_EQ(sp4.style.color, colors::olive);
        EXPECT_EQ(texts_in(canvas, { 0, 0, 400, 175 }).size(), 4u * 5u) << "label, SETPOINT, value, state, temperature";
    }
    // Six: a small figure left of each temperature, under "SP".
    {
        RecordingCanvas canvas = paint(numbered_plenums(4));
        // Six plenums print the setpoint as a bare number, and plenum 5's sits in the lower row of
        // the right-hand column.
        auto sp5 = text_of(canvas, "205");
        EXPECT_GE(sp5.rect.left, 270);
        EXPECT_LE(sp5.rect.right, 300);
        EXPECT_GE(sp5.rect.top, 73);
        EXPECT_EQ(sp5.style.color, colors::olive);
    }
}

TEST(PlenumsView, GridLines)
{
    using Line = RecordingCanvas::Line;
    auto lines_of = [](int index) { return paint(numbered_plenums(index)).all<Line>(); };
    const auto g = colors::line_grey;
    // Two plenums get a full-width line at y 70 and a short vertical at x 150 in each half. Three
    // get two full-height column dividers, and four get none.
    EXPECT_EQ(lines_of(1),
        (std::vector<Line> { { { 0, 70 }, { 400, 70 }, 2, g }, { { 150, 10 }, { 150, 60 }, 2, g }, { { 150, 80 }, { 150, 135 }, 2, g } }));
    EXPECT_EQ(lines_of(2), (std::vector<Line> { { { 133, 0 }, { 133, 170 }, 2, g }, { { 266, 0 }, { 266, 170 }, 2, g } }));
    EXPECT_TRUE(lines_of(3).empty());
    const auto six = lines_of(4);
    ASSERT_EQ(six.size(), 9u);
    EXPECT_EQ(six[0], (Line { { 0, 70 }, { 400, 70 }, 2, g }));
    // Six plenums add a vertical separator at x 30, 163 and 300 in each row, from 25 to 60 above
    // and from 100 to 135 below.
    for (int x : { 30, 163, 300 })
        for (auto [top, bottom] : { std::pair { 25, 60 }, std::pair { 100, 135 } })
            EXPECT_NE(std::find_if(six.begin(), six.end(),
                          [&](const Line& l) { return l.from == gfx::Point { x, top } && l.to == gfx::Point { x, bottom }; }),
                six.end())
                << "separator at x " << x << " from " << top;
}

// The burner state of one plenum, first that applies.
struct StateCase {
    const char* what;
    std::function<void(ImageBuilder&)> build; // on plenum 1
    BurnerState one_to_three;
    BurnerState four_and_six;
};

// Rows run from the highest precedence down, and many set the conditions of lower rules too, so
// the expected state shows which one wins. For four and six plenums the sensor flags are not read.
// Instead, a temperature above 260 reads as shorted and one below -35 as open, with 65535 taken as
// -1.
const StateCase kStates[] = {
    { "nothing", [](auto&) {}, BurnerState::BurnerOff, BurnerState::BurnerOff },
    { "purging over everything",
        [](auto& b) { b.burner_sequence(1, kPurging | kIgniting).plenum_sensor_flags(1, kSensorShorted).plenum_temperature(1, 300).burner_output(1, kBurnerOn); },
        BurnerState::Purging, BurnerState::Purging },
    { "igniting over sensor faults",
        [](auto& b) { b.burner_sequence(1, kIgniting).plenum_sensor_flags(1, kSensorShorted).plenum_temperature(1, 300); },
        BurnerState::Igniting, BurnerState::Igniting },
    { "shorted flag over open flag and fire", [](auto& b) { b.plenum_sensor_flags(1, kSensorShorted | kSensorOpen).burner_output(1, kBurnerOn); },
        BurnerState::SensorShorted, BurnerState::LowFire },
    { "open flag over fire", [](auto& b) { b.plenum_sensor_flags(1, kSensorOpen).burner_output(1, kBurnerOn | kHighFire); },
        BurnerState::SensorOpen, BurnerState::HighFire },
    { "261 is shorted with four or six", [](auto& b) { b.plenum_temperature(1, 261).burner_output(1, kBurnerOn); },
        BurnerState::LowFire, BurnerState::SensorShorted },
    { "260 is not", [](auto& b) { b.plenum_temperature(1, 260); }, BurnerState::BurnerOff, BurnerState::BurnerOff },
    { "-36 is open with four or six", [](auto& b) { b.plenum_temperature(1, -36); }, BurnerState::BurnerOff, BurnerState::SensorOpen },
    { "-35 is not", [](auto& b) { b.plenum_temperature(1, -35); }, BurnerState::BurnerOff, BurnerState::BurnerOff },
    { "65535 reads as -1, not as shorted", [](auto& b) { b.plenum_temperature(1, 0xFFFF); }, BurnerState::BurnerOff, BurnerState::BurnerOff },
    { "high fire", [](auto& b) { b.burner_output(1, kBurnerOn | kHighFire); }, BurnerState::HighFire, BurnerState::HighFire },
    { "low fire", [](auto& b) { b.burner_output(1, kBurnerOn); }, BurnerState::LowFire, BurnerState::LowFire },
    { "high-fire bit alone is off", [](auto& b) { b.burner_output(1, kHighFire); }, BurnerState::BurnerOff, BurnerState::BurnerOff },
    { "AUX 1 without KV series", [](auto& b) { b.bits(kDryerTypeSwitch, kAux1).burner_output(1, kBurnerOn); },
        BurnerState::LowFire, BurnerState::LowFire },
};

TEST(BurnerStates, PrecedenceAndSensorLimitsByLayout)
{
    for (const StateCase& c : kStates) {
        ImageBuilder b;
        c.build(b);
        // The layout passed in, not the index in the image (0 here), decides which rules apply.
        for (PlenumLayout layout : { PlenumLayout::One, PlenumLayout::Two, PlenumLayout::Three })
            EXPECT_EQ(burner_state(b, 1, layout), c.one_to_three) << c.what << ", layout " << int(layout);
        for (PlenumLayout layout : { PlenumLayout::Four, PlenumLayout::Six })
            EXPECT_EQ(burner_state(b, 1, layout), c.four_and_six) << c.what << ", layout " << int(layout);
    }
}

TEST(BurnerStates, KvSeriesWithAux1SaysBurnerOnWhateverTheFire)
{
    for (std::uint8_t output : { kBurnerOn, std::uint8_t(kBurnerOn | kHighFire) }) {
        // Index 4 alone would give six plenums, but the KV series bit forces the one-plenum
        // layout, hence the one-plenum state box.
        ImageBuilder b = with_plenums(4);
        b.bits(kDryerTypeSwitch, kKvSeries | kAux1).burner_output(1, output);
        auto t = text_of(paint(b), "BURNER ON");
        EXPECT_EQ(t.rect, (Rect { 0, 100, 150, 120 }));
        EXPECT_EQ(t.style.color, colors::red);
    }
    ImageBuilder kv_only = with_plenums(0);
    kv_only.bits(kDryerTypeSwitch, kKvSeries).burner_output(1, kBurnerOn);
    // KV series alone, without AUX 1, falls back to the usual fire words.
    EXPECT_TRUE(paint(kv_only).has_text("LOW FIRE"));
}

TEST(BurnerStates, WordsAndColours)
{
    struct Case {
        BurnerState state;
        int plenum;
        PlenumLayout layout;
        std::string text;
        gfx::Color color;
    };
    // Four and six plenums spell sensor faults as a sentence with the plenum number, while the
    // other layouts use upper-case words without it.
    const Case cases[] = {
        { BurnerState::Purging, 1, PlenumLayout::Two, "Purging...", colors::green },
        { BurnerState::Igniting, 3, PlenumLayout::Six, "Igniting...", colors::red },
        { BurnerState::SensorShorted, 2, PlenumLayout::Three, "SENSOR SHORTED", colors::orange },
        { BurnerState::SensorShorted, 4, PlenumLayout::Four, "Plenum 4 Sensor Shorted", colors::orange },
        { BurnerState::SensorOpen, 1, PlenumLayout::One, "SENSOR OPEN", colors::orange },
        { BurnerState::SensorOpen, 6, PlenumLayout::Six, "Plenum 6 Sensor Open", colors::orange },
        { BurnerState::HighFire, 1, PlenumLayout::Two, "HIGH FIRE", colors::red },
        { BurnerState::LowFire, 1, PlenumLayout::Two, "LOW FIRE", colors::blue },
        { BurnerState::BurnerOn, 1, PlenumLayout::One, "BURNER ON", colors::red },
        { BurnerState::BurnerOff, 1, PlenumLayout::Four, "BURNER OFF", colors::green },
    };
    for (const Case& c : cases) {
        BurnerText t = burner_text(c.state, c.plenum, c.layout);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.color, c.color) << c.text;
    }
}

// End to end through the paint: each plenum's own bits and temperature
// decide its state, in the place of that plenum.
TEST(BurnerStates, EachPlenumShowsItsOwnState)
{
    {
        ImageBuilder b = with_plenums(1);
        // Two plenums: plenum 1's shorted flag shows in the lower half. Plenum 2 at -36 is not
        // taken as open in this layout, so its high fire shows in the upper half.
        b.plenum_temperature(1, 261).plenum_temperature(2, -36).burner_output(2, kBurnerOn | kHighFire).plenum_sensor_flags(1, kSensorShorted);
        RecordingCanvas canvas = paint(b);
        // Plenum 2 is the upper half in the two-plenum layout, so its state sits just above the
        // line at 70.
        EXPECT_EQ(text_of(canvas, "HIGH FIRE").rect, (Rect { 0, 53, 150, 70 }));
        EXPECT_EQ(text_of(canvas, "SENSOR SHORTED").rect, (Rect { 0, 125, 150, 140 }));
    }
    {
        ImageBuilder b = numbered_plenums(3);
        // Four plenums: plenum 1 at 261 reads as shorted by its temperature and plenum 3 at -36 as
        // open, with plenum 4 igniting in the top-right cell. Plenum 2's shorted flag is ignored.
        b.plenum_temperature(1, 261).plenum_temperature(3, -36).burner_sequence(4, kIgniting).plenum_sensor_flags(2, kSensorShorted);
        RecordingCanvas canvas = paint(b);
        EXPECT_GE(text_of(canvas, "Plenum 1 Sensor Shorted").rect.top, 73);
        EXPECT_LT(text_of(canvas, "Plenum 1 Sensor Shorted").rect.right, 201);
        EXPECT_GE(text_of(canvas, "Plenum 3 Sensor Open").rect.left, 200);
        EXPECT_GE(text_of(canvas, "Igniting...").rect.left, 200);
        EXPECT_LT(text_of(canvas, "Igniting...").rect.top, 73);
        EXPECT_FALSE(canvas.has_text("SENSOR SHORTED")) << "the flags do not count with four plenums";
    }
    {
        ImageBuilder b = numbered_plenums(4);
        // Six plenums: -40 makes plenum 5 open in the lower row and 300 makes plenum 6 shorted in
        // the upper row, both in the right-hand column.
        b.plenum_temperature(5, -40).plenum_temperature(6, 300);
        RecordingCanvas canvas = paint(b);
        auto open = text_of(canvas, "Plenum 5 Sensor Open");
        EXPECT_GE(open.rect.left, 266);
        EXPECT_GE(open.rect.top, 73);
        auto shorted = text_of(canvas, "Plenum 6 Sensor Shorted");
        EXPECT_GE(shorted.rect.left, 266);
        EXPECT_LT(shorted.rect.top, 73);
        EXPECT_EQ(shorted.style.color, colors::orange);
        EXPECT_EQ(canvas.texts().size(), 6u * 5u) << "label, SP, value, state, temperature per plenum";
    }
}

TEST(PlenumsView, SiUnitsInEveryLayout)
{
    // 212 F is 100 C, 32 F is 0 C: every temperature and setpoint changes.
    auto si_image = [](int index) {
        ImageBuilder b = with_plenums(index);
        for (int k = 1; k <= 6; ++k)
            b.plenum_temperature(k, 212).plenum_setpoint(k, 32);
        return b;
    };
    {
        RecordingCanvas canvas = paint(si_image(1), true);
        EXPECT_TRUE(canvas.has_text("100" + kDeg + "C"));
        EXPECT_TRUE(canvas.has_text("SP:  0 " + kDeg + "C "));
        EXPECT_FALSE(canvas.has_text("212" + kDeg + "F"));
    }
    {
        RecordingCanvas canvas = paint(si_image(3), true);
        // Four plenums print the setpoint with a blank before the unit and no trailing blank.
        EXPECT_TRUE(canvas.has_text("0 " + kDeg + "C"));
        EXPECT_TRUE(canvas.has_text("100" + kDeg + "C"));
    }
    {
        RecordingCanvas canvas = paint(si_image(4), true);
        // Six plenums print setpoints as bare numbers, so "0" is the converted 32 F and "32" must
        // be gone.
        EXPECT_TRUE(canvas.has_text("0"));
        EXPECT_TRUE(canvas.has_text("100" + kDeg + "C"));
        EXPECT_FALSE(canvas.has_text("32"));
    }
}

}
}
