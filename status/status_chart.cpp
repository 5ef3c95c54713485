/*
 * Reads and draws the status chart, and keeps its scroll arithmetic. read_chart_rows turns up to
 * eight raw records from the rolling log into sample fields, starting a given number of records
 * before the newest. paint_status_chart clears the area, then draws the column headers, the logger
 * indicator and the rows (none if the read failed), and draws the grid lines last, over the text.
 * ChartScroll keeps the bar's maximum, position and the skip tied together: the position is always
 * maximum minus skip, so the last position shows the newest records.
 */
#include "status/status_chart.h"

#include "status/format.h"

#include <algorithm>
#include <cstdio>

namespace halcyr::status {

namespace {

namespace colors = gfx::colors;
using gfx::HAlign;
using gfx::Rect;
using gfx::TextStyle;
using gfx::VAlign;

// The panel's system font, as the headers and rows use it.
constexpr gfx::Font kChartFont { 15, 700 };
// The logger indicator uses a smaller, lighter font than the table so two words fit in the narrow
// strip right of the scroll bar.
constexpr gfx::Font kIndicatorFont { 12, 300 };
// The dark red for OFF, set apart from the blue used when logging is on.
constexpr gfx::Color kLoggerOff { 150, 0, 0 };

TextStyle centred(gfx::Color color, gfx::Font font = kChartFont) { return { font, color, HAlign::Center, VAlign::Center }; }

struct Column {
    int left, right;
    gfx::Color color;
    const char* line1;
    const char* line2;
};

// paint_row uses the same x spans and colours, so each value sits under its own header.
constexpr Column kValueColumns[] = {
    { 100, 150, colors::yellow, "GRAIN", "TEMP" },
    { 150, 200, colors::magenta, "MOIST", "IN" },
    { 200, 250, colors::green, "MOIST", "OUT" },
    { 250, 300, colors::cyan, "TEMP", "OUT" },
    { 300, 350, colors::red, "M.R.O.", "" },
};

void paint_headers(gfx::Canvas& canvas, const ChartState& s)
{
    for (const Column& c : kValueColumns) {
        canvas.draw_text({ c.left, 0, c.right, 15 }, c.line1, centred(c.color));
        // An empty second line gives a one-line header, as for M.R.O.
        if (*c.line2)
            canvas.draw_text({ c.left, 15, c.right, 30 }, c.line2, centred(c.color));
    }
    // Under the SAMPLE TIME button, which says the same.
    canvas.draw_text({ 0, 0, 100, 15 }, "SAMPLE TIME", centred(colors::green));
    // Only the minutes are drawn on the second line, in the right part of the first column.
    canvas.draw_text({ 60, 15, 98, 30 }, std::to_string(s.sample_time_minutes) + " Min", centred(colors::green));
}

void paint_logger_indicator(gfx::Canvas& canvas, const ChartState& s)
{
    const Rect top { 363, 0, 391, 15 };
    const Rect below { 363, 15, 391, 30 };
    if (!s.log_write_enable) {
        canvas.draw_text(top, "OFF", centred(kLoggerOff, kIndicatorFont));
        return;
    }
    canvas.draw_text(top, "ON", centred(colors::blue, kIndicatorFont));
    // Above 99 shows FULL: 100 gives "FULL", 99 gives "99%".
    const std::string used = s.log_used_percent > 99 ? "FULL" : std::to_string(s.log_used_percent) + "%";
    canvas.draw_text(below, used, centred(colors::blue, kIndicatorFont));
}

void paint_row(gfx::Canvas& canvas, int i, const logging::SampleRecord& r, bool metric)
{
    // Rows are 16 px apart, starting below the double rule at 33 and 35: row 0 spans 40..55 and
    // row 7 spans 152..167.
    const int top = 40 + 16 * i;
    const int bottom = 55 + 16 * i;
    auto cell = [&](int left, int right, const std::string& text, gfx::Color color) {
        canvas.draw_text({ left, top, right, bottom }, text, centred(color));
    };
    cell(0, 100, chart_time_text(r), colors::green);
    cell(100, 150, format_temperature(r.dryer_grain_temp, TempStyle::Compact, metric), colors::yellow);
    cell(150, 200, format_moisture(static_cast<std::uint32_t>(r.incoming_moisture)), colors::magenta);
    cell(200, 250, format_moisture(static_cast<std::uint32_t>(r.discharge_moisture)), colors::green);
    cell(250, 300, format_temperature_tenths(static_cast<std::uint16_t>(r.discharge_grain_temp), TempStyle::Compact, metric), colors::cyan);
    // The M.R.O. column shows the metering-roll speed value with a percent sign.
    cell(300, 350, std::to_string(r.mc_speed_value) + " %", colors::red);
}

void paint_grid(gfx::Canvas& canvas)
{
    // The grid is drawn after the rows, so its lines cross over any text that runs past a column
    // edge.
    for (int x : { 100, 150, 200, 250, 300 })
        canvas.draw_line({ x, 0 }, { x, 205 }, 1, colors::line_grey);
    canvas.draw_line({ 0, 33 }, { 400, 33 }, 1, colors::line_grey);
    canvas.draw_line({ 0, 35 }, { 400, 35 }, 1, colors::line_grey);
    canvas.draw_line({ 361, 0 }, { 361, 33 }, 1, colors::line_grey);
}

}

ChartRows read_chart_rows(std::span<const logging::LogFile> found, std::size_t skip)
{
    ChartRows out;
    // Reads at most kChartRows records ending `skip` records before the newest; any error is
    // passed on with whatever records came back.
    logging::RollingLog::Records read = logging::RollingLog::read(found, kChartRows, skip);
    out.error = read.error;
    out.rows.reserve(read.records.size());
    for (const logging::SampleBytes& bytes : read.records)
        out.rows.push_back(logging::sample_fields(bytes));
    return out;
}

std::string chart_time_text(const logging::SampleRecord& r)
{
    // Example: hour 0 gives 12 AM, 12 gives 12 PM, 13 gives 1 PM.
    const int hour12 = r.hour % 12 == 0 ? 12 : r.hour % 12;
    char text[40];
    // The 40-byte buffer holds the longest figures the fields can take; snprintf truncates rather
    // than overruns.
    std::snprintf(text, sizeof text, "%2d:%02d%s %d/%d", hour12, r.minute, r.hour < 12 ? "AM" : "PM", r.month, r.day);
    return text;
}

std::string sample_time_button_text(int minutes) { return "SAMPLE TIME\n" + std::to_string(minutes) + " Min"; }

void paint_status_chart(gfx::Canvas& canvas, const ChartState& s)
{
    canvas.fill_rect({ 0, 0, 400, 205 }, colors::black);
    paint_headers(canvas, s);
    paint_logger_indicator(canvas, s);
    if (!s.read_failed) {
        // Never more than eight rows, even if the state holds more.
        const int count = std::min<int>(static_cast<int>(s.rows.size()), kChartRows);
        for (int i = 0; i < count; ++i)
            paint_row(canvas, i, s.rows[static_cast<std::size_t>(i)], s.metric_units);
    }
    paint_grid(canvas);
}

ChartScrollBar ChartScroll::sync(std::uint64_t available, bool holding)
{
    // With eight or fewer records, all fit on one page: the bar is reset to hidden and the skip to
    // zero.
    if (available <= static_cast<std::uint64_t>(kChartRows)) {
        m_bar = {};
        m_skip = 0;
        return m_bar;
    }
    m_bar.visible = true;
    // The count is capped at 2^20 so the cast to int cannot overflow. Example: 144 records give
    // maximum 136.
    m_bar.maximum = static_cast<int>(std::min<std::uint64_t>(available, 1u << 20)) - kChartRows;
    // Without a hold the view snaps back to the newest records.
    if (!holding)
        m_skip = 0;
    // The clamp keeps the position from going negative when records shrink: a skip of 140 against
    // maximum 136 becomes 136, which is position 0.
    m_skip = std::min<std::size_t>(m_skip, static_cast<std::size_t>(m_bar.maximum));
    m_bar.position = m_bar.maximum - static_cast<int>(m_skip);
    return m_bar;
}

std::uint32_t ChartScroll::scrolled_to(int position)
{
    // Example: with maximum 136, position 130 gives skip 6 and returns a 15-second hold; position
    // 136 gives skip 0 and no hold.
    m_bar.position = std::clamp(position, 0, m_bar.maximum);
    m_skip = static_cast<std::size_t>(m_bar.maximum - m_bar.position);
    return m_bar.position == m_bar.maximum ? 0 : kHoldSeconds;
}

void ChartScroll::sample_appended(bool holding)
{
    // Without a visible bar every record is already shown, so there is no position to keep.
    if (holding && m_bar.visible)
        ++m_skip;
}

}
