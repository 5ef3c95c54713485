#pragma once

#include "logging/records.h"
#include "logging/rolling_log.h"
#include "platform/canvas.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The dryer status chart (AVERAGE_VALUES_WINDOW): the last eight samples of
// the short-term data log as a table, a scroll position back through the
// log, and the long-term logger's indicator.
namespace halcyr::status {

inline constexpr int kChartRows = 8;

// Everything one paint of the chart shows.
struct ChartState {
    std::vector<logging::SampleRecord> rows; // oldest first, at most eight
    bool read_failed = false;                // a file could not be read: no rows
    int sample_time_minutes = 10;
    bool log_write_enable = false;
    int log_used_percent = 0;
    bool metric_units = false;
    bool operator==(const ChartState&) const = default;
};

// The rows `skip` records back from the newest, read from the short-term
// log's files as found (RollingLog::files()).
struct ChartRows {
    std::vector<logging::SampleRecord> rows;
    std::string error;
};
ChartRows read_chart_rows(std::span<const logging::LogFile> found, std::size_t skip);

void paint_status_chart(gfx::Canvas& canvas, const ChartState& state);

// The time column: " 1:07PM 3/10" (hour in 12-hour form padded to two
// places, minutes in two digits, then month/day).
std::string chart_time_text(const logging::SampleRecord& record);

// "SAMPLE TIME 10 Min", broken onto two lines where the button is narrow.
std::string sample_time_button_text(int minutes);

// The scroll bar's range and position as the chart sets them.
struct ChartScrollBar {
    bool visible = false;
    int maximum = 0;  // positions run 0..maximum; the page is eight records
    int position = 0; // maximum shows the newest eight
    bool operator==(const ChartScrollBar&) const = default;
};

// The scroll position over the short-term log, without the widget. A
// position p shows the eight records that end `maximum - p` records before
// the newest: the bar's last position shows the newest eight and each step
// back moves one record. While the operator holds a position back in the
// log, the rows stay on the same records as samples arrive.
class ChartScroll {
public:
    static constexpr std::uint32_t kHoldSeconds = 15;

    // The bar for `available` records (at most 144). Without a hold the
    // view follows the newest records; with fewer than nine the bar hides
    // and every record shows.
    ChartScrollBar sync(std::uint64_t available, bool holding);

    // The operator moved the bar to `position`. Returns the hold to set:
    // 0 when the newest records are in view after the position is kept
    // within the range, 15 seconds otherwise.
    std::uint32_t scrolled_to(int position);

    // A sample was appended. Held back, the rows stay where they are: the
    // newest record is one further away.
    void sample_appended(bool holding);

    // How many records before the newest the last row ends.
    std::size_t skip() const { return m_skip; }
    const ChartScrollBar& bar() const { return m_bar; }

private:
    ChartScrollBar m_bar;
    std::size_t m_skip = 0;
};

}
