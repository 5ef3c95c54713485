#pragma once

#include "link/decoder.h"
#include "link/link.h"
#include "link/link_state.h"
#include "logging/data_logger.h"
#include "logging/panel_settings.h"
#include "logging/view_selection.h"
#include "platform/clock.h"
#include "platform/operator_notices.h"
#include "platform/panel_clock.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/qt/asking.h"
#include "platform/settings_store.h"
#include "shell/data_dialogs.h"
#include "shell/layout.h"
#include "shell/panel_timers.h"
#include "shell/window_layout.h"
#include "setup/setup_session.h"
#include "status/qt/status_chart_window.h"
#include "status/system_picture.h"
#include "warnings/history_store.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>
#include <filesystem>
#include <functional>

namespace halcyr::ui {
class BitmapButton;
class PanelWindow;
}
namespace halcyr::warnings {
class WarningWindow;
}
namespace halcyr::service {
class SystemInfoDialog;
}
namespace halcyr::logging {
class GraphWindow;
class ViewSelectionWindow;
}
namespace halcyr::setup {
struct SetupContext;
class TimerSelectWindow;
class TempSelectWindow;
class SetupSelectionWindow;
class ExtendedSetupSelectionWindow;
class BatchDryingWindow;
}

namespace halcyr::shell {

// What the main window works with; all of it outlives the window.
struct ShellContext {
    link::LinkState& link_state;
    link::Link& link;
    platform::Prompts& prompts;
    platform::PanelPaths& paths;
    // The panel's clock, which Set Time / Date sets.
    platform::PanelClock& clock;
    logging::PanelSettings& settings;
    platform::SettingsStore& settings_store;
    logging::DataLogger& data_logger;
    warnings::HistoryStore& history;
    // A new warning for the shutdown history.
    std::function<void(link::WarningPair)> record_warning;
    // Opens a folder in the desktop's file browser (the manuals); false
    // when none could be started.
    std::function<bool(const std::filesystem::path&)> open_folder;
    // Failures that lost or set aside data, told to the operator; none without.
    platform::OperatorNotices* notices = nullptr;
};

// Main menu commands.
namespace command {
constexpr int kTimers = 0x8801;
constexpr int kTemps = 0x8802;
constexpr int kSetup = 0x8803;
constexpr int kView = 0x8804;
constexpr int kMisc = 0x8805;
constexpr int kMeteringRollScreen = 0x8806;
constexpr int kDefaultsSwitchPrompt = 0x8807;
}

// The frame of the home screen: the five menu buttons, every window of the
// layout (created once, then only shown and hidden), the three timers, and
// the commands behind the buttons.
class MainWindow final : public QWidget, private TimerHost, private status::StatusChartHost {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    explicit MainWindow(ShellContext& context);
    ~MainWindow() override;

    // Starts the timers: the panel is running from here on.
    void start_timers();

    // Shows and hides the right-hand views by drying mode and view selection.
    void relayout();

    // Carries out a menu or decoder command.
    void run_command(int id);

    // The menu commands' screen switching: hide exactly the home screen's
    // windows, and bring them back when a selection window is left.
    void hide_home_screen();
    void return_to_home_screen();

    // Takes the result of a decode from the link thread (queued to this thread).
    void take_decode(const link::DecodeResult& result);

    // The view selection window's switch: the home screen shows `view` at
    // once, before the board's echo of the view bit re-lays it out.
    void show_main_view(logging::MainView view);

    ui::PanelWindow* panel_window(PanelWindowId id) const;
    PanelTimers& timers() { return m_timers; }
    DataDialogs& data_dialogs() { return m_data_dialogs; }

