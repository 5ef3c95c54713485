/*
 * Shows the status chart in a panel window, with a vertical scroll bar and a SAMPLE TIME button
 * over a painted client area. Each paint builds a ChartState from the short-term log's readable
 * files, the scroll position and the host's settings, and remembers it. refresh repaints only when
 * a freshly built state differs from the remembered one. sync_controls writes the bar from
 * ChartScroll, with the bar's signals blocked and m_syncing set. Operator moves go through
 * ChartScroll, which returns a hold that the host stores and counts down.
 */
#include "status/qt/status_chart_window.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>

namespace halcyr::status {

StatusChartWindow::StatusChartWindow(const ui::PanelWindowShape& shape, StatusChartHost& host, QWidget* parent)
    : PanelWindow(shape, parent)
    , m_host(host)
    , m_log_files(host.short_term_log())
{
    // The bar sits right of the value columns and starts hidden; sync_controls shows it only once
    // there are more than eight records.
    m_scroll_bar = new QScrollBar(Qt::Vertical, client());
    ui::set_control_id(m_scroll_bar, kScrollBarId);
    m_scroll_bar->setGeometry(361, 37, 30, 135);
    m_scroll_bar->setSingleStep(1);
    // A page step of kChartRows makes a click in the trough move one full screen of eight rows.
    m_scroll_bar->setPageStep(kChartRows);
    m_scroll_bar->setFocusPolicy(Qt::NoFocus);
    m_scroll_bar->hide();
    connect(m_scroll_bar, &QScrollBar::valueChanged, this, [this](int value) {
        // sync_controls also sets m_syncing while it writes the range and value, so only the
        // operator's own moves reach operator_scrolled.
        if (!m_syncing)
            operator_scrolled(value);
    });

    m_sample_time = ui::add_dialog_button(client(), kSampleTimeButtonId,
        QString::fromStdString(sample_time_button_text(m_host.sample_time_minutes())), { 1, 1, 98, 31 }, 13);
    // The dialog runs from the event loop; the host refreshes the chart
    // when it takes a sample time or clears the table.
    connect(m_sample_time, &QPushButton::clicked, this, [this] { m_host.open_sample_time_dialog(); });
}

void StatusChartWindow::refresh()
{
    // Hidden, it reads nothing; showing it paints it.
    if (!isVisible())
        return;
    // current_state also syncs the controls and may re-read rows, so even a quiet second scans the
    // log. m_painted is empty before the first paint, so the first visible refresh always
    // repaints.
    if (current_state() != m_painted)
        repaint_client();
}

void StatusChartWindow::sample_appended()
{
    // A nonzero hold count means the operator is holding a position; ChartScroll then adds one to
    // the skip, so the same records stay in view.
    m_scroll.sample_appended(m_host.chart_scroll_hold() > 0);
    refresh();
}

void StatusChartWindow::sync_controls(std::uint64_t records)
{
    // The record count is capped at the short-term limit before the bar is sized.
    const std::uint64_t available = std::min<std::uint64_t>(records, logging::kShortTermRecordsAvailableLimit);
    const ChartScrollBar bar = m_scroll.sync(available, m_host.chart_scroll_hold() > 0);
    m_syncing = true;
    {
        const QSignalBlocker quiet(m_scroll_bar);
        if (bar.visible) {
            m_scroll_bar->setRange(0, bar.maximum);
            m_scroll_bar->setValue(bar.position);
        }
    }
    m_syncing = false;
    // setVisible is called only on a change, so an unchanged second leaves the widget alone.
    if (m_scroll_bar->isVisibleTo(this) != bar.visible)
        m_scroll_bar->setVisible(bar.visible);

    const QString label = QString::fromStdString(sample_time_button_text(m_host.sample_time_minutes()));
    if (m_sample_time->text() != label)
        m_sample_time->setText(label);
}

void StatusChartWindow::operator_scrolled(int position)
{
    // The hold is 0 at the newest position and kHoldSeconds elsewhere. Once the host counts it
    // down to 0, the next sync puts the skip back to 0 and the view follows the newest records.
    m_host.set_chart_scroll_hold(m_scroll.scrolled_to(position));
    repaint_client();
}

ChartState StatusChartWindow::current_state()
{
    const std::vector<logging::LogFile>& found = m_log_files.files();
    std::uint64_t records = 0;
    // Only the files RollingLog::readable picks from those found are counted, so the bar's range
    // matches what read_chart_rows can reach.
    for (const logging::LogFile& f : logging::RollingLog::readable(found))
        records += f.records();
    sync_controls(records);
    // A failed read is tried again every second.
    const bool read_again = !m_rows || !m_rows->error.empty() || m_rows_generation != m_log_files.generation() || m_rows_skip != m_scroll.skip();
    if (read_again) {
        ChartRows rows = read_chart_rows(found, m_scroll.skip());
        // Each distinct error is printed once, not once a second while the same failure repeats.
        if (!rows.error.empty() && (!m_rows || rows.error != m_rows->error))
            std::fprintf(stderr, "status chart: %s\n", rows.error.c_str());
        m_rows = std::move(rows);
        m_rows_generation = m_log_files.generation();
        m_rows_skip = m_scroll.skip();
    }
    ChartState state;
    // m_rows holds a value here in every case, because the branch above fills it whenever it was
    // empty.
    state.rows = m_rows->rows;
    state.read_failed = !m_rows->error.empty();
    state.sample_time_minutes = m_host.sample_time_minutes();
    state.log_write_enable = m_host.log_write_enable();
    state.log_used_percent = m_host.log_used_percent();
    state.metric_units = m_host.metric_units();
    return state;
}

void StatusChartWindow::paint_client(gfx::Canvas& canvas)
{
    ChartState state = current_state();
    paint_status_chart(canvas, state);
    // Remembering the painted state lets refresh compare the next second's state against what is
    // on screen.
    m_painted = std::move(state);
}

}
