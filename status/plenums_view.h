#pragma once

#include "link/status_image.h"
#include "platform/canvas.h"

#include <cstdint>
#include <string>

// The plenums view: for every plenum its temperature, its setpoint and the
// state of its burner, laid out for one, two, three, four or six plenums.
namespace halcyr::status {

struct PlenumsViewInputs {
    bool metric_units = false;
};

enum class PlenumLayout : std::uint8_t { None, One, Two, Three, Four, Six };

// A KV series dryer always has the one-plenum layout; otherwise the number
// of fan/heaters decides. An index outside the table draws no layout.
PlenumLayout plenum_layout(const link::StatusImage& image);

enum class BurnerState : std::uint8_t {
    Purging,
    Igniting,
    SensorShorted,
    SensorOpen,
    HighFire,
    LowFire,
    BurnerOn, // one-plenum layout of a KV series dryer with AUX 1 set
    BurnerOff,
};

// The state of plenum n's burner, first that applies. Up to three plenums
// the sensor faults come from the board's sensor flags; with four or six
// they come from the temperature itself (above 260 F shorted, below -35 F open).
BurnerState burner_state(const link::StatusImage& image, int plenum, PlenumLayout layout);

struct BurnerText {
    std::string text;
    gfx::Color color;
};
// The words and colour for a state. Sensor faults name the plenum in the
// four- and six-plenum layouts. The one-plenum layout writes purging and
// igniting on two lines; this is the one-line form.
BurnerText burner_text(BurnerState state, int plenum, PlenumLayout layout);

// The size the coordinates below are given in; the window's client area
// (inside its caption and edges) is a little smaller and clips the rest.
inline constexpr gfx::Rect kPlenumsViewArea { 0, 0, 400, 175 };

void paint_plenums_view(gfx::Canvas& canvas, const link::StatusImage& image, const PlenumsViewInputs& inputs);

}
