/*
 * Checks the dryer's system picture as drawn onto a recording canvas. Each test builds a status
 * image byte by byte with ImageBuilder and paints it through paint_system_picture or a
 * SystemPicture. It then finds the drawn texts, bitmaps and lines by the corner each starts at.
 * The offsets and bit masks at the top name the status-image fields the tests set, and paint,
 * text_at, drawn_at and bitmap_at wrap the drawing and the lookups. The pure choices come first
 * (variant, fan/heater state and bitmap, large value), then PictureAnimation, whose step must run
 * before a paint for the frames to move. Last comes SystemPicture, which keeps the batch-unload
 * warning, must draw exactly what a fresh paint_system_picture call draws, and has a key that
 * changes exactly when the drawing does.
 */
#include "status/system_picture.h"

#include "fixtures.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace halcyr::status {
namespace {

using gfx::Point;
using gfx::Rect;
using gfx::RecordingCanvas;
using testing::ImageBuilder;
namespace colors = gfx::colors;

// Byte offsets into the status image, written through ImageBuilder's byte, be16, le16 and bits.
// The three grain-temperature setpoints sit two bytes apart, each written here as a 16-bit value.
constexpr std::size_t kFanHeaterIndex = 3;
constexpr std::size_t kModuleIndex = 4;
constexpr std::size_t kDryingMode = 8;
constexpr std::size_t kMeteringOptions = 49;
constexpr std::size_t kOutputFlags = 58;
constexpr std::size_t kGrainTemp1 = 93;
constexpr std::size_t kGrainTempLowSetpoint = 153;
constexpr std::size_t kGrainTempHighSetpoint = 151;
constexpr std::size_t kGrainTempSetpoint = 149;
constexpr std::size_t kMeterRollSpeedSelect = 155;
// Written little-endian with le16, while most other two-byte fields here use be16; metering_image
// writes 7200 here and the status list shows TB 2.
constexpr std::size_t kTotalBushels = 164;
constexpr std::size_t kRunFlags = 171;
constexpr std::size_t kUnloadFlagsB = 172;
constexpr std::size_t kBushelsPerHour = 173;
constexpr std::size_t kSwitchInputs = 179;
constexpr std::size_t kMcScheme = 187;
constexpr std::size_t kDryerFlags = 188;
constexpr std::size_t kDischargeMoisture = 189;
constexpr std::size_t kDischargeGrainTemp = 193;
constexpr std::size_t kMeterRollSpeed = 197;
constexpr std::size_t kMoistureSetpoint = 199;
constexpr std::size_t kMcType = 201;
constexpr std::size_t kMcSpeedStep = 220;
constexpr std::size_t kBatchCount = 221;
constexpr std::size_t kMcSpeedTenths = 223;
constexpr std::size_t kMcOptions = 224;
constexpr std::size_t kDryerTypeSwitch = 225;
constexpr std::size_t kMcSpeedValue = 245;
constexpr std::size_t kOptionFlags = 257;
constexpr std::size_t kSamplerState = 292;
constexpr std::size_t kSamplerOptions = 293;

// Bits of the dryer type switch. The variant table shows kKvSeries picks the KV series only while
// kPort is clear and no module count is set; kComp together with kPort shows RICE in place of the
// grain temperature.
constexpr std::uint8_t kPort = 0x80, kKvSeries = 0x20, kComp = 0x04;
// Plenum sensor flags of one fan/heater, then burner output bits, then the high bits of the
// metering scheme byte; fan_heater_state reads the first two groups and the status list reads the
// last.
constexpr std::uint8_t kFanRunning = 0x01, kHeatOn = 0x02;
constexpr std::uint8_t kFlame = 0x01, kHighFire = 0x04;
constexpr std::uint8_t kAutomatic = 0x80, kOneSpeed = 0x40;

// The degree sign in UTF-8, joined into every expected temperature text.
const std::string kDeg = "\u00B0";

// Paints one frame onto an empty recording canvas. With no animation given, every counter is at
// its start, so each sprite shows frame 0.
RecordingCanvas paint(const link::StatusImage& image, bool metric = false, const PictureAnimation& animation = {})
{
    RecordingCanvas canvas;
    paint_system_picture(canvas, image, animation, { metric });
    return canvas;
}

// The text whose rectangle starts at this corner, or "" when none does.
std::string text_at(const RecordingCanvas& canvas, Point corner)
{
    // Returns the first text whose rectangle's top-left matches, so later texts at the same corner
    // are never seen. An empty result stands for no text there, and tests that expect "" use it to
    // assert that a line is absent.
    for (const auto& t : canvas.texts())
        if (t.rect.left == corner.x && t.rect.top == corner.y)
            return t.text;
    return "";
}

// Like text_at, but keeps the whole record so a test can check the rectangle and style, and tells
// absence apart from an empty string.
std::optional<RecordingCanvas::Text> drawn_at(const RecordingCanvas& canvas, Point corner)
{
    for (const auto& t : canvas.texts())
        if (t.rect.left == corner.x && t.rect.top == corner.y)
            return t;
    return std::nullopt;
}

// The bitmap drawn with its corner here, or 0.
int bitmap_at(const RecordingCanvas& canvas, Point at)
{
    // Returns the id of the first bitmap drawn at this corner. The 0 result for none is what tests
    // use to assert that nothing is drawn there.
    for (const auto& b : canvas.all<RecordingCanvas::Bitmap>())
        if (b.at == at)
            return b.id;
    return 0;
}

// --- Variant choice ---

TEST(PictureVariantChoice, ModuleCountFirstThenTheDryerTypeSwitch)
{
    struct Case {
        std::uint8_t module_index;
        std::uint8_t type_switch;
        PictureVariant variant;
    };
    // Module index 1 and 2 choose two and three modules whatever the type switch holds. Only index
    // 0, or one outside 0 to 2 as the 7 case shows, lets the switch decide, and there kKvSeries
    // counts only while kPort is clear.
    const Case cases[] = {
        { 0, 0, PictureVariant::SingleModule },
        { 1, 0, PictureVariant::TwoModules },
        { 2, 0, PictureVariant::ThreeModules },
        { 1, kKvSeries, PictureVariant::TwoModules },
        { 2, kKvSeries, PictureVariant::ThreeModules },
        { 0, kKvSeries, PictureVariant::KvSeries },
        { 0, kPort | kKvSeries, PictureVariant::SingleModule },
        { 0, kPort, PictureVariant::SingleModule },
        { 7, kKvSeries, PictureVariant::KvSeries }, // an unknown module count is not a module count
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's two bytes, since the table has no case names.
        SCOPED_TRACE(::testing::Message() << "module index " << int(c.module_index) << " switch " << int(c.type_switch));
        ImageBuilder b;
        b.byte(kModuleIndex, c.module_index).byte(kDryerTypeSwitch, c.type_switch);
        EXPECT_EQ(picture_variant(b), c.variant);
    }
}

TEST(PictureVariantChoice, EachVariantDrawsItsDrawingAtItsPlace)
{
    struct Case {
        std::uint8_t module_index;
        std::uint8_t type_switch;
        int drawing;
        Point at;
    };
    // The first bitmap drawn follows a black fill and depends on the variant; for example, a
    // single module draws 367 at (0, 25).
    const Case cases[] = {
        { 0, 0, 367, { 0, 25 } },
        { 1, kKvSeries, 324, { 15, 0 } },
        { 2, 0, 323, { 25, 0 } },
        { 0, kKvSeries, 406, { 0, 0 } },
    };
    for (const Case& c : cases) {
        ImageBuilder b;
        b.byte(kModuleIndex, c.module_index).byte(kDryerTypeSwitch, c.type_switch);
        const RecordingCanvas canvas = paint(b);
        // ASSERT ends the case before first_fill's result is dereferenced when nothing was filled.
        ASSERT_TRUE(testing::first_fill(canvas));
        EXPECT_EQ(testing::first_fill(canvas)->color, colors::black);
        const auto bitmaps = canvas.all<RecordingCanvas::Bitmap>();
        // ASSERT_FALSE keeps front() from running on an empty list.
        ASSERT_FALSE(bitmaps.empty());
        EXPECT_EQ(bitmaps.front(), (RecordingCanvas::Bitmap { c.drawing, c.at }));
    }
}

// --- Fan/heater sprites ---

TEST(FanHeaterSprite, StateFromHeatFanAndHighFire)
{
    struct Case {
        std::uint8_t sensor_flags;
        std::uint8_t output;
        FanHeaterState state;
    };
    // The heat bit decides the burner states: with it, kHighFire gives HighFire and its absence
    // LowFire. Without it only kFanRunning matters, and output bits, the flame bit included, leave
    // the state Idle or FanRunning.
    const Case cases[] = {
        { 0, 0, FanHeaterState::Idle },
        { 0, kHighFire | kFlame, FanHeaterState::Idle },
        { kFanRunning, 0, FanHeaterState::FanRunning },
        { kFanRunning, kHighFire, FanHeaterState::FanRunning }, // high fire without heat is not a burner state
        { kHeatOn, 0, FanHeaterState::LowFire },
        { kHeatOn | kFanRunning, kFlame, FanHeaterState::LowFire },
        { kHeatOn, kHighFire, FanHeaterState::HighFire },
        { kHeatOn | kFanRunning, kHighFire | kFlame, FanHeaterState::HighFire },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << int(c.sensor_flags) << " output " << int(c.output));
        // Fan/heater 3's bytes, with its neighbours set otherwise, so a
        // reversed array would read the wrong entry.
        ImageBuilder b;
        // The state reads fan/heater 3's sensor flags and burner output together, so both are set.
        b.plenum_sensor_flags(3, c.sensor_flags).burner_output(3, c.output);
        b.plenum_sensor_flags(4, kHeatOn).burner_output(4, kHighFire);
        EXPECT_EQ(fan_heater_state(b, 3), c.state);
    }
}

