#pragma once

#include "logging/graph_data.h"
#include "logging/panel_settings.h"
#include "logging/rolling_log.h"
#include "platform/qt/panel_window.h"
#include "platform/settings_store.h"

#include <array>
#include <span>
#include <string>

class QPushButton;
class QScrollBar;

namespace halcyr::ui {
class BitmapButton;
class ViewWindow;
}

namespace halcyr::logging {

struct GraphWindowContext {
    const RollingLog& graph_log;
    // The scale and the traces start from here and are saved on every change.
    PanelSettings& settings;
    platform::SettingsStore& store;
};

// The trace buttons: control id and the faces shown while the curve is on and off.
struct TraceButton {
    GraphCurve curve;
    const char* name;
    int id;
    int x, y;
    int on_bitmap;
    int off_bitmap;
};
std::span<const TraceButton> trace_buttons();

// GRAPH_WINDOW: the plot area (DRAW_GRAPH_WINDOW) over the graph log, six
// trace buttons that switch the curves on and off, the scroll bar (36899)
// that moves the window back an hour at a time, and SETUP (36879) for the
// horizontal scale.
class GraphWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    static constexpr int kScrollBarId = 36899;
    static constexpr int kSetupButtonId = 36879;

    GraphWindow(const ui::PanelWindowShape& shape, GraphWindowContext context, QWidget* parent);

    // A record went into the graph log (or the log changed otherwise).
    void sample_appended() { reload(); }

    void toggle_trace(GraphCurve curve);
    void set_scale(int scale);
    // The setup dialog, modal; ACCEPT/EXIT applies and saves its scale.
    void open_setup();

    int scale() const { return m_context.settings.graph_horizontal_scale; }
    std::uint8_t traces() const { return m_context.settings.graph_traces; }
    int hours_back() const { return m_hours_back; }

    ui::ViewWindow* plot_area() const { return m_plot; }
    QScrollBar* scroll_bar() const { return m_scroll_bar; }
    // The loader behind the plot, for what it has read.
    const GraphLoader& loader() const { return m_loader; }

private:
    void create_controls();
    // Loads the window for the scale and hours back, moves the scroll bar
    // to it and repaints the plot. The plot's paint only draws what this
    // loaded.
    void reload();
    void paint_plot(gfx::Canvas& canvas);
    // Range 0..hours and position hours - hours back, whenever the data changed.
    void sync_scroll_bar(int hours);
    void scroll_action(int action);
    void update_trace_faces();

    GraphWindowContext m_context;
    GraphLoader m_loader;
    int m_hours_back = 0;
    ui::ViewWindow* m_plot = nullptr;
    QScrollBar* m_scroll_bar = nullptr;
    std::array<ui::BitmapButton*, kGraphCurveCount> m_trace_buttons {};
    bool m_syncing = false;
    std::string m_last_error;
};

}
