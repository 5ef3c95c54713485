#pragma once

#include "link/views.h"
#include "platform/qt/panel_window.h"
#include "setup/qt/setup_dialog.h"
#include "setup/temp_select.h"

#include <functional>

namespace halcyr::ui {
class ViewWindow;
}

namespace halcyr::setup {


// TEMP_SELECT_WINDOW: the plenum and grain setpoint panels with a button
// per setpoint, shown by drying mode and dual plenum, the reported values in
// the panel's units, and Exit back to the home screen. It also owns the
// temperature editors that MISC opens.
class TempSelectWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    static constexpr int kExitId = 34837;

    TempSelectWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent);

    void set_exit_action(std::function<void()> action) { m_exit = std::move(action); }

    // Opens the temperature editor on a setpoint, owned by this window.
    void edit_setpoint(TempSetpoint setpoint, const TemperatureLimits& limits);

    void repaint_panels(link::ViewSet views);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void create_controls();
    void connect_controls();
    void open_editor(int button_id);
    void show_buttons(const std::vector<ButtonShown>& buttons);

    SetupContext m_services;
    std::function<void()> m_exit;
    ui::ViewWindow* m_plenum_panel = nullptr;
    ui::ViewWindow* m_grain_panel = nullptr;
};

}
