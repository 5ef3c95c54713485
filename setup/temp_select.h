#pragma once

#include "link/status_image.h"
#include "platform/canvas.h"
#include "setup/temperature_editor.h"

#include <cstddef>
#include <optional>
#include <vector>

// The temperature selection screen without its widgets: which setpoint each
// button edits, which buttons show for the drying mode, and the two panels'
// paintings.
namespace halcyr::setup {

enum class TempSetpoint {
    Plenum1,
    Plenum2,
    Plenum3,
    Plenum4,
    Plenum5,
    Plenum6,
    Plenum1Low,
    Plenum2Low,
    Grain,
    GrainHigh,
    GrainLow,
};

// Where the setpoint is reported and requested (its parameter id).
std::size_t setpoint_offset(TempSetpoint setpoint);
std::size_t setpoint_row(TempSetpoint setpoint);
// The limits the temperature screen edits the setpoint with.
TemperatureLimits setpoint_limits(TempSetpoint setpoint);
// The limits MISC edits any of the grain setpoints with.
inline constexpr TemperatureLimits kMiscGrainLimits { 50, 160, 105 };

namespace temp_button {
constexpr int plenum_6 = 34848;
constexpr int plenum_5 = 34849;
constexpr int plenum_4 = 34850;
constexpr int plenum_3 = 34851;
constexpr int plenum_2 = 34852;
constexpr int plenum_1 = 34853;
constexpr int grain = 34854;
constexpr int grain_high = 36966;
constexpr int grain_low = 36967;
constexpr int plenum_1_low = 36969;
constexpr int plenum_1_high = 36970;
constexpr int plenum_2_low = 36971;
constexpr int plenum_2_high = 36972;
}

// The setpoint a button press edits now, or nothing when the dryer has too
// few fan/heaters for it.
std::optional<TempSetpoint> setpoint_for_button(int button_id, const link::StatusImage& image);

struct ButtonShown {
    int id;
    bool shown;
    bool operator==(const ButtonShown&) const = default;
};

// The plenum panel's buttons to show and hide. In a drying mode other than
// continuous flow or staged batch the list is empty: they stay as they were.
std::vector<ButtonShown> plenum_button_visibility(const link::StatusImage& image);
std::vector<ButtonShown> grain_button_visibility(const link::StatusImage& image);

// " %3d °F " or " %3d °C ": a setpoint as the panels print it.
std::string setpoint_text(int fahrenheit, bool metric_units);

void paint_plenum_setpoint_panel(gfx::Canvas& canvas, const link::StatusImage& image);
void paint_grain_setpoint_panel(gfx::Canvas& canvas, const link::StatusImage& image);

}
