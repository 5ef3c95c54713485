/*
 * The graph window. Six trace buttons toggle the curves' bits in the panel settings, SETUP opens
 * the scale dialog, and a horizontal scroll bar moves back through the rolling log by hours. Each
 * change that affects the data calls reload. reload asks the loader for a window from the log's
 * files at the current scale and hours back, keeps the hours back the loader settled on, and sets
 * the scroll bar to match. The plot paints from the loader's window, and trace and scale changes
 * are saved to the store at once.
 */
#include "logging/qt/graph_window.h"

#include "logging/graph_view.h"
#include "logging/qt/graph_setup_dialog.h"
#include "platform/qt/asking.h"
#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/view_window.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>

namespace halcyr::logging {

namespace {

constexpr TraceButton kTraceButtons[] = {
    { GraphCurve::IncomingMoisture, "GRAPH_MOIST_IN_BUTTON", 36872, 8, 260, 229, 230 },
    { GraphCurve::IncomingGrainTemp, "GRAPH_TEMP_IN_BUTTON", 36873, 8, 300, 231, 232 },
    { GraphCurve::DischargeMoisture, "GRAPH_MOIST_OUT_BUTTON", 36874, 138, 260, 233, 234 },
    { GraphCurve::DischargeGrainTemp, "GRAPH_TEMP_OUT_BUTTON", 36875, 138, 300, 235, 236 },
    { GraphCurve::DryerGrainTemp, "GRAPH_DRYER_GRAIN_TEMP_BUTTON", 36876, 270, 260, 237, 238 },
    { GraphCurve::MeterRollSpeed, "GRAPH_MR_SPEED_BUTTON", 36877, 270, 300, 239, 240 },
};
constexpr QSize kTraceButtonSize { 110, 33 };

const ui::PanelWindowShape kPlotShape { QStringLiteral("DRAW_GRAPH_WINDOW"), QStringLiteral(" DRYER VARIABLES ARE SAMPLED ONCE EACH MINUTE"),
    QRect(5, 5, 380, 220), false, gfx::colors::black, false };

// Sums the records of the readable files, and graph_hours turns the total into hours.
// scroll_action calls it on each action, so the limit follows the log.
int graph_hours_now(const RollingLog& log)
{
    std::uint64_t records = 0;
    const std::vector<LogFile> found = log.files();
    for (const LogFile& f : RollingLog::readable(found))
        records += f.records();
    return graph_hours(records);
}

}

std::span<const TraceButton> trace_buttons() { return kTraceButtons; }

GraphWindow::GraphWindow(const ui::PanelWindowShape& shape, GraphWindowContext context, QWidget* parent)
    : PanelWindow(shape, parent)
    , m_context(context)
{
    // Forces the scale into 0..3 and drops unknown trace bits, so the rest of the window can rely
    // on both.
    m_context.settings.graph_horizontal_scale = static_cast<std::uint8_t>(std::clamp<int>(m_context.settings.graph_horizontal_scale, 0, 3));
    m_context.settings.graph_traces &= kAllGraphTraces;
    create_controls();
}

void GraphWindow::create_controls()
{
    for (std::size_t i = 0; i < std::size(kTraceButtons); ++i) {
        const TraceButton& t = kTraceButtons[i];
        // Both faces start as the off bitmap; update_trace_faces below sets the real ones.
        auto* button = new ui::BitmapButton(t.id, t.off_bitmap, t.off_bitmap, client());
        button->setObjectName(QString::fromLatin1(t.name));
        button->setGeometry(QRect(QPoint(t.x, t.y), kTraceButtonSize));
        // Each button's lambda captures its own curve by value.
        connect(button, &QAbstractButton::clicked, this, [this, curve = t.curve] { toggle_trace(curve); });
        m_trace_buttons[i] = button;
    }
    update_trace_faces();

    m_scroll_bar = new QScrollBar(Qt::Horizontal, client());
    ui::set_control_id(m_scroll_bar, kScrollBarId);
    m_scroll_bar->setGeometry(5, 225, 380, 25);
    m_scroll_bar->setSingleStep(1);
    // Steps of 1 match scroll_action, which moves one hour for an arrow or a trough click alike.
    m_scroll_bar->setPageStep(1);
    m_scroll_bar->setFocusPolicy(Qt::NoFocus);
    connect(m_scroll_bar, &QScrollBar::actionTriggered, this, [this](int action) { scroll_action(action); });

    QPushButton* setup = ui::add_dialog_button(client(), kSetupButtonId, QStringLiteral("SETUP"), { 270, 340, 110, 25 }, 16);
    connect(setup, &QPushButton::clicked, this, [this] { open_setup(); });

    // Created before reload, which repaints it.
    m_plot = new ui::ViewWindow(kPlotShape, client(), [this](gfx::Canvas& canvas) { paint_plot(canvas); });
    reload();
}

void GraphWindow::update_trace_faces()
{
    for (std::size_t i = 0; i < std::size(kTraceButtons); ++i) {
        const TraceButton& t = kTraceButtons[i];
        // A set bit shows the on bitmap and a clear one the off bitmap, used for both faces of the
        // button.
        const int face = traces() & trace_bit(t.curve) ? t.on_bitmap : t.off_bitmap;
        m_trace_buttons[i]->set_bitmaps(face, face);
    }
}

void GraphWindow::toggle_trace(GraphCurve curve)
{
    // Flips only this curve's bit and saves the whole trace byte.
    m_context.settings.graph_traces ^= trace_bit(curve);
    update_trace_faces();
    m_plot->repaint_client();
    save_panel_setting(m_context.store, kGraphTracesOnOff, m_context.settings.graph_traces);
}

void GraphWindow::set_scale(int scale)
{
    // A scale outside the range gives 0 (1 hour).
    m_context.settings.graph_horizontal_scale = static_cast<std::uint8_t>(scale >= 0 && scale < kGraphScaleCount ? scale : 0);
    save_panel_setting(m_context.store, kGraphHorizontalScale, m_context.settings.graph_horizontal_scale);
    repaint_client();
    // reload fetches the window for the new scale and resets the scroll bar to it.
    reload();
}

void GraphWindow::open_setup()
{
    auto* dialog = new GraphSetupDialog(scale(), this);
    int chosen = scale();
    // chosen keeps the current scale unless the dialog is accepted, so Escape or the close box
    // leaves it as it was.
    connect(dialog, &QDialog::accepted, this, [dialog, &chosen] { chosen = dialog->chosen_scale(); });
    const std::optional<int> result = ui::exec_owned(dialog);
    // Only an accepted dialog changes and saves the scale.
    if (result && *result == QDialog::Accepted)
        set_scale(chosen);
}

void GraphWindow::scroll_action(int action)
{
    // The bar's value is hours minus m_hours_back, so the right end is the newest data and Sub
    // actions go further back. For example, with 10 hours and 0 back, one Sub gives 1 back and
    // position 9.
    const int hours = graph_hours_now(m_context.graph_log);
    const int limit = graph_hours_back_limit(hours, scale());
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        if (m_hours_back < limit)
            ++m_hours_back;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        if (m_hours_back > 0)
            --m_hours_back;
        break;
    case QAbstractSlider::SliderMove:
        // Dragging the thumb picks the hour directly, within the same limits.
        m_hours_back = hours - m_scroll_bar->sliderPosition();
        break;
    default:
        break;
    }
    // Also bounds a dragged position; e.g. a position above hours would give a negative value,
    // which becomes 0.
    m_hours_back = std::clamp(m_hours_back, 0, limit);
    // The action applies this position instead of its own.
    m_scroll_bar->setSliderPosition(hours - m_hours_back);
    reload();
}