TEST(FanHeaterSprite, BitmapOfEachSetStateAndFrame)
{
    struct Case {
        FanHeaterSprite sprite;
        FanHeaterState state;
        int frame0;
    };
    // Each set keeps three consecutive ids per state, so Large Idle frame 2 is 292 + 2 = 294. The
    // id order is not the enum order: in the Large and Small sets HighFire lies below LowFire.
    const Case cases[] = {
        { FanHeaterSprite::Large, FanHeaterState::Idle, 292 },
        { FanHeaterSprite::Large, FanHeaterState::FanRunning, 295 },
        { FanHeaterSprite::Large, FanHeaterState::LowFire, 304 },
        { FanHeaterSprite::Large, FanHeaterState::HighFire, 301 },
        { FanHeaterSprite::Small, FanHeaterState::Idle, 341 },
        { FanHeaterSprite::Small, FanHeaterState::FanRunning, 344 },
        { FanHeaterSprite::Small, FanHeaterState::LowFire, 350 },
        { FanHeaterSprite::Small, FanHeaterState::HighFire, 347 },
        { FanHeaterSprite::ThreeModule, FanHeaterState::Idle, 325 },
        { FanHeaterSprite::ThreeModule, FanHeaterState::FanRunning, 328 },
        { FanHeaterSprite::ThreeModule, FanHeaterState::LowFire, 331 },
        { FanHeaterSprite::ThreeModule, FanHeaterState::HighFire, 334 },
    };
    // The bitmap is frame 0's id plus the frame, for frames 0 to 2.
    for (const Case& c : cases)
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(fan_heater_bitmap(c.sprite, c.state, frame), c.frame0 + frame);
}

