#pragma once

#include "logging/rolling_log.h"
#include "platform/qt/panel_window.h"
#include "status/status_chart.h"

#include <cstdint>
#include <optional>
#include <string>

class QPushButton;
class QScrollBar;

namespace halcyr::status {

// What the status chart reads and who acts for it: the main window in the
// program, a fake in tests.
class StatusChartHost {
public:
    virtual ~StatusChartHost() = default;

    virtual const logging::RollingLog& short_term_log() const = 0;
    virtual int sample_time_minutes() const = 0;
    virtual bool log_write_enable() const = 0;
    virtual int log_used_percent() const = 0;
    virtual bool metric_units() const = 0;
    // `chart scroll hold`, counted down by the 1 s timer.
    virtual std::uint32_t chart_scroll_hold() const = 0;
    virtual void set_chart_scroll_hold(std::uint32_t seconds) = 0;
    // SAMPLE TIME: the sample time dialog.
    virtual void open_sample_time_dialog() = 0;
};

// AVERAGE_VALUES_WINDOW: the chart view with its SAMPLE TIME button (36900)
// and the scroll bar (36893) back through the short-term log. The eight rows
// in view are read again when the log's files or the position changed; the
// 1 s timer and every new sample repaint it.
class StatusChartWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    static constexpr int kSampleTimeButtonId = 36900;
    static constexpr int kScrollBarId = 36893;

    StatusChartWindow(const ui::PanelWindowShape& shape, StatusChartHost& host, QWidget* parent);

    // The 1 s timer: repaint when anything the chart shows changed (the
    // rows in view, the logger indicator, the units, the sample time), so a
    // quiet second costs a look at the log's folder and newest files (a few
    // stats) and no drawing. A log another program wrote or removed shows
    // within a second.
    void refresh();

    // A sample went into the short-term log: the rows stay put while the
    // operator holds a position back in the log.
    void sample_appended();

    QScrollBar* scroll_bar() const { return m_scroll_bar; }
    QPushButton* sample_time_button() const { return m_sample_time; }
    const ChartScroll& scroll() const { return m_scroll; }

protected:
    void paint_client(gfx::Canvas& canvas) override;

private:
    // Range, position and visibility of the bar for the records there are.
    void sync_controls(std::uint64_t records);
    // What a paint now would show.
    ChartState current_state();
    void operator_scrolled(int position);

    StatusChartHost& m_host;
    logging::LogFilesWatch m_log_files;
    // The rows last read, from the files of that generation at that skip.
    std::optional<ChartRows> m_rows;
    std::uint64_t m_rows_generation = 0;
    std::size_t m_rows_skip = 0;
    ChartScroll m_scroll;
    QScrollBar* m_scroll_bar;
    QPushButton* m_sample_time;
    bool m_syncing = false;
    std::optional<ChartState> m_painted;
};

}
