/*
 * Checks the metering-speed gauges drawn by paint_gauge and paint_metering_gauges. Every draw call
 * is recorded on a RecordingCanvas, and each gauge's bar and value are found by position. A single
 * gauge is tested for how its value maps to bar height and printed text. The panel tests build a
 * status image with ImageBuilder and check which gauges appear, which one the selector marks red
 * and which ones the lock turns grey. The gauges sit at x 60, 185 and 310 for low, main and high.
 */
#include "status/metering_gauges.h"

#include "fixtures.h"
#include "platform/recording_canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halcyr::status {
namespace {

using gfx::Color;
using gfx::Rect;
using gfx::RecordingCanvas;
using testing::ImageBuilder;
namespace colors = gfx::colors;
namespace off = link::offset;

// Fills in this grey are the unfilled part of a bar, so they are skipped when looking for the bar
// itself.
constexpr Color kMenu = colors::menu_grey;

// The bar of the gauge at `x`: the filled part (its colour and top), or
// nothing when the bar is empty.
struct Bar {
    std::optional<Color> color;
    // The top stays at the bottom when no coloured fill is found, which is how an empty bar reads.
    int top = kGaugeBarBottom;
};

Bar bar_at(const RecordingCanvas& canvas, int x)
{
    Bar bar;
    // The last matching fill is kept, so if a bar is painted over, the final one wins.
    for (const auto& f : canvas.all<RecordingCanvas::FillRect>())
        if (f.rect.left == x && f.rect.bottom == kGaugeBarBottom && f.color != kMenu) {
            bar.color = f.color;
            bar.top = f.rect.top;
        }
    return bar;
}

// The value printed under the gauge at `x`.
std::optional<RecordingCanvas::Text> value_at(const RecordingCanvas& canvas, int x)
{
    // The value box starts 30 pixels left of the bar and at y 360, below the bar's frame, and the
    // first match is taken.
    for (const auto& t : canvas.texts())
        if (t.rect.left == x - 30 && t.rect.top == 360)
            return t;
    return std::nullopt;
}

TEST(MeteringGauge, TheBarStandsOnItsScaleAndTheValuePrintsAsReported)
{
    struct Case {
        int value;
        int bar_top;       // kGaugeBarBottom: empty
        bool menu_above;   // the unfilled part drawn above it
        const char* printed;
    };
    // The scale spans 300 pixels for 0 to 100, so the top is 350 - 3 × value: 50 gives 200. The
    // value prints times ten (50 as 500, and 0 padded as "  0"), while the bar is held to 0..100,
    // so 255 fills to 50 and -5 stays empty.
    const Case cases[] = {
        { 100, 50, false, "1000" },
        { 0, 350, true, "  0" },
        { 50, 200, true, "500" },
        { 255, 50, false, "2550" }, // the board may send anything: the bar stays inside
        { -5, 350, true, "-50" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RecordingCanvas canvas;
        paint_gauge(canvas, { 185, c.value, "MANUAL SPEED" });
        const Bar bar = bar_at(canvas, 185);
        EXPECT_EQ(bar.top, c.bar_top);
        EXPECT_EQ(bar.color.has_value(), c.bar_top < kGaugeBarBottom);
        bool menu = false;
        for (const auto& f : canvas.all<RecordingCanvas::FillRect>())
            menu |= f.color == kMenu && f.rect == Rect { 185, 50, 220, c.bar_top };
        EXPECT_EQ(menu, c.menu_above);
        ASSERT_TRUE(value_at(canvas, 185));
        EXPECT_EQ(value_at(canvas, 185)->text, c.printed);
        // No fill may rise above y 50, the top of the scale, even for an out-of-range value.
        for (const auto& f : canvas.all<RecordingCanvas::FillRect>())
            EXPECT_GE(f.rect.top, 50) << "nothing above the scale";
    }
}

TEST(MeteringGauge, FrameScaleAndTitleSitAroundTheBar)
{
    RecordingCanvas canvas;
    paint_gauge(canvas, { 185, 40, "MAIN SP" });
    const auto frames = canvas.all<RecordingCanvas::Frame>();
    ASSERT_EQ(frames.size(), 2u);
    // The outer frame spans x - 30 to x + 70. The bar's frame spans x - 2 to x + 37 and runs from
    // 48 to 352 around the bar's 50..350.
    EXPECT_EQ(frames[0].rect, (Rect { 155, 30, 255, 400 }));
    EXPECT_EQ(frames[1].rect, (Rect { 183, 48, 222, 352 }));
    for (const char* mark : { "-100%", "-75%", "-50%", "-25%", "-0%" }) {
        auto t = canvas.find_text(mark);
        ASSERT_TRUE(t) << mark;
        EXPECT_GE(t->rect.left, 222) << mark << " clear of the bar's frame";
        EXPECT_LE(t->rect.right, 255) << mark;
        EXPECT_EQ(t->style.font, (gfx::Font { 14, 500 }));
    }
    EXPECT_EQ(canvas.find_text("-100%")->rect.top, 42);
    EXPECT_EQ(canvas.find_text("-0%")->rect.top, 340);
    auto title = canvas.find_text("MAIN SP");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->rect.top, 2);
    // The outer frame's centre is (155 + 255) / 2 = 205.
    EXPECT_EQ((title->rect.left + title->rect.right) / 2, 205) << "centred over the frame";
}

struct PanelCase {
    const char* what;
    GaugePanel panel;
    link::KnobBlock working; // selector, high, normal, low
    bool lock;
    ImageBuilder live;
    // Each gauge drawn: its x, the colour of its bar and of its value.
    struct Drawn {
        int x;
        Color bar;
        Color value = colors::violet;
    };
    std::vector<Drawn> bars;
    std::vector<std::string> texts;
};

TEST(MeteringGauges, EachPanelDrawsItsGaugesAndTheKnobsOneRed)
{
    const Color blue = kGaugeBarBlue;
    const Color grey = kGaugeBarGrey;
    const Color red = colors::red;
    // Selectors 0, 1 and 2 pick low, main and high, and the knob's gauge gets a red bar and a red
    // value while the others stay blue. The lock greys low and high but keeps the knob's value
    // red. The knob values 80, 50 and 20 print as 800, 500 and 200. Two-speed and high-only panels
    // leave gauges out, and each case lists only the gauges drawn.
    const PanelCase cases[] = {
        { "three speeds, the knob on low", GaugePanel::ThreeSpeeds, { 0, 80, 50, 20 }, false, ImageBuilder(),
            { { 60, red, red }, { 185, blue }, { 310, blue } }, { "LOW SP", "MAIN SP", "HIGH SP", "200", "500", "800" } },
        { "three speeds, the knob on normal", GaugePanel::ThreeSpeeds, { 1, 80, 50, 20 }, false, ImageBuilder(),
            { { 60, blue }, { 185, red, red }, { 310, blue } }, {} },
        { "three speeds, the knob on high", GaugePanel::ThreeSpeeds, { 2, 80, 50, 20 }, false, ImageBuilder(),
            { { 60, blue }, { 185, blue }, { 310, red, red } }, {} },
        { "a selector past the three speeds marks none", GaugePanel::ThreeSpeeds, { 5, 80, 50, 20 }, false, ImageBuilder(),
            { { 60, blue }, { 185, blue }, { 310, blue } }, {} },
        { "tracking locks low and high", GaugePanel::ThreeSpeeds, { 1, 80, 50, 20 }, true, ImageBuilder(),
            { { 60, grey }, { 185, red, red }, { 310, grey } }, {} },
        { "a locked gauge the knob adjusts: grey bar, red value", GaugePanel::ThreeSpeeds, { 0, 80, 50, 20 }, true, ImageBuilder(),
            { { 60, grey, red }, { 185, blue }, { 310, grey } }, {} },
        { "two speeds", GaugePanel::TwoSpeeds, { 2, 80, 50, 20 }, false, ImageBuilder(), { { 60, blue }, { 310, red, red } },
            { "LOW SP", "HIGH SP" } },
        { "high speed only", GaugePanel::HighSpeedOnly, { 2, 80, 50, 20 }, false, ImageBuilder(), { { 310, red, red } }, { "HIGH SPEED", "800" } },
        { "manual speed", GaugePanel::ManualSpeed, { 1, 80, 50, 20 }, false, ImageBuilder().byte(off::mc_scheme, 0x85), { { 185, red, red } },
            { "MANUAL SPEED", "500" } },
        { "manual speed, moisture 5 speed", GaugePanel::ManualSpeed, { 1, 80, 50, 20 }, false, ImageBuilder().byte(off::mc_scheme, 0x84),
            { { 185, red, red } }, { "5 SPEED MED" } },
        { "manual speed in staged batch", GaugePanel::ManualSpeed, { 1, 80, 50, 20 }, false,
            ImageBuilder().byte(off::mc_scheme, 0x84).byte(off::drying_mode, 1), { { 185, red, red } }, { "BATCH" } },
        { "automatic speed before automatic mode is grey", GaugePanel::AutomaticSpeed, { 1, 80, 50, 20 }, false,
            ImageBuilder().byte(off::mc_auto_countdown, 0), { { 185, grey, red } }, { "AUTOMATIC SPEED", "500" } },
        { "automatic speed counting down", GaugePanel::AutomaticSpeed, { 0, 80, 50, 20 }, false,
            ImageBuilder().byte(off::mc_auto_countdown, 7), { { 185, blue } }, {} },
        { "automatic mode shows the board's speed and the notice", GaugePanel::AutomaticSpeed, { 1, 80, 50, 20 }, false,
            ImageBuilder().byte(off::mc_auto_countdown, 7).byte(off::mc_type, 3).byte(off::meter_roll_med_speed, 64), { { 185, red, red } },
            { "640", "NOTE:  The dryer has", "entered automatic mode.", "selector switch." } },
        { "nothing to adjust", GaugePanel::Empty, { 1, 80, 50, 20 }, false, ImageBuilder(), {}, {} },
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingCanvas canvas;
        paint_metering_gauges(canvas, { c.panel, c.working, c.lock }, c.live.image());
        // Each gauge draws two frames, so the count proves that no extra gauge was drawn.
        EXPECT_EQ(canvas.all<RecordingCanvas::Frame>().size(), 2 * c.bars.size());
        for (const auto& [x, color, value] : c.bars) {
            const Bar bar = bar_at(canvas, x);
            ASSERT_TRUE(bar.color) << "gauge at " << x;
            EXPECT_EQ(*bar.color, color) << "gauge at " << x;
            ASSERT_TRUE(value_at(canvas, x));
            EXPECT_EQ(value_at(canvas, x)->style.color, value) << "gauge at " << x;
        }
        // Texts are only checked for presence, so an empty list adds no check.
        for (const std::string& t : c.texts)
            EXPECT_TRUE(canvas.has_text(t)) << t;
    }
    // The notice only in automatic mode.
    RecordingCanvas counting;
    // Counting down alone, without mc_type 3 as in the automatic-mode case, leaves the notice out.
    paint_metering_gauges(counting, { GaugePanel::AutomaticSpeed, { 1, 80, 50, 20 }, false }, ImageBuilder().byte(off::mc_auto_countdown, 7).image());
    EXPECT_FALSE(counting.has_text("NOTE:  The dryer has"));
}

TEST(MeteringGauges, TheRedGaugeFollowsTheSelectorFromOnePaintToTheNext)
{
    // The selector is 2 first and then 0 on the same block, and each paint marks the selector it
    // is given.
    link::KnobBlock working { 2, 70, 50, 30 };
    RecordingCanvas first;
    paint_metering_gauges(first, { GaugePanel::TwoSpeeds, working, false }, link::StatusImage());
    working.selector = 0;
    RecordingCanvas second;
    paint_metering_gauges(second, { GaugePanel::TwoSpeeds, working, false }, link::StatusImage());
    EXPECT_EQ(*bar_at(first, 310).color, colors::red);
    EXPECT_EQ(*bar_at(first, 60).color, kGaugeBarBlue);
    EXPECT_EQ(*bar_at(second, 310).color, kGaugeBarBlue);
    EXPECT_EQ(*bar_at(second, 60).color, colors::red);
}

}
}