void GraphWindow::sync_scroll_bar(int hours)
{
    // Blocked so these updates send no signals back into the window.
    const QSignalBlocker quiet(m_scroll_bar);
    // The range is 0..hours and the value is hours minus hours back; e.g. 12 hours and 3 back puts
    // the thumb at 9.
    if (m_scroll_bar->maximum() != hours)
        m_scroll_bar->setRange(0, hours);
    if (m_scroll_bar->value() != hours - m_hours_back)
        m_scroll_bar->setValue(hours - m_hours_back);
}

void GraphWindow::reload()
{
    const std::vector<LogFile> found = m_context.graph_log.files();
    const GraphData& window = m_loader.load(found, scale(), m_hours_back);
    // An error is printed once, when it differs from the last one, and an error that clears is
    // forgotten silently.
    if (window.error != m_last_error) {
        if (!window.error.empty())
            std::fprintf(stderr, "graph: %s\n", window.error.c_str());
        m_last_error = window.error;
    }
    // The loader's hours back replaces the window's own, so the scroll bar shows the window
    // actually loaded.
    m_hours_back = window.hours_back;
    sync_scroll_bar(window.hours);
    m_plot->repaint_client();
}

// Paints the loader's last window, so painting reads no files.
void GraphWindow::paint_plot(gfx::Canvas& canvas) { paint_graph_plot(canvas, { m_loader.window(), traces() }); }

}
