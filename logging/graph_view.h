#pragma once

#include "logging/graph_data.h"
#include "platform/canvas.h"

#include <cstdint>
#include <string>

// The graph's plot area (DRAW_GRAPH_WINDOW), drawn from one window of the
// graph log: grid, each visible curve with its five scale labels, the grey
// margins, three time labels and how far back the window is.
namespace halcyr::logging {

// The plot area's size; the coordinates of the drawing are in it.
inline constexpr gfx::Rect kGraphPlotArea { 0, 0, 380, 220 };

struct GraphPlotState {
    const GraphData& window;
    std::uint8_t traces = 0; // bit per GraphCurve
};

void paint_graph_plot(gfx::Canvas& canvas, const GraphPlotState& state);

// A curve's value as its scale labels print it: moisture "15.5%",
// temperatures "105F" (degrees Fahrenheit whatever the panel's units), the
// metering-roll output "42%".
std::string graph_value_text(GraphCurve curve, int value);

// A record's time in 12-hour form, "3:07PM", with the date for the middle
// label: "3:07PM 3/05".
std::string graph_time_text(const SampleRecord& record, bool with_date);

// "[-3 HR]", or "[END]" when the window cannot move further back.
std::string graph_hours_back_text(const GraphData& window);

// The curve's colour and its labels' colour.
gfx::Color graph_curve_color(GraphCurve curve);
gfx::Color graph_label_color(GraphCurve curve);

// Height above the base line of a value on a scale: 0 at l0, 180 at the top level.
int graph_point_height(int value, const CurveScale& scale);

}