// Where each configuration puts its fan/heater sprites, fan/heater 1 first.
TEST(FanHeaterSprite, PositionsByVariantAndCount)
{
    struct Case {
        std::uint8_t module_index;
        std::uint8_t fan_heater_index;
        int first_state_a; // the set's state A frame 0
        std::vector<Point> at;
    };
    // fan_heater_index holds the count minus one: index 0 draws one sprite, index 1 two, and so
    // on. A single module uses the large set for one or two fan/heaters and the small set for
    // three, two modules use the small set, and three modules their own. With no heat or fan bits
    // every sprite is Idle frame 0, which first_state_a names.
    const Case cases[] = {
        { 0, 0, 292, { { 48, 145 } } },
        { 0, 1, 292, { { 48, 190 }, { 48, 100 } } },
        { 0, 2, 341, { { 63, 215 }, { 63, 155 }, { 63, 95 } } },
        { 0, 3, 0, {} }, // a single module holds at most three
        { 1, 1, 341, { { 48, 277 }, { 48, 92 } } },
        { 1, 2, 341, { { 48, 310 }, { 48, 245 }, { 48, 92 } } },
        { 1, 3, 341, { { 48, 310 }, { 48, 245 }, { 48, 125 }, { 48, 60 } } },
        { 2, 2, 325, { { 46, 319 }, { 46, 191 }, { 46, 63 } } },
        { 2, 3, 325, { { 46, 343 }, { 46, 295 }, { 46, 191 }, { 46, 63 } } },
        { 2, 4, 325, { { 46, 343 }, { 46, 295 }, { 46, 215 }, { 46, 167 }, { 46, 87 }, { 46, 39 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "modules " << int(c.module_index) << " fans " << int(c.fan_heater_index));
        ImageBuilder b;
        b.byte(kModuleIndex, c.module_index).byte(kFanHeaterIndex, c.fan_heater_index);
        std::vector<Point> drawn;
        // Only sprites carrying the case's Idle frame-0 id are collected; a zero id collects
        // nothing.
        for (const auto& bm : paint(b).all<RecordingCanvas::Bitmap>())
            if (c.first_state_a && bm.id == c.first_state_a)
                drawn.push_back(bm.at);
        std::vector<Point> expected = c.at;
        // Both lists are sorted by y, so only the set of positions is compared, not the drawing
        // order; no two positions in a case share a y.
        std::sort(expected.begin(), expected.end(), [](Point p, Point q) { return p.y < q.y; });
        std::sort(drawn.begin(), drawn.end(), [](Point p, Point q) { return p.y < q.y; });
        EXPECT_EQ(drawn, expected);
    }
}

// --- Animation ---

TEST(PictureAnimationStep, AFanHeaterTurnsOnlyWhileItsFlameBitIsSet)
{
    // Index 1 means two fan/heaters; only fan/heater 2 has its flame bit, so only it advances.
    ImageBuilder b;
    b.byte(kFanHeaterIndex, 1).burner_output(2, kFlame).plenum_sensor_flags(2, kFanRunning);
    PictureAnimation a;
    a.step(b);
    a.step(b);
    // From frame 0, two steps give 2 and the third wraps to 0: a cycle of three frames.
    EXPECT_EQ(a.fan_frame_of(2), 2);
    EXPECT_EQ(a.fan_frame_of(1), 0);
    a.step(b);
    EXPECT_EQ(a.fan_frame_of(2), 0) << "frames wrap after 2";
    a.step(b);
    a.step(b);
    ASSERT_EQ(a.fan_frame_of(2), 2);

    // The flame bit clears and the heat comes on: the frame stays where it
    // was, the sprite changes to the heat state.
    ImageBuilder heated;
    // Neither the flame bit nor the fan bit is set, so the frame must freeze at 2 across the four
    // steps.
    heated.byte(kFanHeaterIndex, 1).plenum_sensor_flags(2, kHeatOn);
    for (int i = 0; i < 4; ++i)
        a.step(heated);
    EXPECT_EQ(a.fan_frame_of(2), 2);
    // In the two-fan/heater single-module layout fan/heater 2 sits at (48, 100). With heat on and
    // no high fire it is LowFire, whose large frame 0 is 304, so frame 2 draws 306.
    EXPECT_EQ(bitmap_at(paint(heated, false, a), { 48, 100 }), 304 + 2);
    EXPECT_EQ(bitmap_at(paint(heated, false, a), { 48, 190 }), 292) << "fan/heater 1 never moved";
}

TEST(PictureAnimationStep, GrainInletRunsBackwardsWhileFilling)
{
    ImageBuilder filling;
    // 0x20 leaves run_flags bit 7 clear, which is what marks filling.
    filling.byte(kRunFlags, 0x20);
    PictureAnimation a;
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        a.step(filling);
        frames.push_back(a.fill_frame);
    }
    // The fill frame counts down with wrap, 0 → 2 → 1 → 0 → 2, where the fan frames count up.
    EXPECT_EQ(frames, (std::vector<int> { 2, 1, 0, 2 }));

    ImageBuilder full; // run_flags bit 7 set: not filling
    a.step(full);
    // A tick that is not filling leaves the frame where it was instead of resetting it.
    EXPECT_EQ(a.fill_frame, 2);
}

TEST(PictureAnimationStep, DischargeRunsWhileUnloadingAndItsSlowSpriteEveryFifthSuchTick)
{
    ImageBuilder unloading_a, unloading_b, idle;
    // Either this run_flags bit or bit 0 of unload flags B counts as unloading, as the fifth tick
    // below shows.
    unloading_a.bits(kRunFlags, 0x40);
    unloading_b.byte(kUnloadFlagsB, 0x01);
    PictureAnimation a;
    for (int i = 0; i < 4; ++i)
        a.step(unloading_a);
    // Four unloading ticks step the fast frame 0 → 1 → 2 → 0 → 1, and the slow frame has not yet
    // had its fifth tick.
    EXPECT_EQ(a.discharge_frame, 1);
    EXPECT_EQ(a.discharge_slow_frame, 0);
    // Idle ticks count for neither.
    for (int i = 0; i < 7; ++i)
        a.step(idle);
    EXPECT_EQ(a.discharge_frame, 1);
    EXPECT_EQ(a.discharge_slow_frame, 0);
    a.step(unloading_b); // the fifth unloading tick
    EXPECT_EQ(a.discharge_frame, 2);
    // On the fifth unloading tick the fast frame goes 1 → 2 and the slow frame takes its first
    // step.
    EXPECT_EQ(a.discharge_slow_frame, 1);
}

TEST(PictureAnimationStep, MeteringRollsTurnAgainstEachOtherOnEveryThirdTick)
{
    struct Case {
        std::uint8_t output_flags;
        std::uint8_t left_after_three, right_after_three;
    };
    // Bit 0x08 turns the rolls and bit 0x04 sets the direction. With both, the left frame steps
    // forwards to 1 and the right backwards to 2; 0x04 alone moves nothing.
    const Case cases[] = {
        { 0x08 | 0x04, 1, 2 }, // left forwards, right backwards
        { 0x08, 2, 1 },        // the other way
        { 0x04, 0, 0 },        // not turning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.output_flags));
        ImageBuilder b;
        b.byte(kOutputFlags, c.output_flags);
        PictureAnimation a;
        // The frames stay at 0 for two ticks and change on the third, so the rolls move once every
        // three ticks.
        a.step(b);
        a.step(b);
        EXPECT_EQ(a.meter_roll_frame_left, 0);
        EXPECT_EQ(a.meter_roll_frame_right, 0);
        a.step(b);
        EXPECT_EQ(a.meter_roll_frame_left, c.left_after_three);
        EXPECT_EQ(a.meter_roll_frame_right, c.right_after_three);
    }
}

TEST(PictureAnimationStep, FramesChooseTheFlowAndRollBitmaps)
{
    PictureAnimation a;
    a.fill_frame = 2;
    a.discharge_frame = 1;
    a.meter_roll_frame_left = 1;
    a.meter_roll_frame_right = 2;
    const RecordingCanvas canvas = paint(ImageBuilder {}, false, a);
    // Each counter selects one id at a fixed corner: fill frame 2 at (75, 35), discharge frame 1
    // at (75, 292), and the left and right roll frames at (55, 282) and (107, 282).
    EXPECT_EQ(bitmap_at(canvas, { 75, 35 }), 316);
    EXPECT_EQ(bitmap_at(canvas, { 75, 292 }), 311);
    EXPECT_EQ(bitmap_at(canvas, { 55, 282 }), 318);
    EXPECT_EQ(bitmap_at(canvas, { 107, 282 }), 319);
}

// --- Status list ---

struct ListCase {
    // Offset and value pairs, written in order by with_bytes, so a later pair at the same offset
    // wins.
    const char* what;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    std::string text;
};

ImageBuilder with_bytes(const ListCase& c)
{
    ImageBuilder b;
    for (auto [at, value] : c.bytes)
        b.byte(at, value);
    return b;
}

TEST(StatusList, ModeNameIsLineA)
{
    // Line A reads the drying mode first: mode 1 shows BATCH whatever the scheme, and mode 3 shows
    // TYPE:NONE. Otherwise the scheme number, with the kAutomatic bit ignored as the TEMP case
    // shows, picks the name, and 0 or 7 read MC: NONE.
    const ListCase cases[] = {
        { "batch", { { kDryingMode, 1 }, { kMcScheme, 1 } }, "BATCH" },
        { "unknown mode", { { kDryingMode, 3 } }, "TYPE:NONE" },
        { "temp", { { kMcScheme, 1 | kAutomatic } }, "TEMP" },
        { "3 speed", { { kMcScheme, 2 } }, "3 SPEED" },
        { "variable", { { kMcScheme, 3 } }, "VARIABLE" },
        { "5 speed", { { kMcScheme, 4 } }, "5 SPEED" },
        { "temp 5 speed", { { kMcScheme, 5 } }, "TEMP-5SP" },
        { "none", { { kMcScheme, 0 } }, "MC: NONE" },
        { "none, 7", { { kMcScheme, 7 } }, "MC: NONE" },
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingCanvas canvas = paint(with_bytes(c));
        const auto line = drawn_at(canvas, { 180, 280 });
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, c.text);
        // The rectangle runs from x 180 to the client area's right edge at 236 and is 20 pixels
        // high, though the next line starts only 10 below.
        EXPECT_EQ(line->rect, (Rect { 180, 280, 236, 300 }));
        EXPECT_EQ(line->style.color, colors::green);
        EXPECT_EQ(line->style.font, (gfx::Font { 12, 500 }));
    }
}

