/*
 * Paints the metering roll speed gauges. paint_metering_gauges picks the gauges for the panel and
 * takes each speed, and whether the selector names it, from the working knob block. It hands each
 * Gauge to paint_gauge, which draws the frame, bar, value, scale marks and title at fixed pixel
 * positions. The live status image only picks titles and supplies the automatic mode's value, grey
 * state and notice. No state is kept between calls.
 */
#include "status/metering_gauges.h"

#include <algorithm>
#include <cstdio>

namespace halcyr::status {

namespace {

// The left and right frame edges are offsets from the bar's x. The top and bottom are absolute, so
// every gauge shares one vertical layout.
constexpr int kFrameLeft = -30;  // from the bar's x
constexpr int kFrameRight = 70;
constexpr int kFrameTop = 30;
constexpr int kFrameBottom = 400;
constexpr int kBarWidth = 35;
// Three pixels per percent spans the 300 pixels from kGaugeBarTop to kGaugeBarBottom, so 100 %
// fills the bar exactly.
constexpr int kPixelsPerPercent = 3;
constexpr int kValueTop = 360;
constexpr int kValueHeight = 36;
constexpr int kTitleTop = 2;
constexpr int kTitleHalfWidth = 100;

constexpr gfx::Font kValueFont { 40, 900 };
constexpr gfx::Font kMarkFont { 14, 500 };
constexpr gfx::Font kTitleFont { 25, 900 };

struct Mark {
    int y;
    std::string_view text;
};
constexpr Mark kMarks[] = { { 42, "-100%" }, { 115, "-75%" }, { 190, "-50%" }, { 265, "-25%" }, { 340, "-0%" } };

constexpr std::string_view kAutomaticNotice[] = {
    "NOTE:  The dryer has", "entered automatic mode.", "No manual adjustments", "are allowed in this mode.",
    "To make adjustments,", "switch to manual mode", "using the UNLOAD", "selector switch.",
};
// One top for each of the eight notice lines. The larger step from 145 to 170 separates the two
// sentences.
constexpr int kNoticeTops[] = { 100, 115, 130, 145, 170, 185, 200, 215 };
// Only the left and right edges are used; each line takes its own top and a 15-pixel height.
constexpr gfx::Rect kNoticeColumn { 3, 0, 145, 0 };

// The advanced moisture control's state when it runs the rolls itself.
constexpr std::uint8_t kMcTypeAutomatic = 3;

std::string_view manual_title(const link::StatusImage& live)
{
    // A staged batch wins over the scheme number when both apply.
    if (live.staged_batch())
        return "BATCH";
    if (live.mc_scheme_number() == 4)
        return "5 SPEED MED";
    return "MANUAL SPEED";
}

}

std::uint8_t speed_value(const link::KnobBlock& block, MeteringSpeed speed)
{
    switch (speed) {
    case MeteringSpeed::Low: return block.low;
    case MeteringSpeed::Normal: return block.normal;
    case MeteringSpeed::High: return block.high;
    }
    return 0;
}

// Compares the selector byte with the enum value, so a selector of 3 or more matches no speed and
// no gauge turns red.
bool selects(const link::KnobBlock& block, MeteringSpeed speed) { return block.selector == static_cast<std::uint8_t>(speed); }

void paint_gauge(gfx::Canvas& canvas, const Gauge& g)
{
    const int frame_left = g.x + kFrameLeft;
    const int frame_right = g.x + kFrameRight;
    canvas.draw_frame({ frame_left, kFrameTop, frame_right, kFrameBottom }, 2, gfx::colors::black);

    // The board may report anything; the bar stays inside its scale, the
    // number below says what was reported.
    const int filled = std::clamp(g.value, 0, 100) * kPixelsPerPercent;
    // With a value of 40, 120 pixels are filled: the bar rises from 350 to 230 and grey covers 50
    // to 230. A value of 150 clamps to 100 and leaves no grey, and a negative value draws only
    // grey.
    const int bar_top = kGaugeBarBottom - filled;
    // Disabled outranks the knob, so a locked gauge stays grey even when the selector names it.
    const gfx::Color bar = g.disabled ? kGaugeBarGrey : g.knob_adjusts ? gfx::colors::red : kGaugeBarBlue;
    if (bar_top > kGaugeBarTop)
        canvas.fill_rect({ g.x, kGaugeBarTop, g.x + kBarWidth, bar_top }, gfx::colors::menu_grey);
    if (filled > 0)
        canvas.fill_rect({ g.x, bar_top, g.x + kBarWidth, kGaugeBarBottom }, bar);
    canvas.draw_frame({ g.x - 2, kGaugeBarTop - 2, g.x + kBarWidth + 2, kGaugeBarBottom + 2 }, 2, gfx::colors::black);

    char value[16];
    // The printed number is ten times the reported value, padded to three places: 7 prints " 70"
    // and 40 prints "400".
    std::snprintf(value, sizeof value, "%3d", g.value * 10);
    canvas.draw_text({ frame_left, kValueTop, frame_right, kValueTop + kValueHeight }, value,
        { kValueFont, g.knob_adjusts ? gfx::colors::red : gfx::colors::violet, gfx::HAlign::Center, gfx::VAlign::Center });

    // In the frame's rightmost pixels, but clear of the bar's frame: the
    // dash is the tick at the bar's edge.
    for (const Mark& m : kMarks)
        canvas.draw_text({ g.x + kBarWidth + 2, m.y, frame_right - 2, m.y + kMarkFont.height }, m.text, { kMarkFont, gfx::colors::black });

    // A negative title_left centres a 200-pixel title box over the frame's midpoint at x + 20.
    // Otherwise the title is left-aligned in a 300-pixel box that starts at title_left.
    const gfx::TextStyle title { kTitleFont, gfx::colors::black, g.title_left < 0 ? gfx::HAlign::Center : gfx::HAlign::Left };
    const int centre = (frame_left + frame_right) / 2;
    const gfx::Rect title_rect = g.title_left < 0
        ? gfx::Rect { centre - kTitleHalfWidth, kTitleTop, centre + kTitleHalfWidth, kFrameTop }
        : gfx::Rect { g.title_left, kTitleTop, g.title_left + 3 * kTitleHalfWidth, kFrameTop };
    canvas.draw_text(title_rect, g.title, title);
}

void paint_metering_gauges(gfx::Canvas& canvas, const GaugeView& view, const link::StatusImage& live)
{
    using S = MeteringSpeed;
    const link::KnobBlock& w = view.working;
    // Each gauge reads its speed from the working block and is coloured red when the selector
    // names that speed.
    auto gauge = [&](int x, S speed, std::string_view title, bool disabled = false) {
        paint_gauge(canvas, { x, speed_value(w, speed), title, selects(w, speed), disabled });
    };
    switch (view.panel) {
    case GaugePanel::Empty:
        break;
    case GaugePanel::ManualSpeed:
        gauge(185, S::Normal, manual_title(live));
        break;
    case GaugePanel::TwoSpeeds:
        gauge(60, S::Low, "LOW SP");
        gauge(310, S::High, "HIGH SP");
        break;
    case GaugePanel::HighSpeedOnly:
        gauge(310, S::High, "HIGH SPEED");
        break;
    case GaugePanel::AutomaticSpeed: {
        // In automatic mode the gauge shows the live medium roll speed instead of the working
        // normal speed, and the notice is painted beside it.
        const bool automatic = live.u8(link::offset::mc_type) == kMcTypeAutomatic;
        const int value = automatic ? live.u8(link::offset::meter_roll_med_speed) : w.normal;
        // The gauge is greyed while the automatic countdown byte is zero. A title_left of 115
        // starts the left-aligned title left of this frame, whose left edge is at 155.
        paint_gauge(canvas, { 185, value, "AUTOMATIC SPEED", selects(w, S::Normal), live.u8(link::offset::mc_auto_countdown) == 0, 115 });
        if (automatic) {
            const gfx::TextStyle note { kMarkFont, gfx::colors::black, gfx::HAlign::Left };
            for (std::size_t i = 0; i < std::size(kAutomaticNotice); ++i)
                canvas.draw_text({ kNoticeColumn.left, kNoticeTops[i], kNoticeColumn.right, kNoticeTops[i] + 15 }, kAutomaticNotice[i], note);
        }
        break;
    }
    case GaugePanel::ThreeSpeeds:
        // With the lock on, low and high are drawn grey while the main speed keeps its colours.
        gauge(60, S::Low, "LOW SP", view.lock);
        gauge(185, S::Normal, "MAIN SP");
        gauge(310, S::High, "HIGH SP", view.lock);
        break;
    }
}

}
