/*
 * Paints the plenums view. plenum_layout picks one, two, three, four or six plenums from the dryer
 * type, and the matching painter lays out each plenum's label, setpoint, burner state and
 * temperature in fixed rectangles over an area first cleared to black. burner_state reduces the
 * status image's sequence, sensor and output bits to one state, and burner_text gives that state
 * its words and colour. In the crowded four and six layouts the words also name the plenum. Every
 * temperature goes through format_temperature, so the units choice changes only the text.
 */
#include "status/plenums_view.h"

#include "status/format.h"

#include <array>

namespace halcyr::status {

namespace {

namespace colors = gfx::colors;
using gfx::HAlign;
using gfx::Rect;
using gfx::TextStyle;
using gfx::VAlign;

// With four or six plenums a reading outside these limits is a sensor fault.
constexpr int kShortedAbove = 260;
// These limits are compared with the raw whole-degree reading before any unit conversion: 261 is
// shorted and -36 is open, while 260 and -35 still count as readings.
constexpr int kOpenBelow = -35;

constexpr int kLineWidth = 2;

// Text does not wrap unless the style is passed through wrapped().
TextStyle style(int height, int weight, gfx::Color color, HAlign h = HAlign::Center, VAlign v = VAlign::Top)
{
    return { { height, weight }, color, h, v, false };
}

TextStyle wrapped(TextStyle s)
{
    s.wrap = true;
    return s;
}

void line(gfx::Canvas& canvas, gfx::Point from, gfx::Point to, int width = kLineWidth)
{
    canvas.draw_line(from, to, width, colors::line_grey);
}

bool staged_dual_plenum(const link::StatusImage& image)
{
    return image.staged_batch() && image.dual_plenum();
}

// Plenum 1 runs on its low setpoint (second stage of a staged batch).
bool on_low_setpoint(const link::StatusImage& image)
{
    // Bit 0x10 of plenum 1's burner sequence. The shown code asks it only in the staged batch with
    // dual plenum.
    return image.burner_sequence(1) & 0x10;
}

void paint_one(gfx::Canvas& canvas, const link::StatusImage& image, bool metric)
{
    canvas.draw_text({ 0, 0, 150, 20 }, "SETPOINT", style(18, 900, colors::olive));

    const BurnerState state = burner_state(image, 1, PlenumLayout::One);
    const BurnerText words = burner_text(state, 1, PlenumLayout::One);
    const TextStyle state_style = style(18, 900, words.color);
    // Purging and igniting take two lines, "Burner is" and then the indented state. Sensor faults
    // sit alone on the lower line, and every other state sits on a line between the two.
    switch (state) {
    case BurnerState::Purging:
    case BurnerState::Igniting:
        canvas.draw_text({ 0, 90, 100, 110 }, "Burner is", state_style);
        canvas.draw_text({ 0, 110, 150, 130 }, "  " + words.text, state_style);
        break;
    case BurnerState::SensorShorted:
    case BurnerState::SensorOpen:
        canvas.draw_text({ 0, 110, 150, 130 }, words.text, state_style);
        break;
    default:
        canvas.draw_text({ 0, 100, 150, 120 }, words.text, state_style);
        break;
    }

    // In the staged batch with dual plenum the large setpoint is the one the
    // plenum runs on now, red for the high stage and blue for the low, with
    // both shown small beneath it.
    const bool dual = staged_dual_plenum(image);
    const bool low = dual && on_low_setpoint(image);
    const int setpoint = low ? image.plenum_1_low_setpoint() : image.plenum_setpoint(1);
    // Example: when dual with bit 0x10 set, the low setpoint is shown in blue; when dual without
    // it, the high setpoint is shown in red; otherwise olive is used.
    const gfx::Color setpoint_color = !dual ? colors::olive : low ? colors::blue : colors::red;
    canvas.draw_text({ 0, 15, 150, 75 }, format_temperature(setpoint, TempStyle::TrailingBlank, metric),
        style(40, 900, setpoint_color));
    if (dual) {
        // Both small figures share one rectangle, the high setpoint left-aligned and the low one
        // right-aligned, so they sit at its two ends.
        canvas.draw_text({ 0, 50, 150, 70 }, format_temperature(image.plenum_setpoint(1), TempStyle::Padded, metric),
            style(16, 400, colors::red, HAlign::Left));
        canvas.draw_text({ 0, 50, 150, 70 }, format_temperature(image.plenum_1_low_setpoint(), TempStyle::Padded, metric),
            style(16, 400, colors::blue, HAlign::Right));
    }

    canvas.draw_text({ 150, 0, 400, 120 }, format_temperature(image.plenum_temperature(1), TempStyle::TrailingBlank, metric),
        style(80, 900, colors::red, HAlign::Center, VAlign::Center));

    // One rule lies under the setpoint column, and one at x 150 divides that column from the
    // temperature.
    line(canvas, { 0, 70 }, { 150, 70 });
    line(canvas, { 150, 0 }, { 150, 175 });
}

// The parts of one plenum's place in a multi-plenum layout.
struct PlenumCell {
    // The plenum number whose values the cell shows, followed by the rectangles for its four
    // texts.
    int plenum;
    Rect label;
    Rect setpoint;
    Rect burner;
    Rect temperature;
};

void paint_cell_state(gfx::Canvas& canvas, const link::StatusImage& image, const PlenumCell& cell, PlenumLayout layout,
    TextStyle state_style)
{
    // The caller's style sets the font and alignment, but its colour is always replaced by the
    // state's colour.
    const BurnerText words = burner_text(burner_state(image, cell.plenum, layout), cell.plenum, layout);
    state_style.color = words.color;
    canvas.draw_text(cell.burner, words.text, state_style);
}

void paint_two(gfx::Canvas& canvas, const link::StatusImage& image, bool metric)
{
    // Upper plenum 2 is on the top row and lower plenum 1 below it. kLabels follows the same
    // order, so the two arrays must stay aligned by index.
    static constexpr std::array<PlenumCell, 2> kCells { {
        { 2, { 0, 0, 150, 20 }, { 0, 15, 150, 55 }, { 0, 53, 150, 70 }, { 150, 0, 400, 70 } },
        { 1, { 0, 75, 150, 95 }, { 0, 90, 150, 130 }, { 0, 125, 150, 140 }, { 150, 70, 400, 145 } },
    } };
    static constexpr std::array<const char*, 2> kLabels { "PLENUM 2 (UPPER)", "PLENUM 1 (LOWER)" };
    for (std::size_t i = 0; i < kCells.size(); ++i) {
        const PlenumCell& cell = kCells[i];
        canvas.draw_text(cell.label, kLabels[i], style(14, 900, colors::blue));
        canvas.draw_text(cell.setpoint, format_temperature(image.plenum_setpoint(cell.plenum), TempStyle::SetpointLine, metric),
            style(30, 900, colors::olive));
        paint_cell_state(canvas, image, cell, PlenumLayout::Two, style(16, 700, colors::green));
        canvas.draw_text(cell.temperature, format_temperature(image.plenum_temperature(cell.plenum), TempStyle::Compact, metric),
            style(80, 900, colors::red, HAlign::Center, VAlign::Center));
    }
    line(canvas, { 0, 70 }, { 400, 70 });
    line(canvas, { 150, 10 }, { 150, 60 });
    line(canvas, { 150, 80 }, { 150, 135 });
}

void paint_three(gfx::Canvas& canvas, const link::StatusImage& image, bool metric)
{
    // Four edges cut the 400-pixel width into three columns, with plenum k in column k - 1, so the
    // plenums run from lower at the left to upper at the right.
    static constexpr std::array<int, 4> kEdges { 0, 133, 266, 400 };
    static constexpr std::array<const char*, 3> kLabels { "PLENUM 1 (LOWER)", "PLENUM 2 (MIDDLE)", "PLENUM 3 (UPPER)" };
    for (int k = 1; k <= 3; ++k) {
        const int left = kEdges[static_cast<std::size_t>(k - 1)];
        const int right = kEdges[static_cast<std::size_t>(k)];
        // Each cell is built at run time from its column's edges; the rows are the same in every
        // column.
        const PlenumCell cell { k, { left, 0, right, 20 }, { left, 20, right, 60 }, { left, 50, right, 70 }, { left, 70, right, 140 } };
        canvas.draw_text(cell.label, kLabels[static_cast<std::size_t>(k - 1)], style(12, 100, colors::blue));
        canvas.draw_text(cell.setpoint, format_temperature(image.plenum_setpoint(k), TempStyle::SetpointLine, metric),
            style(25, 700, colors::olive));
        paint_cell_state(canvas, image, cell, PlenumLayout::Three, style(14, 700, colors::green));
        canvas.draw_text(cell.temperature, format_temperature(image.plenum_temperature(k), TempStyle::Compact, metric),
            style(40, 900, colors::red, HAlign::Center, VAlign::Center));
    }
    line(canvas, { 133, 0 }, { 133, 170 });
    line(canvas, { 266, 0 }, { 266, 170 });
}

// Four plenums: each cell has its label and burner state along the top, a
// setpoint column at its left and the temperature at the bottom right. The
// burner state may take a second line (the sensor faults name the plenum),
// so the temperature sits low in its rectangle, clear of it.
void paint_four(gfx::Canvas& canvas, const link::StatusImage& image, bool metric)
{
    // Even plenums are on the top row and odd ones below: 2 and 1 fill the left half, 4 and 3 the
    // right.
    static constexpr std::array<PlenumCell, 4> kCells { {
        { 2, { 5, 0, 100, 20 }, { 0, 0, 70, 73 }, { 100, 0, 200, 34 }, { 0, 10, 195, 70 } },
        { 1, { 5, 73, 100, 90 }, { 0, 73, 70, 146 }, { 100, 73, 200, 107 }, { 0, 83, 195, 143 } },
        { 4, { 205, 0, 300, 20 }, { 200, 0, 270, 73 }, { 290, 0, 396, 34 }, { 200, 10, 385, 70 } },
        { 3, { 205, 73, 300, 90 }, { 200, 73, 270, 146 }, { 290, 73, 396, 107 }, { 200, 83, 385, 143 } },
    } };
    for (const PlenumCell& cell : kCells) {
        canvas.draw_text(cell.label, "PLENUM " + std::to_string(cell.plenum), style(16, 600, colors::blue, HAlign::Left));
        const Rect sp = cell.setpoint;
        // Inside the 70-pixel setpoint column, "SETPOINT" takes rows top + 24 to top + 38 and the
        // value takes top + 40 to top + 56.
        canvas.draw_text({ sp.left, sp.top + 24, sp.right, sp.top + 38 }, "SETPOINT", style(12, 600, colors::olive));
        canvas.draw_text({ sp.left, sp.top + 40, sp.right, sp.top + 56 },
            format_temperature(image.plenum_setpoint(cell.plenum), TempStyle::Plain, metric), style(14, 600, colors::olive));
        paint_cell_state(canvas, image, cell, PlenumLayout::Four, wrapped(style(12, 400, colors::green)));
        canvas.draw_text(cell.temperature, format_temperature(image.plenum_temperature(cell.plenum), TempStyle::Compact, metric),
            style(40, 900, colors::red, HAlign::Right, VAlign::Bottom));
    }
}

// Six plenums: three columns of two. The setpoint of each plenum is the
// small figure in the narrow column left of its temperature, under "SP";
// the burner state sits right of the label and may take a second line. The
// temperatures are right-aligned: the third column's separator at x 300
// runs inside its temperature rectangle, and a centred figure would cross it.
void paint_six(gfx::Canvas& canvas, const link::StatusImage& image, bool metric)
{
    // The columns pair plenums 2/1, 4/3 and 6/5, with the even plenum on top.
    static constexpr std::array<PlenumCell, 6> kCells { {
        { 2, { 3, 0, 55, 20 }, { 0, 28, 30, 75 }, { 60, 1, 131, 34 }, { 40, 35, 125, 70 } },
        { 1, { 3, 73, 55, 90 }, { 0, 103, 30, 150 }, { 60, 74, 131, 107 }, { 40, 110, 125, 145 } },
        { 4, { 135, 0, 190, 20 }, { 135, 28, 163, 75 }, { 192, 1, 264, 34 }, { 175, 35, 260, 70 } },
        { 3, { 135, 73, 190, 90 }, { 135, 103, 163, 150 }, { 192, 74, 264, 107 }, { 175, 110, 260, 145 } },
        { 6, { 270, 0, 320, 20 }, { 270, 28, 300, 75 }, { 326, 1, 396, 34 }, { 280, 35, 385, 70 } },
        { 5, { 270, 73, 320, 90 }, { 270, 103, 300, 150 }, { 326, 74, 396, 107 }, { 280, 110, 385, 145 } },
    } };
    for (const PlenumCell& cell : kCells) {
        canvas.draw_text(cell.label, "PLENUM " + std::to_string(cell.plenum), style(12, 100, colors::blue, HAlign::Left));
        const Rect sp = cell.setpoint;
        // "SP" takes the column's first 15 pixels, and the number fills the rest down to the
        // bottom. The number is printed as NumberOnly, with no unit, in the narrow column.
        canvas.draw_text({ sp.left, sp.top, sp.right, sp.top + 15 }, "SP", style(12, 600, colors::olive));
        canvas.draw_text({ sp.left, sp.top + 17, sp.right, sp.bottom },
            format_temperature(image.plenum_setpoint(cell.plenum), TempStyle::NumberOnly, metric), style(12, 600, colors::olive));
        paint_cell_state(canvas, image, cell, PlenumLayout::Six, wrapped(style(11, 400, colors::green)));
        canvas.draw_text(cell.temperature, format_temperature(image.plenum_temperature(cell.plenum), TempStyle::Compact, metric),
            style(30, 900, colors::red, HAlign::Right, VAlign::Center));
    }
    line(canvas, { 0, 70 }, { 400, 70 });
    line(canvas, { 133, 0 }, { 133, 170 });
    line(canvas, { 266, 0 }, { 266, 170 });
    // Thin 1-pixel rules at x 30, 163 and 300 separate each setpoint column from its temperature,
    // one rule per row.
    for (int x : { 30, 163, 300 }) {
        line(canvas, { x, 25 }, { x, 60 }, 1);
        line(canvas, { x, 100 }, { x, 135 }, 1);
    }
}

}

PlenumLayout plenum_layout(const link::StatusImage& image)
{
    // A KV series dryer always gets the single-plenum layout, whatever its fan and heater index.
    if (image.kv_series())
        return PlenumLayout::One;
    switch (image.fan_heater_index()) {
    case 0: return PlenumLayout::One;
    case 1: return PlenumLayout::Two;
    case 2: return PlenumLayout::Three;
    case 3: return PlenumLayout::Four;
    case 4: return PlenumLayout::Six;
    // There is no five-plenum case, so an index of 5 or more paints only the black background.
    default: return PlenumLayout::None;
    }
}

BurnerState burner_state(const link::StatusImage& image, int plenum, PlenumLayout layout)
{
    const std::uint8_t sequence = image.burner_sequence(plenum);
    // The checks run in priority order. Purging beats igniting, so sequence 0x03 reports Purging.
    // Both beat the sensor faults, and the faults beat the fire state.
    if (sequence & 0x01)
        return BurnerState::Purging;
    if (sequence & 0x02)
        return BurnerState::Igniting;

    // The four and six layouts judge the sensor by its temperature; the other layouts use the
    // sensor flag bits 0x20 and 0x10.
    if (layout == PlenumLayout::Four || layout == PlenumLayout::Six) {
        const int temperature = image.plenum_temperature(plenum);
        if (temperature > kShortedAbove)
            return BurnerState::SensorShorted;
        if (temperature < kOpenBelow)
            return BurnerState::SensorOpen;
    } else {
        const std::uint8_t sensor = image.plenum_sensor_flags(plenum);
        if (sensor & 0x20)
            return BurnerState::SensorShorted;
        if (sensor & 0x10)
            return BurnerState::SensorOpen;
    }

    const std::uint8_t output = image.burner_output(plenum);
    // Output bit 0x02 means the burner runs, and bit 0x04 then picks high fire over low. With 0x02
    // clear the burner is off, whatever 0x04 says.
    if (output & 0x02) {
        // A single-plenum KV series dryer with type switch 1 on reports only BurnerOn, with no
        // high or low fire.
        if (layout == PlenumLayout::One && image.kv_series() && image.dryer_type_switch(1))
            return BurnerState::BurnerOn;
        return (output & 0x04) ? BurnerState::HighFire : BurnerState::LowFire;
    }
    return BurnerState::BurnerOff;
}

BurnerText burner_text(BurnerState state, int plenum, PlenumLayout layout)
{
    const bool names_plenum = layout == PlenumLayout::Four || layout == PlenumLayout::Six;
    switch (state) {
    case BurnerState::Purging: return { "Purging...", colors::green };
    case BurnerState::Igniting: return { "Igniting...", colors::red };
    case BurnerState::SensorShorted:
        // Example: plenum 3 in the six layout reads "Plenum 3 Sensor Shorted", while the one, two
        // and three layouts print the capitalised form with no number.
        return { names_plenum ? "Plenum " + std::to_string(plenum) + " Sensor Shorted" : "SENSOR SHORTED", colors::orange };
    case BurnerState::SensorOpen:
        return { names_plenum ? "Plenum " + std::to_string(plenum) + " Sensor Open" : "SENSOR OPEN", colors::orange };
    case BurnerState::HighFire: return { "HIGH FIRE", colors::red };
    case BurnerState::LowFire: return { "LOW FIRE", colors::blue };
    case BurnerState::BurnerOn: return { "BURNER ON", colors::red };
    // BurnerOff falls through to the default return below, which also covers a value outside the
    // enum.
    case BurnerState::BurnerOff: break;
    }
    return { "BURNER OFF", colors::green };
}

void paint_plenums_view(gfx::Canvas& canvas, const link::StatusImage& image, const PlenumsViewInputs& inputs)
{
    // Cleared first so that nothing from a previous layout stays visible, including when the
    // layout is None.
    canvas.fill_rect(kPlenumsViewArea, colors::black);
    switch (plenum_layout(image)) {
    case PlenumLayout::One: paint_one(canvas, image, inputs.metric_units); break;
    case PlenumLayout::Two: paint_two(canvas, image, inputs.metric_units); break;
    case PlenumLayout::Three: paint_three(canvas, image, inputs.metric_units); break;
    case PlenumLayout::Four: paint_four(canvas, image, inputs.metric_units); break;
    case PlenumLayout::Six: paint_six(canvas, image, inputs.metric_units); break;
    case PlenumLayout::None: break;
    }
}

}
