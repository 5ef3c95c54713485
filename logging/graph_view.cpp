/*
 * Paints one GraphData window into the 380 by 220 plot area. paint_graph_plot works in a fixed
 * order: a black background, the dotted grid and the base line, each curve whose trace bit is set,
 * grey margins over the edges, and then the time labels and the hours-back text. Each curve's
 * colours, label column, alignment and label format come from its kLooks row, indexed by
 * GraphCurve. Its points are placed by graph_point_height against that curve's own CurveScale, so
 * all curves share the area but not a vertical scale.
 */
#include "logging/graph_view.h"

#include <array>
#include <cstdio>

namespace halcyr::logging {

namespace {

using gfx::Color;
using gfx::HAlign;
using gfx::Rect;
using gfx::TextStyle;
using gfx::VAlign;

enum class LabelPattern : std::uint8_t { Moisture, Temperature, Percent };

// label_left and label_right bound the column that holds this curve's five scale labels.
struct CurveLook {
    Color curve;
    Color label;
    int label_left;
    int label_right;
    HAlign align;
    LabelPattern pattern;
};

// In the order of GraphCurve.
constexpr CurveLook kLooks[kGraphCurveCount] = {
    { { 0, 255, 0 }, { 0, 200, 0 }, 6, 39, HAlign::Left, LabelPattern::Moisture },
    { { 255, 128, 64 }, { 200, 105, 50 }, 35, 65, HAlign::Left, LabelPattern::Temperature },
    { { 0, 255, 255 }, { 0, 200, 200 }, 60, 90, HAlign::Left, LabelPattern::Moisture },
    { { 255, 0, 255 }, { 200, 0, 200 }, 280, 310, HAlign::Right, LabelPattern::Temperature },
    { { 255, 255, 0 }, { 200, 200, 0 }, 310, 337, HAlign::Right, LabelPattern::Temperature },
    { { 255, 0, 0 }, { 150, 0, 0 }, 340, 365, HAlign::Right, LabelPattern::Percent },
};

// Rows of the five levels, lowest first.
constexpr std::array<std::pair<int, int>, 5> kLevelRows { { { 170, 190 }, { 142, 162 }, { 95, 115 }, { 47, 67 }, { 5, 20 } } };

constexpr int kBaseY = 184;
constexpr int kPlotHeight = 180;
constexpr int kFirstX = 5;
constexpr Color kGridGreen { 0, 255, 0 };
constexpr Color kBaseLine { 0, 200, 0 };
constexpr Color kMarginGrey { 100, 100, 100 };
constexpr Color kHoursBackGreen { 0, 80, 0 };
constexpr int kGridRows[] = { 47, 95, 142 };

const CurveLook& look(GraphCurve curve) { return kLooks[static_cast<int>(curve)]; }

void paint_curve(gfx::Canvas& canvas, const GraphData& w, int c)
{
    const GraphCurve curve = static_cast<GraphCurve>(c);
    const CurveLook& l = look(curve);
    const CurveScale& scale = w.scales[c];
    const TextStyle label { { 12, 400 }, l.label, l.align, VAlign::Top };
    for (int n = 0; n < 5; ++n)
        canvas.draw_text({ l.label_left, kLevelRows[n].first, l.label_right, kLevelRows[n].second },
            graph_value_text(curve, scale.level(n)), label);

    std::array<gfx::Point, kGraphPoints> points;
    // Point i goes at x = i + 5, so the 360 points span x 5 to 364. y counts up from the base line
    // at 184, so the top level lands at y 4.
    for (int i = 0; i < kGraphPoints; ++i)
        points[i] = { i + kFirstX, kBaseY - graph_point_height(w.values[c][i], scale) };
    canvas.draw_polyline(points, 1, l.curve);
}

}

std::string graph_value_text(GraphCurve curve, int value)
{
    char text[32];
    switch (look(curve).pattern) {
    case LabelPattern::Moisture:
        // Moisture is kept in tenths: 155 prints as 15.5%.
        std::snprintf(text, sizeof text, "%d.%d%%", value / 10, value % 10);
        break;
    case LabelPattern::Temperature:
        std::snprintf(text, sizeof text, "%dF", value);
        break;
    case LabelPattern::Percent:
        std::snprintf(text, sizeof text, "%d%%", value);
        break;
    }
    return text;
}

std::string graph_time_text(const SampleRecord& r, bool with_date)
{
    // Hour 0 prints as 12AM and hour 13 as 1PM.
    const int hour12 = r.hour % 12 == 0 ? 12 : r.hour % 12;
    const char* half = r.hour < 12 ? "AM" : "PM";
    char text[40];
    if (with_date)
        std::snprintf(text, sizeof text, "%d:%02d%s %d/%02d", hour12, r.minute, half, r.month, r.day);
    else
        std::snprintf(text, sizeof text, "%d:%02d%s", hour12, r.minute, half);
    return text;
}

std::string graph_hours_back_text(const GraphData& window)
{
    if (window.at_end())
        return "[END]";
    return "[-" + std::to_string(window.hours_back) + " HR]";
}

gfx::Color graph_curve_color(GraphCurve curve) { return look(curve).curve; }
gfx::Color graph_label_color(GraphCurve curve) { return look(curve).label; }

int graph_point_height(int value, const CurveScale& scale)
{
    // The span is four steps. With l0 at 150 and a step of 5 the span is 20, and a value of 160
    // gives 10 × 180 / 20 = 90. Values outside the scale give heights outside 0 to 180.
    const int span = scale.level(4) - scale.l0;
    if (span <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(value - scale.l0) * kPlotHeight / span);
}

void paint_graph_plot(gfx::Canvas& canvas, const GraphPlotState& state)
{
    const GraphData& w = state.window;
    canvas.fill_rect(kGraphPlotArea, gfx::colors::black);
    for (int y : kGridRows)
        canvas.draw_dotted_line({ 1, y }, { 377, y }, kGridGreen);
    canvas.draw_line({ 0, 185 }, { 380, 185 }, 1, kBaseLine);

    // Curves are drawn in GraphCurve order, so a later curve lies over an earlier one where they
    // cross.
    for (int c = 0; c < kGraphCurveCount; ++c)
        if (state.traces & trace_bit(static_cast<GraphCurve>(c)))
            paint_curve(canvas, w, c);

    // The margins cover what the curves and labels drew over the edges.
    canvas.fill_rect({ 0, 190, 380, 220 }, kMarginGrey);
    canvas.fill_rect({ 0, 0, 5, 220 }, kMarginGrey);
    canvas.fill_rect({ 365, 0, 370, 220 }, kMarginGrey);
    canvas.fill_rect({ 0, 0, 380, 3 }, kMarginGrey);

    const TextStyle time { { 14, 600 }, gfx::colors::black, HAlign::Left, VAlign::Top };
    auto time_label = [&](GraphTimeLabel which, Rect rect, HAlign align) {
        const auto& record = w.time_records[static_cast<int>(which)];
        if (!record)
            return; // the empty start of a short log has no time
        TextStyle s = time;
        s.h_align = align;
        canvas.draw_text(rect, graph_time_text(*record, which == GraphTimeLabel::Middle), s);
    };
    // Only the middle label carries the date.
    time_label(GraphTimeLabel::First, { 3, 195, 100, 215 }, HAlign::Left);
    time_label(GraphTimeLabel::Middle, { 135, 195, 235, 215 }, HAlign::Center);
    time_label(GraphTimeLabel::Last, { 300, 195, 367, 215 }, HAlign::Right);

    // Drawn last, so it lies over anything the first time label drew in x 55 to 100.
    canvas.draw_text({ 55, 195, 120, 215 }, graph_hours_back_text(w), { { 14, 600 }, kHoursBackGreen, HAlign::Right, VAlign::Top });
}

}
