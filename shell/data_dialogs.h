#pragma once

#include "link/link_state.h"
#include "link/warning_intake.h"
#include "logging/data_logger.h"
#include "logging/panel_settings.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "warnings/history_store.h"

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
// selection window, the status chart and the size question all open them
// here, so there is never more than one of each: opening one that is open
// brings it to the front. Each is modal to the panel, deletes itself when
// closed, and runs from the event loop (nothing waits in exec()).
class DataDialogs final {
public:
    explicit DataDialogs(DataDialogsContext context);
    ~DataDialogs();
    DataDialogs(const DataDialogs&) = delete;
    DataDialogs& operator=(const DataDialogs&) = delete;

    // The help page of a warning, opened from the history over `owner`.
    void set_help_action(std::function<void(link::WarningPair, QWidget* owner)> open_help);
    // The status chart: repainted when its table was cleared, told the new
    // sample time.
    void set_status_chart_actions(std::function<void()> repaint, std::function<void(std::uint8_t minutes)> sample_time_accepted);

    logging::DayLoggerDialog* open_day_logger(QWidget* owner);
    logging::SampleTimeDialog* open_sample_time(QWidget* owner);
    logging::PrinterSetupDialog* open_printer_setup(QWidget* owner);
    warnings::HistoryDialog* open_history(QWidget* owner);

    // The 1 s timer: the day data logger setup shows the switch and the
    // used space as they are now.
    void take_data_log_tick(const logging::DataLogTick& tick);
    // The 1 s timer, while the history dialog is open.
    void history_exit_hold_tick();

    // The open ones, or null.
    logging::DayLoggerDialog* day_logger() const;
    logging::SampleTimeDialog* sample_time() const;
    logging::PrinterSetupDialog* printer_setup() const;
    warnings::HistoryDialog* history() const;

private:
    DataDialogsContext m_context;
    std::function<void(link::WarningPair, QWidget*)> m_open_help;
    std::function<void()> m_repaint_status_chart;
    std::function<void(std::uint8_t)> m_sample_time_accepted;
    QPointer<logging::DayLoggerDialog> m_day_logger;
    QPointer<logging::SampleTimeDialog> m_sample_time;
    QPointer<logging::PrinterSetupDialog> m_printer_setup;
    QPointer<warnings::HistoryDialog> m_history;
};

}
