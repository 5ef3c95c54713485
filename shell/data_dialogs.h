#pragma once

#include "link/link_state.h"
#include "link/warning_intake.h"
#include "logging/data_logger.h"
#include "logging/panel_settings.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "warnings/history_store.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace halcyr::logging {
class DayLoggerDialog;
class SampleTimeDialog;
class PrinterSetupDialog;
}
namespace halcyr::warnings {
class HistoryDialog;
}

namespace halcyr::shell {

struct DataDialogsContext {
    link::LinkState& link_state;
    platform::Prompts& prompts;
    const platform::PanelPaths& paths;
    logging::DataLogger& data_logger;
    warnings::HistoryStore& history;
    platform::SettingsStore& settings_store;
    logging::PanelSettings& settings;
};

// The dialogs of the data logs and the shutdown history. Menus, the view
// selection window, the status chart and the 1 s timer all open them
// here, so there is never more than one of each: opening one that is open
// brings it to the front. Each is modal to the panel, deletes itself when
// closed, and runs from the event loop (nothing waits in exec()).
class DataDialogs final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSizeWarningText = "Data Logger close to full.  Do you wish to open Data Logger \n Setup Window?";
    static constexpr const char* kSizeWarningCaption = "DATA LOG FILE SIZE WARNING";

    DataDialogs(DataDialogsContext context, QWidget* main_window);
    ~DataDialogs() override;

    // The help page of a warning, opened from the history over `owner`;
    // and the end of a history's claim on it.
    void set_help_actions(std::function<void(link::WarningPair, QWidget* owner)> open_help, std::function<void()> end_help_from_history);
    // The status chart: repainted when its table was cleared, told the new
    // sample time.
    void set_status_chart_actions(std::function<void()> repaint, std::function<void(std::uint8_t minutes)> sample_time_accepted);
    // The window the size question's day data logger setup opens over.
    void set_day_logger_owner(QWidget* owner) { m_day_logger_owner = owner; }

    logging::DayLoggerDialog* open_day_logger(QWidget* owner);
    logging::SampleTimeDialog* open_sample_time(QWidget* owner);
    logging::PrinterSetupDialog* open_printer_setup(QWidget* owner);
    warnings::HistoryDialog* open_history(QWidget* owner);

    // The 1 s timer's data log results: refresh the day data logger setup,
    // and post the size question (asked from the event loop, never from
    // the tick).
    void take_data_log_tick(const logging::DataLogTick& tick);
    // The 1 s timer, while the history dialog is open.
    void history_exit_hold_tick();

    // The open ones, or null.
    logging::DayLoggerDialog* day_logger() const;
    logging::SampleTimeDialog* sample_time() const;
    logging::PrinterSetupDialog* printer_setup() const;
    warnings::HistoryDialog* history() const;

private:
    void ask_size_warning();

    DataDialogsContext m_context;
    QPointer<QWidget> m_main_window;
    QPointer<QWidget> m_day_logger_owner;
    std::function<void(link::WarningPair, QWidget*)> m_open_help;
    std::function<void()> m_end_help_from_history;
    std::function<void()> m_repaint_status_chart;
    std::function<void(std::uint8_t)> m_sample_time_accepted;
    QPointer<logging::DayLoggerDialog> m_day_logger;
    QPointer<logging::SampleTimeDialog> m_sample_time;
    QPointer<logging::PrinterSetupDialog> m_printer_setup;
    QPointer<warnings::HistoryDialog> m_history;
    bool m_size_warning_posted = false;
};

}