TEST(StatusList, ControlStateIsLineBRedOnlyWhenManual)
{
    // Switch input bit 0x02 marks the unload switch as manual.
    const std::uint8_t kUnloadManual = 0x02;
    // In batch mode the option flags decide: 0x10 and 0x20 together give TIME:TEMP, either alone
    // wins over 0x40, and 0x40 alone gives MOIST. Outside batch, scheme 1's kAutomatic and
    // kOneSpeed bits choose among AUTO 2SP, ON/OFF and MANUAL. Scheme 4 centres with mc options
    // 0x80 only in automatic, scheme 5 never does, and three-speed and variable read mc types 3
    // and 5 the opposite way round.
    const ListCase cases[] = {
        { "batch time and temp", { { kDryingMode, 1 }, { kOptionFlags, 0x30 } }, "TIME:TEMP" },
        { "batch temp", { { kDryingMode, 1 }, { kOptionFlags, 0x20 | 0x40 } }, "TEMP" },
        { "batch time", { { kDryingMode, 1 }, { kOptionFlags, 0x10 | 0x40 } }, "TIME" },
        { "batch moisture", { { kDryingMode, 1 }, { kOptionFlags, 0x40 } }, "MOIST" },
        { "batch none", { { kDryingMode, 1 }, { kMcScheme, 1 } }, "NONE" },
        { "2 speed auto", { { kMcScheme, 1 | kAutomatic } }, "AUTO 2SP" },
        { "on/off", { { kMcScheme, 1 | kAutomatic | kOneSpeed } }, "ON/OFF" },
        { "2 speed manual", { { kMcScheme, 1 | kOneSpeed } }, "MANUAL" },
        { "5 speed centering", { { kMcScheme, 4 | kAutomatic }, { kMcOptions, 0x80 } }, "AUTO CENTER" },
        { "temp 5 speed never centres", { { kMcScheme, 5 | kAutomatic }, { kMcOptions, 0x80 } }, "AUTO" },
        { "5 speed auto", { { kMcScheme, 4 | kAutomatic } }, "AUTO" },
        { "5 speed manual", { { kMcScheme, 4 }, { kMcOptions, 0x80 } }, "MANUAL" },
        { "3 speed type 5", { { kMcScheme, 2 }, { kMcType, 5 } }, "AUTO" },
        { "3 speed type 7", { { kMcScheme, 2 }, { kMcType, 7 } }, "AUTO" },
        { "3 speed type 3", { { kMcScheme, 2 }, { kMcType, 3 } }, "MANUAL" },
        { "variable, type 3", { { kMcScheme, 3 }, { kMcType, 3 } }, "AUTO" },
        { "variable, type 5", { { kMcScheme, 3 }, { kMcType, 5 } }, "MANUAL" },
        { "mode 3, unload manual", { { kDryingMode, 3 }, { kSwitchInputs, kUnloadManual } }, "MANUAL" },
        { "mode 3, unload auto", { { kDryingMode, 3 }, { kMcType, 0 } }, "AUTO" },
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto line = drawn_at(paint(with_bytes(c)), { 180, 290 });
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, c.text);
        // Only the MANUAL text turns red; every other state is green.
        EXPECT_EQ(line->style.color, c.text == "MANUAL" ? colors::red : colors::green);
    }
}

