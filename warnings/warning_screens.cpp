/*
 * Draws the warning window's two screens onto a canvas and steps the bar of the link-lost screen.
 * LinkLostBar::step bounces the bar's position between 0 and kLastPosition, and
 * draw_link_lost_screen turns that position into a place on a fixed track. draw_warning_screen
 * reads the dryer flags and the warning's node and id from the status image, and takes the
 * warning's text from warning_text. It draws a headline only while blink_on is true, and chooses
 * the instruction lines by whether the warning is a fan/heater grain overheat and whether
 * emergency cooling or cool down is on. The bar's two fields are the only state kept between
 * calls.
 */
#include "warnings/warning_screens.h"

#include "common/nodes.h"
#include "warnings/warning_table.h"

#include <cstdio>
#include <string>

namespace halcyr::warnings {

namespace {

using gfx::Color;
using gfx::HAlign;
using gfx::Rect;
using gfx::TextStyle;

constexpr Color kTrackGreen { 0, 125, 0 };
constexpr Color kTrackEdge { 20, 50, 20 };
constexpr Color kBarBlue { 0, 0, 150 };
constexpr Color kRuleRed { 255, 0, 0 };
constexpr Color kHeadlineRed { 255, 0, 0 };
constexpr Color kHeadlineBlue { 0, 0, 255 };
constexpr Color kGrainTempBlue { 0, 0, 100 };
constexpr Color kInstructionGreen { 0, 255, 0 };
constexpr Color kInstructionBlue { 0, 0, 200 };
constexpr Color kCautionRed { 175, 0, 0 };

// dryer_flags
constexpr int kCoolDownBit = 1;
constexpr int kEmergencyCoolingBit = 4;

// The fan/heater warning id whose table text is "BURNER #@ GRAIN OVERHEAT"; it is tested together
// with the node kind, since other nodes use id 5 for other warnings.
constexpr int kBurnerGrainOverheat = 5;

// Every line of the warning screen is centred inside its rectangle, so only the font and colour
// vary.
TextStyle centred(gfx::Font font, Color color) { return { font, color, HAlign::Center }; }

}

// Reaching an end costs a step of its own. From 12 moving right: 13, then 13 again with the
// direction flipped, then 12, so the bar rests one tick at each end.
void LinkLostBar::step()
{
    if (moving_right) {
        if (position >= kLastPosition)
            moving_right = false;
        else
            ++position;
    } else {
        if (position <= 0)
            moving_right = true;
        else
            --position;
    }
}

void draw_link_lost_screen(gfx::Canvas& canvas, const LinkLostBar& bar)
{
    canvas.draw_text({ 5, 5, 325, 50 }, "Trying to Reconnect...", { { 24, 700 }, kBarBlue, HAlign::Left });

    canvas.draw_line({ 105, 70 }, { 255, 70 }, 10, kTrackGreen);
    canvas.draw_line({ 105, 65 }, { 255, 65 }, 1, kTrackEdge);
    canvas.draw_line({ 105, 75 }, { 255, 75 }, 1, kTrackEdge);

    // Each position is 10 pixels along the track. Position 0 draws 105..120 and position 13 draws
    // 235..250, so the 15-pixel bar stays inside the 105..255 track.
    const int x = 105 + 10 * bar.position;
    canvas.draw_line({ x, 70 }, { x + 15, 70 }, 6, kBarBlue);
}

// Selections 0, 1 and 2 map to sensors 1, 2 and 3; any other value gives 0 rather than reading a
// sensor.
int selected_grain_temp(const link::StatusImage& image)
{
    switch (image.u8(link::offset::grain_temp_select)) {
    case 0: return image.grain_temp(1);
    case 1: return image.grain_temp(2);
    case 2: return image.grain_temp(3);
    default: return 0;
    }
}

void draw_warning_screen(gfx::Canvas& canvas, const link::StatusImage& image, bool blink_on)
{
    // Both flags come from the same dryer_flags field and may both be set. The headline below then
    // shows EMERGENCY COOLING and not the cool-down time.
    const bool emergency_cooling = image.bit(link::offset::dryer_flags, kEmergencyCoolingBit);
    const bool cool_down = image.bit(link::offset::dryer_flags, kCoolDownBit);
    const unsigned node_id = image.warning_node_id();
    const unsigned warning_id = image.warning_id();

    canvas.draw_line({ 25, 50 }, { 405, 50 }, 2, kRuleRed);
    canvas.draw_line({ 25, 100 }, { 405, 100 }, 2, kRuleRed);

    canvas.draw_text({ 0, 65, 430, 80 }, warning_text(node_id, warning_id), centred({ 14, 300 }, gfx::colors::white));

    // With blink_on false no headline is drawn, so the headline flashes as the caller toggles the
    // flag while the rules and warning text stay put.
    if (blink_on) {
        if (emergency_cooling) {
            canvas.draw_text({ 25, 0, 405, 25 }, "EMERGENCY COOLING", centred({ 30, 900 }, kHeadlineBlue));
        } else if (cool_down) {
            const link::MinSec left = image.cool_down_time_left();
            char text[32];
            // Seconds are padded to two digits: 3 minutes 7 seconds gives "COOL DOWN: 3:07".
            std::snprintf(text, sizeof text, "COOL DOWN: %d:%02d", left.minutes, left.seconds);
            canvas.draw_text({ 25, 5, 405, 45 }, text, centred({ 40, 900 }, kHeadlineBlue));
        } else {
            canvas.draw_text({ 25, 0, 405, 50 }, "WARNING!", centred({ 50, 900 }, kHeadlineRed));
        }
    }

    if (emergency_cooling) {
        // Degrees F as the board reports them, whatever units the panel shows.
        const std::string text = "GRAIN TEMPERATURE: " + std::to_string(selected_grain_temp(image)) + " " + std::string(gfx::kDegree) + " F";
        canvas.draw_text({ 25, 28, 405, 50 }, text, centred({ 20, 500 }, kGrainTempBlue));
    }

    const gfx::Font instruction { 16, 900 };
    canvas.draw_text({ 25, 200, 405, 225 }, "PRESS STOP BUTTON TO CLEAR", centred(instruction, kInstructionGreen));

    const bool fan_heater = node_kind(node_id) == NodeKind::FanHeater;
    // Only a fan/heater node with warning 5 counts, matching slot 5 of that node's row in the
    // warning table.
    const bool grain_overheat = fan_heater && warning_id == kBurnerGrainOverheat;
    // Once emergency cooling is running, the prompt to start it is replaced by a caution to keep
    // watching the dryer.
    if (grain_overheat) {
        if (emergency_cooling) {
            canvas.draw_text({ 25, 220, 405, 250 }, "WARNING: CONTINUE TO MONITOR DRYER", centred(instruction, kCautionRed));
            canvas.draw_text({ 25, 270, 405, 290 }, "AND TEMPERATURES!", centred(instruction, kCautionRed));
        } else {
            canvas.draw_text({ 25, 220, 405, 250 }, "PRESS START FOR EMERGENCY COOLING", centred(instruction, kInstructionBlue));
            // The longest line of the screen: at the common size it runs out
            // of the window on both sides, so it is drawn a size smaller
            // across the window's width, still centred on the others.
            canvas.draw_text({ 5, 250, 425, 270 }, "WARNING: BEFORE ENTERING EMERGENCY COOLING INPSPECT", centred({ 14, 900 }, kCautionRed));
            canvas.draw_text({ 25, 270, 405, 290 }, "DRYER FOR CAUSE OF TEMPERATURE HI LIMIT!", centred(instruction, kCautionRed));
        }
    }

    // A grain overheat's instruction holds the same line; START then means
    // emergency cooling, not a restart, so its text wins.
    if (cool_down && !grain_overheat)
        canvas.draw_text({ 25, 220, 405, 250 }, "PRESS START TO RESTART DRYER", centred(instruction, kInstructionBlue));
}

}
