#pragma once

#include "link/parameters.h"
#include "link/status_image.h"
#include "platform/canvas.h"

#include <cstdint>
#include <string_view>

// The metering roll speed gauges: vertical bars of the speeds the knob (or
// the touch screen) adjusts, painted in the metering roll speed screen.
namespace halcyr::status {

// Which gauges the screen shows; the screen chooses by scheme.
enum class GaugePanel : std::uint8_t {
    Empty,          // nothing to adjust in this scheme
    ManualSpeed,    // the normal speed
    TwoSpeeds,      // low and high
    HighSpeedOnly,  // ON / OFF operation runs at the high speed
    AutomaticSpeed, // the variable speed of advanced moisture control
    ThreeSpeeds,    // low, normal and high
};

// The speeds by the selector's values.
enum class MeteringSpeed : std::uint8_t { Low = 0, Normal = 1, High = 2 };

// The working value of `speed` in the knob block.
std::uint8_t speed_value(const link::KnobBlock& block, MeteringSpeed speed);
// The speed the selector names; none for a selector past the three speeds.
bool selects(const link::KnobBlock& block, MeteringSpeed speed);

// One gauge.
struct Gauge {
    int x = 0;                    // the bar's left edge; the frame runs from x - 30 to x + 70
    int value = 0;                // percent as reported; the bar shows 0..100 of it
    std::string_view title;
    bool knob_adjusts = false;    // red bar and value
    bool disabled = false;        // grey bar
    int title_left = -1;          // left end of the title; centred over the frame when -1
};

inline constexpr gfx::Color kGaugeBarBlue { 0, 0, 100 };
inline constexpr gfx::Color kGaugeBarGrey { 100, 100, 100 };
inline constexpr int kGaugeBarBottom = 350;
inline constexpr int kGaugeBarTop = 50; // where 100 % reaches

void paint_gauge(gfx::Canvas& canvas, const Gauge& gauge);

struct GaugeView {
    GaugePanel panel = GaugePanel::Empty;
    link::KnobBlock working;
    // The three-speed panel's low and high speeds follow the normal one
    // (15 % tracking) and are drawn disabled.
    bool lock = false;
};

// The panel's gauges over the dialog's background; reads the live copy for
// the titles, the automatic mode and its notice.
void paint_metering_gauges(gfx::Canvas& canvas, const GaugeView& view, const link::StatusImage& live);

}