TEST(StatusList, SpeedStepIsLineC)
{
    // Three-speed names the step by mc type: 5 HI, 6 LO, 7 and any other MED. Automatic five-speed
    // names it by mc speed step, ignoring the high bits (3 | 0xF0 still reads M-HI), while the
    // manual case reads MED even at step 4. The roll speed select writes LOW where the others
    // write LO, MED adds the tenths byte (4 and 7 give 4.7), and on/off at select 0 reads OFF with
    // no number.
    const ListCase cases[] = {
        { "3 speed high", { { kMcScheme, 2 }, { kMcType, 5 }, { kMcSpeedValue, 9 } }, "HI 9" },
        { "3 speed low", { { kMcScheme, 2 }, { kMcType, 6 }, { kMcSpeedValue, 2 } }, "LO 2" },
        { "3 speed medium", { { kMcScheme, 2 }, { kMcType, 7 }, { kMcSpeedValue, 5 } }, "MED 5" },
        { "3 speed other", { { kMcScheme, 2 }, { kMcType, 1 }, { kMcSpeedValue, 5 } }, "MED 5" },
        { "5 speed manual", { { kMcScheme, 4 }, { kMcSpeedStep, 4 }, { kMcSpeedValue, 6 } }, "MED 6" },
        { "5 speed high", { { kMcScheme, 4 | kAutomatic }, { kMcSpeedStep, 4 }, { kMcSpeedValue, 8 } }, "HI 8" },
        { "5 speed m-hi", { { kMcScheme, 5 | kAutomatic }, { kMcSpeedStep, 3 | 0xF0 }, { kMcSpeedValue, 7 } }, "M-HI 7" },
        { "5 speed m-lo", { { kMcScheme, 4 | kAutomatic }, { kMcSpeedStep, 1 }, { kMcSpeedValue, 3 } }, "M-LO 3" },
        { "5 speed lo", { { kMcScheme, 4 | kAutomatic }, { kMcSpeedStep, 0 }, { kMcSpeedValue, 1 } }, "LO 1" },
        { "5 speed step 2", { { kMcScheme, 4 | kAutomatic }, { kMcSpeedStep, 2 }, { kMcSpeedValue, 5 } }, "MED 5" },
        { "rolls high", { { kMcScheme, 1 }, { kMeterRollSpeedSelect, 2 }, { kMcSpeedValue, 9 } }, "HI 9" },
        { "rolls low", { { kMcScheme, 1 }, { kMeterRollSpeedSelect, 0 }, { kMcSpeedValue, 2 } }, "LOW 2" },
        { "on/off, off", { { kMcScheme, 1 | kAutomatic | kOneSpeed }, { kMeterRollSpeedSelect, 0 } }, "OFF" },
        { "rolls medium",
            { { kMcScheme, 3 }, { kMeterRollSpeedSelect, 1 }, { kMcSpeedValue, 4 }, { kMcSpeedTenths, 7 } }, "MED 4.7" },
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto line = drawn_at(paint(with_bytes(c)), { 180, 300 });
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, c.text);
        // Line C is red in every case, unlike line B.
        EXPECT_EQ(line->style.color, colors::red);
    }
}

// A dryer unloading through its metering rolls.
ImageBuilder metering_image()
{
    ImageBuilder b;
    // The roll speed is in tenths, so 125 reads RPM 12.5; the discharge temperature is also in
    // tenths, so 1000 reads 100 °F.
    b.be16(kMeterRollSpeed, 125);
    b.be16(kBushelsPerHour, 3937);
    b.le16(kTotalBushels, 7200); // 2 bushels
    b.be16(kDischargeGrainTemp, 1000);
    return b;
}

TEST(StatusList, MeteringLinesReadDisabledWhileTheBatchCountStays)
{
    ImageBuilder b = metering_image();
    EXPECT_EQ(text_at(paint(b), { 180, 310 }), "RPM 12.5");
    EXPECT_EQ(text_at(paint(b), { 180, 320 }), "BPH 3937");
    EXPECT_EQ(text_at(paint(b), { 180, 330 }), "TB 2");

    // Metering options bit 0x20 replaces all three metering lines with DISABLED.
    b.bits(kMeteringOptions, 0x20);
    for (int top : { 310, 320, 330 })
        EXPECT_EQ(text_at(paint(b), { 180, top }), "DISABLED") << top;

    b.be16(kBatchCount, 17);
    b.byte(kDryingMode, 1);
    EXPECT_EQ(text_at(paint(b), { 180, 310 }), "BAT 17");
    EXPECT_EQ(text_at(paint(b), { 180, 320 }), "DISABLED");
}

TEST(StatusList, SiUnitsConvertTemperaturesAndGrainExceptOnTheKvSeries)
{
    ImageBuilder b = metering_image();
    // 212 °F is exactly 100 °C, so the SI figure at (195, 200) checks the conversion with no
    // fraction involved.
    b.le16(kGrainTemp1, 212);
    const RecordingCanvas english = paint(b, false);
    const RecordingCanvas si = paint(b, true);
    EXPECT_EQ(text_at(english, { 180, 340 }), "100 " + kDeg + "F");
    // 100 °F is 37.8 °C and 37 is expected, so the conversion drops the fraction rather than
    // rounding.
    EXPECT_EQ(text_at(si, { 180, 340 }), "37 " + kDeg + "C");
    // In SI the grain lines change name and unit: BPH becomes MTH and TB becomes MT.
    EXPECT_EQ(text_at(si, { 180, 320 }), "MTH 100");
    EXPECT_EQ(text_at(si, { 180, 330 }), "MT 0");
    EXPECT_EQ(text_at(si, { 195, 200 }), "100" + kDeg + "C");

    // On the KV series the grain lines keep their bushel units, while the temperature still
    // converts.
    b.byte(kDryerTypeSwitch, kKvSeries);
    const RecordingCanvas kv = paint(b, true);
    EXPECT_EQ(text_at(kv, { 180, 320 }), "BPH 3937");
    EXPECT_EQ(text_at(kv, { 180, 330 }), "TB 2");
    EXPECT_EQ(text_at(kv, { 180, 340 }), "37 " + kDeg + "C");
    EXPECT_EQ(text_at(kv, { 180, 310 }), "RPM 1.25") << "KV series speeds are in hundredths";
    EXPECT_EQ(text_at(kv, { 180, 280 }), "") << "no mode-name line";
}

