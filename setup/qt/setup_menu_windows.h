#pragma once

#include "platform/qt/panel_window.h"
#include "setup/qt/setup_dialog.h"
#include "setup/setup_menu.h"

#include <functional>

namespace halcyr::setup {

// SETUP_SELECTION_WINDOW: the hardware setup menu. Its Exit leaves the setup
// menus for the home screen; Extended Setup swaps to the extended menu.
class SetupSelectionWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    SetupSelectionWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent);

    // Exit: the main window's way back to the home screen, run after the
    // unaccepted mc_options change has been discarded.
    void set_exit_action(std::function<void()> action) { m_exit = std::move(action); }
    void set_extended_action(std::function<void()> action) { m_extended = std::move(action); }

    // The 1 s timer's rules for this menu's buttons.
    void update_buttons(const link::StatusImage& image);

private:
    void create_controls();

    SetupContext m_services;
    std::function<void()> m_exit;
    std::function<void()> m_extended;
};

// EXTENDED_SETUP_SELECTION_WINDOW_NEW: the extended menu; Exit goes back to
// the hardware setup menu.
class ExtendedSetupSelectionWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    ExtendedSetupSelectionWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent);

    void set_exit_action(std::function<void()> action) { m_exit = std::move(action); }
    // What a button that opens a screen of another part of the panel does
    // (Printer Setup, Data Logger Setup).
    void set_button_action(int id, std::function<void()> action);

    // The 1 s timer's rules for this menu's buttons.
    void update_buttons(const link::StatusImage& image);

protected:
    void paint_client(gfx::Canvas& canvas) override;

private:
    void create_controls();

    SetupContext m_services;
    std::function<void()> m_exit;
};

// USER SETTINGS (dialog 479): save the dryer's settings or restore the saved
// ones, each a one-frame command.
class UserSettingsDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 479;
    static constexpr int kSaveId = 2;
    static constexpr int kRestoreId = 3;
    static constexpr int kCancelId = 1287;
    static constexpr QSize kSize { 440, 230 }; // the client area

    UserSettingsDialog(SetupContext services, QWidget* owner);

protected:
    void refresh_states(ControlStates&) override { }
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;
};

}
