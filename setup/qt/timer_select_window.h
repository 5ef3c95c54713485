#pragma once

#include "link/views.h"
#include "platform/qt/panel_window.h"
#include "setup/qt/setup_dialog.h"
#include "setup/timer_select.h"

#include <array>
#include <functional>

namespace halcyr::ui {
class ViewWindow;
}

namespace halcyr::setup {


// TIMER_SELECT_WINDOW: four panels with a button per timer showing the
// reported reload values, and Exit back to the home screen.
class TimerSelectWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    static constexpr int kExitId = 34836;

    TimerSelectWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent);

    // What Exit does: the main window's return to the home screen.
    void set_exit_action(std::function<void()> action) { m_exit = std::move(action); }

    // Repaints the panels among `views`.
    void repaint_panels(link::ViewSet views);

private:
    void create_controls();
    void connect_controls();
    void open_editor(int button_id);

    SetupContext m_services;
    std::function<void()> m_exit;
    std::array<ui::ViewWindow*, 4> m_panels {};
};

}