TEST(StatusList, OptionalLinesAndTheBracket)
{
    struct Case {
        const char* what;
        std::uint8_t scheme, option_flags, sampler_options, sampler_state;
        std::string moisture_line, sampler;
        int bracket_bottom;
    };
    // The moisture line at 350 shows for scheme 1, for scheme 5 with the automatic bit and for
    // option 0x10. The sampler line at 360 shows only with sampler options 0x80, its state
    // choosing STOPPED, SAMPLING or CLEANING. The grey bracket at x 170 ends at 355 in the two
    // cases with a moisture line and no sampler line, otherwise at 345.
    const Case cases[] = {
        { "plain", 3, 0, 0, 0, "", "", 345 },
        { "temperature scheme", 1, 0, 0, 0, "14.2%", "", 355 },
        { "temp 5 speed", 5 | kAutomatic, 0, 0, 0, "14.2%", "", 355 },
        { "batch on time", 3, 0x10, 0x80, 0, "14.2%", "STOPPED", 345 },
        { "cleaning", 3, 0, 0x80, 0x03, "", "CLEANING", 345 },
        { "sampling", 3, 0, 0x80, 0x02, "", "SAMPLING", 345 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder b;
        b.be16(kDischargeMoisture, 142);
        b.byte(kMcScheme, c.scheme).byte(kOptionFlags, c.option_flags);
        b.byte(kSamplerOptions, c.sampler_options).byte(kSamplerState, c.sampler_state);
        const RecordingCanvas canvas = paint(b);
        EXPECT_EQ(text_at(canvas, { 180, 350 }), c.moisture_line);
        EXPECT_EQ(text_at(canvas, { 180, 360 }), c.sampler);
        bool found = false;
        // The bracket is picked out by its fixed top (170, 285) and vertical run. found catches a
        // missing bracket, which the loop alone would let pass.
        for (const auto& l : canvas.all<RecordingCanvas::Line>())
            if (l.from == Point { 170, 285 } && l.to.x == 170) {
                found = true;
                EXPECT_EQ(l.to, (Point { 170, c.bracket_bottom }));
                EXPECT_EQ(l.color, (gfx::Color { 175, 175, 175 }));
            }
        EXPECT_TRUE(found);
    }
}

TEST(StatusList, RiceReplacesTheGrainTemperatureOnASingleModuleOnly)
{
    ImageBuilder b;
    // kComp with kPort is still a single module, so RICE replaces the grain temperature; with
    // kKvSeries instead the picture is the KV series and the 120 °F reading shows.
    b.le16(kGrainTemp1, 120).byte(kDryerTypeSwitch, kComp | kPort);
    EXPECT_EQ(text_at(paint(b), { 195, 200 }), "RICE");
    b.byte(kDryerTypeSwitch, kComp | kKvSeries);
    EXPECT_EQ(text_at(paint(b), { 195, 200 }), "120" + kDeg + "F");
}

// --- Large value block ---

TEST(LargeValueBlock, TemperatureOrMoistureByScheme)
{
    struct Case {
        const char* what;
        std::uint8_t mode, scheme, option_flags;
        LargeValue single, kv;
    };
    // Single module and KV series differ only where the columns differ: with scheme 5 plus bit 3,
    // and in batch on time or temperature, the KV series shows moisture. Bit 3 turns scheme 1 to
    // moisture on both, and the time and temperature bits count only in batch mode.
    const Case cases[] = {
        { "temp two speed", 0, 1, 0, LargeValue::Temperature, LargeValue::Temperature },
        { "on/off", 0, 1 | kOneSpeed | kAutomatic, 0, LargeValue::Temperature, LargeValue::Temperature },
        { "scheme 1 with bit 3", 0, 1 | 0x08, 0, LargeValue::Moisture, LargeValue::Moisture },
        { "temp two speed automatic", 0, 1 | kAutomatic, 0, LargeValue::Temperature, LargeValue::Temperature },
        { "temp five speed automatic", 0, 5 | kAutomatic, 0, LargeValue::Temperature, LargeValue::Temperature },
        { "temp five speed with bit 3", 0, 5 | 0x08, 0, LargeValue::Temperature, LargeValue::Moisture },
        { "variable", 0, 3, 0, LargeValue::Moisture, LargeValue::Moisture },
        { "batch on time", 1, 0, 0x10, LargeValue::Temperature, LargeValue::Moisture },
        { "batch on temperature", 1, 0, 0x20, LargeValue::Temperature, LargeValue::Moisture },
        { "batch on moisture", 1, 0, 0x40, LargeValue::Moisture, LargeValue::Moisture },
        { "time bit outside batch", 0, 3, 0x30, LargeValue::Moisture, LargeValue::Moisture },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageBuilder b;
        b.byte(kDryingMode, c.mode).byte(kMcScheme, c.scheme).byte(kOptionFlags, c.option_flags);
        EXPECT_EQ(large_value(b, PictureVariant::SingleModule), c.single);
        EXPECT_EQ(large_value(b, PictureVariant::KvSeries), c.kv);
    }
}

TEST(LargeValueBlock, TemperatureFormWithOneOrTwoSetpoints)
{
    ImageBuilder b;
    // Only the grain temperature setpoint is shown at first. The high and low setpoints are set
    // now, so the later dual-plenum checks need no new image.
    b.byte(kMcScheme, 1).le16(kGrainTemp1, 212).le16(kGrainTempSetpoint, 140);
    b.le16(kGrainTempHighSetpoint, 150).le16(kGrainTempLowSetpoint, 104);
    RecordingCanvas canvas = paint(b);
    const auto number = drawn_at(canvas, { 0, 335 });
    ASSERT_TRUE(number);
    EXPECT_EQ(number->text, "212");
    // Large heavy digits, right-aligned in their rectangle, with the unit drawn separately at
    // (140, 345).
    EXPECT_EQ(number->style.font, (gfx::Font { 75, 900 }));
    EXPECT_EQ(number->style.h_align, gfx::HAlign::Right);
    EXPECT_EQ(text_at(canvas, { 140, 345 }), kDeg + "F");
    EXPECT_EQ(text_at(canvas, { 160, 395 }), "SP 140" + kDeg + "F");
    // With one setpoint the upper line at (160, 380) is absent.
    EXPECT_EQ(text_at(canvas, { 160, 380 }), "");

    // In SI, 212 °F gives 100 and the 140 °F setpoint gives (140 − 32) × 5 / 9 = 60.
    canvas = paint(b, true);
    EXPECT_EQ(text_at(canvas, { 0, 335 }), "100");
    EXPECT_EQ(text_at(canvas, { 140, 345 }), kDeg + "C");
    EXPECT_EQ(text_at(canvas, { 160, 395 }), "SP 60" + kDeg + "C");

    // Dual plenum: lower and upper setpoints; the lower line shows the low
    // setpoint only in a staged batch.
    b.byte(kOptionFlags, 0x02);
    canvas = paint(b);
    EXPECT_EQ(text_at(canvas, { 160, 395 }), "L-SP 140" + kDeg + "F");
    EXPECT_EQ(text_at(canvas, { 160, 380 }), "U-SP 150" + kDeg + "F");
    // Batch mode with bit 0x20 added to the dual-plenum flag makes the lower line read the low
    // setpoint, 104, instead of 140.
    b.byte(kDryingMode, 1).byte(kMcScheme, 0).bits(kOptionFlags, 0x20);
    canvas = paint(b);
    EXPECT_EQ(text_at(canvas, { 160, 395 }), "L-SP 104" + kDeg + "F");
}

TEST(LargeValueBlock, MoistureFormAndTheKvSeriesFont)
{
    ImageBuilder b;
    b.byte(kMcScheme, 3);
    // Moisture is in tenths and does not convert in SI: 7 reads 0.7 and the 155 setpoint reads SP
    // 15.5%.
    b.be16(kDischargeMoisture, 7);
    b.be16(kMoistureSetpoint, 155);
    RecordingCanvas canvas = paint(b, true);
    EXPECT_EQ(text_at(canvas, { 0, 335 }), "0.7");
    EXPECT_EQ(text_at(canvas, { 140, 345 }), "%");
    // The moisture setpoint starts at x 165, five pixels right of the temperature setpoint.
    EXPECT_EQ(text_at(canvas, { 165, 395 }), "SP 15.5%");

    // The KV series moves the big number down to y 355, into a 120 by 65 rectangle with a smaller
    // font, and the unit to (125, 365).
    b.byte(kDryerTypeSwitch, kKvSeries);
    canvas = paint(b);
    const auto number = drawn_at(canvas, { 0, 355 });
    ASSERT_TRUE(number);
    EXPECT_EQ(number->text, "0.7");
    EXPECT_EQ(number->rect, (Rect { 0, 355, 120, 420 }));
    EXPECT_EQ(number->style.font, (gfx::Font { 60, 800 }));
    EXPECT_EQ(text_at(canvas, { 125, 365 }), "%");
}

// --- Other variants' texts ---

TEST(ModulePictures, TwoAndThreeModulesListTheirLinesAndTheSelectedGrainTemperature)
{
    ImageBuilder b = metering_image();
    // Two modules place the list at x 155, and their setpoint line keeps a colon and a space
    // before the degree sign, unlike the single module's SP 140°F.
    b.byte(kModuleIndex, 1).byte(kMcScheme, 1 | kAutomatic).byte(184, 2).le16(89, 130);
    b.be16(kDischargeMoisture, 168);
    b.le16(kGrainTempSetpoint, 120);
    RecordingCanvas canvas = paint(b);
    EXPECT_EQ(text_at(canvas, { 155, 272 }), "TEMP");
    EXPECT_EQ(text_at(canvas, { 155, 284 }), "AUTO 2SP");
    EXPECT_EQ(text_at(canvas, { 155, 320 }), "BPH 3937");
    EXPECT_EQ(text_at(canvas, { 155, 344 }), "100 " + kDeg + "F");
    EXPECT_EQ(text_at(canvas, { 155, 136 }), "130" + kDeg + "F");
    EXPECT_EQ(text_at(canvas, { 155, 160 }), "SP: 120 " + kDeg + "F");
    EXPECT_EQ(text_at(canvas, { 155, 376 }), "16.8%");

    // Three modules with the variable scheme, drawn in SI: the lines move to x 145, grain figures
    // turn metric as on the single module, and the 150 setpoint reads SP: 15.0%.
    b.byte(kModuleIndex, 2).byte(kMcScheme, 3);
    b.be16(kMoistureSetpoint, 150);
    canvas = paint(b, true);
    EXPECT_EQ(text_at(canvas, { 145, 260 }), "VARIABLE");
    EXPECT_EQ(text_at(canvas, { 145, 305 }), "MTH 100");
    EXPECT_EQ(text_at(canvas, { 145, 320 }), "RPM 12.5");
    EXPECT_EQ(text_at(canvas, { 145, 350 }), "37 " + kDeg + "C");
    EXPECT_EQ(text_at(canvas, { 142, 200 }), "54" + kDeg + "C");
    EXPECT_EQ(text_at(canvas, { 145, 368 }), "SP: 15.0%");
}

TEST(ModulePictures, ThreeModuleSetpointsByDryingMode)
{
    struct Case {
        std::uint8_t mode;
        std::vector<std::string> lines;
    };
    // Mode 3 draws an upper and a lower setpoint line, upper first, and mode 0 the single one;
    // drawn is not sorted, so the order is checked.
    const Case cases[] = {
        { 0, { "SP: 120" + kDeg + "F" } },
        { 3, { "U-SP: 150" + kDeg + "F", "L-SP: 104" + kDeg + "F" } },
    };
    for (const Case& c : cases) {
        ImageBuilder b;
        b.byte(kModuleIndex, 2).byte(kDryingMode, c.mode).byte(kMcScheme, 1);
        b.le16(kGrainTempSetpoint, 120).le16(kGrainTempHighSetpoint, 150).le16(kGrainTempLowSetpoint, 104);
        std::vector<std::string> drawn;
        // Every text containing "SP: " counts, so an extra setpoint line would show up in drawn.
        for (const auto& t : paint(b).texts())
            if (t.text.find("SP: ") != std::string::npos)
                drawn.push_back(t.text);
        EXPECT_EQ(drawn, c.lines);
    }
}

// --- Indicators ---

TEST(PictureIndicators, CornerIconsAndKvLevels)
{
    ImageBuilder b;
    // With a default image no bitmap sits at (0, 0), and 485 is drawn at (75, 100).
    EXPECT_EQ(bitmap_at(paint(b), { 0, 0 }), 0);
    EXPECT_EQ(bitmap_at(paint(b), { 75, 100 }), 485);
    b.byte(kDryerFlags, 0x80).byte(183, 0x02);
    EXPECT_EQ(bitmap_at(paint(b), { 0, 0 }), 462);
    EXPECT_EQ(bitmap_at(paint(b), { 75, 100 }), 487);
    // With fan/heater index 1 and the flags above, 489 appears at (185, 100).
    b.byte(kFanHeaterIndex, 1);
    EXPECT_EQ(bitmap_at(paint(b), { 185, 100 }), 489);

    ImageBuilder kv;
    kv.byte(kDryerTypeSwitch, kKvSeries);
    RecordingCanvas canvas = paint(kv);
    EXPECT_EQ(bitmap_at(canvas, { 118, 80 }), 428);
    EXPECT_EQ(bitmap_at(canvas, { 93, 53 }), 433);
    EXPECT_EQ(bitmap_at(canvas, { 52, 175 }), 0) << "no flame without heat";
    // The animation is set by hand rather than stepped, so the fan frame is known without counting
    // ticks.
    kv.byte(168, 0x08).byte(169, 0x04).plenum_sensor_flags(1, kHeatOn);
    PictureAnimation a;
    a.fan_frame[0] = 2;
    canvas = paint(kv, false, a);
    EXPECT_EQ(bitmap_at(canvas, { 118, 80 }), 429);
    EXPECT_EQ(bitmap_at(canvas, { 93, 53 }), 434);
    EXPECT_EQ(bitmap_at(canvas, { 52, 175 }), 410);
    EXPECT_EQ(bitmap_at(canvas, { 51, 232 }), 420);
}

// --- Batch unload warning ---

TEST(BatchUnloadWarning, ShownOncePerOccurrence)
{
    // Batch mode with the unload switch on manual is the occurrence; batch_auto ends it.
    ImageBuilder batch_manual;
    batch_manual.byte(kDryingMode, 1).byte(kSwitchInputs, 0x02);
    ImageBuilder batch_auto;
    batch_auto.byte(kDryingMode, 1);

    SystemPicture picture;
    // take_batch_unload_warning returns true only on the first call of an occurrence and marks the
    // warning shown; repeats return false.
    EXPECT_TRUE(picture.take_batch_unload_warning(batch_manual));
    EXPECT_TRUE(picture.batch_unload_warning_shown());
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(picture.take_batch_unload_warning(batch_manual));

    // A tick without the condition clears the shown mark, so the next manual tick warns again.
    EXPECT_FALSE(picture.take_batch_unload_warning(batch_auto));
    EXPECT_FALSE(picture.batch_unload_warning_shown());
    EXPECT_TRUE(picture.take_batch_unload_warning(batch_manual)) << "comes again next time";
}

TEST(BatchUnloadWarning, OnlyTheSingleModulePictureWatches)
{
    // Neither manual unload outside batch mode nor batch on a two-module picture warns.
    ImageBuilder continuous;
    continuous.byte(kSwitchInputs, 0x02);
    ImageBuilder two_modules;
    two_modules.byte(kDryingMode, 1).byte(kSwitchInputs, 0x02).byte(kModuleIndex, 1);
    SystemPicture picture;
    EXPECT_FALSE(picture.take_batch_unload_warning(continuous));
    EXPECT_FALSE(picture.take_batch_unload_warning(two_modules));
}

// Painting only reads the picture's state: twice the same drawing, and the
// warning is still due afterwards (the 100 ms timer takes it).
TEST(SystemPicturePaint, DrawingTwiceLeavesTheStateAlone)
{
    ImageBuilder batch_manual;
    batch_manual.byte(kDryingMode, 1).byte(kSwitchInputs, 0x02);
    SystemPicture picture;
    // step advances the animation before the paints. Afterwards take_batch_unload_warning still
    // returns true, so neither the step nor the paints took the warning.
    picture.step(batch_manual);

    RecordingCanvas first;
    RecordingCanvas second;
    picture.paint(first, batch_manual, {});
    picture.paint(second, batch_manual, {});
    // calls() holds every recorded drawing call, so the two paints must match call for call.
    EXPECT_EQ(first.calls(), second.calls());
    EXPECT_FALSE(picture.batch_unload_warning_shown());
    EXPECT_TRUE(picture.take_batch_unload_warning(batch_manual));
}

// The picture keeps its texts' calls while the image and the units stay:
// whatever changes between paints, it draws what a fresh picture draws.
TEST(SystemPicturePaint, AKeptPictureDrawsWhatAFreshOneDraws)
{
    struct Step {
        const char* change;
        ImageBuilder image;
        bool metric;
    };
    // Each step copies the one before and changes one thing. steps(7) value-initialises metric to
    // false, so steps 3 to 5 draw in SI, and step 6 goes back to step 0's image and units.
    std::vector<Step> steps(7);
    steps[0].change = "first";
    steps[0].image.byte(kRunFlags, 0x80).byte(kUnloadFlagsB, 0x01).le16(kGrainTemp1, 180);
    steps[1] = steps[0];
    steps[1].change = "the same again";
    steps[2] = steps[1];
    steps[2].change = "a value";
    steps[2].image.le16(kGrainTemp1, 181);
    steps[3] = steps[2];
    steps[3].change = "the units";
    steps[3].metric = true;
    steps[4] = steps[3];
    steps[4].change = "two modules";
    steps[4].image.byte(kModuleIndex, 2);
    steps[5] = steps[4];
    steps[5].change = "the KV series";
    steps[5].image.byte(kModuleIndex, 1).byte(kDryerTypeSwitch, kPort | kKvSeries);
    steps[6] = steps[0];
    steps[6].change = "back to the first";
    SystemPicture picture;
    for (Step& s : steps) {
        // The kept picture is stepped first, and the fresh paint uses its animation, so only the
        // kept text calls could differ.
        picture.step(s.image);
        RecordingCanvas kept;
        picture.paint(kept, s.image, { s.metric });
        RecordingCanvas fresh;
        paint_system_picture(fresh, s.image, picture.animation(), { s.metric });
        EXPECT_EQ(kept.calls(), fresh.calls()) << s.change;
    }
}

// The key a window compares to leave a repaint out holds everything the
// picture is drawn from: ticks that draw alike share a key, and any tick
// that draws otherwise has another.
TEST(SystemPicturePaint, TheKeyChangesExactlyWhenTheDrawingDoes)
{
    // One thing moving at a time, each through its own frames; grain is
    // filling unless run_flags bit 7 says it is not.
    struct Case {
        const char* name;
        ImageBuilder image;
        bool animates;
    };
    // Each case moves one thing: fan/heater 1's flame and fan bits, filling with bit 7 clear,
    // unloading through unload flags B, or the rolls through output 0x08. Stopped sets bit 7 and
    // nothing else.
    std::vector<Case> cases(5);
    cases[0] = { "fan turning", {}, true };
    cases[0].image.byte(kRunFlags, 0x80).burner_output(1, kFlame).plenum_sensor_flags(1, kFanRunning);
    cases[1] = { "grain filling", {}, true };
    cases[1].image.byte(kRunFlags, 0x00);
    cases[2] = { "unloading", {}, true };
    cases[2].image.byte(kRunFlags, 0x80).byte(kUnloadFlagsB, 0x01);
    cases[3] = { "rolls turning", {}, true };
    cases[3].image.byte(kRunFlags, 0x80).byte(kOutputFlags, 0x08);
    cases[4] = { "stopped", {}, false };
    cases[4].image.byte(kRunFlags, 0x80);
    for (Case& c : cases) {
        // Two fan/heaters in every case, so the layout is the same across cases.
        c.image.byte(kFanHeaterIndex, 1);
        PictureAnimation a;
        std::optional<SystemPictureKey> last_key;
        RecordingCanvas last;
        int changes = 0;
        // Sixteen ticks give several changes of each counter, including the rolls, which move
        // every third tick.
        for (int tick = 0; tick < 16; ++tick) {
            a.step(c.image);
            RecordingCanvas now;
            paint_system_picture(now, c.image, a, {});
            const SystemPictureKey key = system_picture_key(c.image, a, {});
            if (last_key) {
                // From the second tick on, keys are equal exactly when the recorded calls are
                // equal, so the key misses no visible change and adds no needless one.
                EXPECT_EQ(key == *last_key, now.calls() == last.calls()) << c.name << ", tick " << tick;
                changes += !(key == *last_key);
            }
            last_key = key;
            last = std::move(now);
        }
        // A moving case must change its key at least once; the stopped case must never.
        EXPECT_EQ(changes > 0, c.animates) << c.name;
    }
    const ImageBuilder& image = cases[0].image;
    // Same image and animation, different units: the key must still differ, since SI changes the
    // texts.
    EXPECT_FALSE(system_picture_key(image, {}, { false }) == system_picture_key(image, {}, { true })) << "units";
}

}
}