    // The service screens: system information (repainted by the 1 s timer
    // while open), software release information, and Set Time / Date over
    // the extended setup menu. Each runs modally and returns when closed.
    void open_system_information();
    void open_release_information();
    void open_time_date();

signals:
    // After each run of the 1 s timer's work: what is connected here stops
    // when that work stops finishing (the service manager's watchdog).
    void second_passed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void create_windows();
    void create_menu_buttons();
    void run_deferred_commands();
    void run_misc();
    // MISC after the metering question: the setpoint screen for the dryer's mode and scheme.
    void run_misc_setpoint();
    void show_selection_window(PanelWindowId id);
    void set_layout_follows_mode(bool follows);
    void update_misc_button();
    void repaint_views(link::ViewSet views);
    void apply_layout(const HomeLayout& layout);
    void connect_data_screens();

    // TimerHost
    void signal_poll() override;
    void repaint_status_bar() override;
    void repaint_warning_window() override;
    void repaint_warning_band() override;
    void repaint_plenums_view() override;
    void repaint_status_chart() override;
    void show_warning_window(bool show) override;
    void close_help_dialog_unless_from_history() override;
    void advance_door_animation() override;
    void animate_system_picture() override;
    bool take_batch_unload_warning() override;
    void update_setup_menu_buttons() override;
    void repaint_system_information() override;
    bool batch_timers_visible() const override;
    bool batch_button_held(int button_id) const override;
    platform::Asker& asker() override { return m_asking; }
    void reload_question_opening() override;
    void reload_question_closed() override;
    void data_logs_ticked(const logging::DataLogTick& tick) override;
    void history_exit_hold_tick() override;
    void post_operator_notices() override;
    void open_day_logger_setup() override;
    setup::RepeatTarget* repeat_target(setup::RepeatWindow window) override { return m_setup_session.repeat_target(window); }

    void open_moisture_setpoint();
    void open_defaults_switch_prompt();
    setup::SetupContext setup_services();

    // StatusChartHost
    const logging::RollingLog& short_term_log() const override { return m_context.data_logger.short_term(); }
    int sample_time_minutes() const override { return m_context.data_logger.sample_time(); }
    bool log_write_enable() const override { return m_context.data_logger.log_write_enable(); }
    int log_used_percent() const override { return m_context.data_logger.log_used_percent(); }
    bool metric_units() const override { return m_context.link_state.live_image().metric_units(); }
    std::uint32_t chart_scroll_hold() const override { return m_timers.chart_scroll_hold(); }
    void set_chart_scroll_hold(std::uint32_t seconds) override { m_timers.set_chart_scroll_hold(seconds); }
    void open_sample_time_dialog() override;

    ShellContext& m_context;
    // The questions of the home screen, the timers' and the decoder's.
    ui::Asking m_asking;
    PanelTimers m_timers;
    std::array<ui::PanelWindow*, static_cast<std::size_t>(PanelWindowId::Count)> m_windows {};
    std::array<ui::BitmapButton*, 5> m_menu_buttons {};
    warnings::WarningWindow* m_warning_window = nullptr;
    setup::TimerSelectWindow* m_timer_select = nullptr;
    setup::TempSelectWindow* m_temp_select = nullptr;
    setup::SetupSelectionWindow* m_setup_select = nullptr;
    setup::ExtendedSetupSelectionWindow* m_extended_setup_select = nullptr;
    setup::BatchDryingWindow* m_batch_drying = nullptr;
    QPointer<service::SystemInfoDialog> m_system_information;
    status::StatusChartWindow* m_status_chart = nullptr;
    logging::GraphWindow* m_graph = nullptr;
    logging::ViewSelectionWindow* m_view_selection = nullptr;
    DataDialogs m_data_dialogs;
    QTimer m_timer_175;
    QTimer m_timer_1s;
    QTimer m_timer_100;
    // The animation frames and warning latch of DRYER_PIC_WINDOW.
    status::SystemPicture m_system_picture;
    // The views the decodes changed, repainted at the next 100 ms tick.
    link::ViewSet m_views_to_repaint;
    // The setup screens open now, for the decoder's repaints and the timers.
    setup::SetupSession m_setup_session;
    bool m_defaults_prompt_open = false;
};

}
