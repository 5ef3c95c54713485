#pragma once

#include "link/status_image.h"
#include "platform/canvas.h"

#include <cstdint>
#include <string>

// The dryer status bar across the top right of the screen and the button
// bar along the bottom. The status bar says in one line of large text what
// the dryer is doing; the first message that applies wins.
namespace halcyr::status {

struct StatusBarInputs {
    bool metric_units = false;
    bool blink_on = true; // the blink phase of the 175 ms timer
};

// Which message the bar shows, in order of precedence.
enum class StatusRule : std::uint8_t {
    AirSwitchDisabled,
    McAutoCountdown,
    TemperatureHold,
    Loading,
    CenterAdjust,
    Unloading,
    UnloadHold,
    DryerStarted,
    CoolingDown,
    DryerStopped,
};

struct StatusMessage {
    StatusRule rule = StatusRule::DryerStopped;
    std::string text;
    gfx::Color color = gfx::colors::green;
    gfx::Font font { 34, 900 };
    bool blinks = false; // drawn only while the blink phase is on

    bool drawn(bool blink_on) const { return !blinks || blink_on; }
};

// Where the message goes, centred, in client pixels.
inline constexpr gfx::Rect kStatusTextRect { 5, 0, 390, 45 };
// The window's size; the client area inside its edge is smaller, and the
// background fill covers it whatever the edge.
inline constexpr gfx::Rect kStatusBarArea { 0, 0, 400, 40 };
inline constexpr gfx::Rect kButtonBarArea { 0, 0, 640, 55 };

// The message the bar shows for this image, whether or not the blink phase
// lets it be drawn now.
StatusMessage status_bar_message(const link::StatusImage& image, bool metric_units);

// Fills the bar black and draws the message unless it blinks and the phase is off.
void paint_status_bar(gfx::Canvas& canvas, const link::StatusImage& image, const StatusBarInputs& inputs);

// The button bar has nothing of its own but its light grey background; the
// menu buttons are the main window's and sit over it.
void paint_button_bar(gfx::Canvas& canvas);

}
