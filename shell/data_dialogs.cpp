/*
 * Keeps at most one of each of four dialogs open and wires them to the shell. Each open call goes
 * through show_one, which raises a visible dialog or builds a new one from the shared context. The
 * QPointer members drop to null when Qt deletes a closed dialog, which is how the accessors and
 * the tick forwarders tell whether one is open. The dialogs' callbacks reach the status chart and
 * the warning help through std::function members set after construction.
 */
#include "shell/data_dialogs.h"

#include "logging/qt/day_logger_dialog.h"
#include "logging/qt/printer_setup_dialog.h"
#include "logging/qt/sample_time_dialog.h"
#include "warnings/qt/history_dialog.h"


namespace halcyr::shell {

namespace {

// An open one comes to the front; otherwise `make` builds it, and it is
// shown modal to the panel and deleted once closed.
template<typename Dialog, typename Make>
Dialog* show_one(QPointer<Dialog>& slot, Make make)
{
    // A dialog that exists but is hidden is not reused; a new one is built and takes the slot.
    if (slot && slot->isVisible()) {
        slot->raise();
        slot->activateWindow();
        return slot;
    }
    Dialog* dialog = make();
    // Qt deletes the dialog on close and the QPointer slot then reads null, so the next open
    // builds afresh.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    slot = dialog;
    dialog->show();
    return dialog;
}

}

DataDialogs::DataDialogs(DataDialogsContext context)
    : m_context(context)
{
}

DataDialogs::~DataDialogs() = default;

void DataDialogs::set_help_action(std::function<void(link::WarningPair, QWidget*)> open_help) { m_open_help = std::move(open_help); }

void DataDialogs::set_status_chart_actions(std::function<void()> repaint, std::function<void(std::uint8_t)> sample_time_accepted)
{
    m_repaint_status_chart = std::move(repaint);
    m_sample_time_accepted = std::move(sample_time_accepted);
}

logging::DayLoggerDialog* DataDialogs::open_day_logger(QWidget* owner)
{
    return show_one(m_day_logger, [&] {
        return new logging::DayLoggerDialog({ m_context.link_state, m_context.prompts, m_context.paths, m_context.data_logger }, owner);
    });
}

logging::SampleTimeDialog* DataDialogs::open_sample_time(QWidget* owner)
{
    return show_one(m_sample_time, [&] {
        return new logging::SampleTimeDialog({ m_context.data_logger, m_context.prompts, m_context.settings_store, m_context.settings,
                                                 [this](std::uint8_t minutes) {
                                                     if (m_sample_time_accepted)
                                                         m_sample_time_accepted(minutes);
                                                 },
                                                 [this] {
                                                     if (m_repaint_status_chart)
                                                         m_repaint_status_chart();
                                                 } },
            owner);
    });
}

logging::PrinterSetupDialog* DataDialogs::open_printer_setup(QWidget* owner)
{
    return show_one(m_printer_setup, [&] { return new logging::PrinterSetupDialog({ m_context.link_state, m_context.prompts }, owner); });
}

warnings::HistoryDialog* DataDialogs::open_history(QWidget* owner)
{
    return show_one(m_history, [&] {
        return new warnings::HistoryDialog({ m_context.history, m_context.paths, m_context.prompts,
                                               [this](link::WarningPair warning, QWidget* over) {
                                                   if (m_open_help)
                                                       m_open_help(warning, over);
                                               } },
            owner);
    });
}

void DataDialogs::take_data_log_tick(const logging::DataLogTick&)
{
    // Every second, not only after a record: the switch marks follow the
    // board's echo as soon as it comes.
    if (m_day_logger)
        m_day_logger->refresh();
}

logging::DayLoggerDialog* DataDialogs::day_logger() const { return m_day_logger; }
logging::SampleTimeDialog* DataDialogs::sample_time() const { return m_sample_time; }
logging::PrinterSetupDialog* DataDialogs::printer_setup() const { return m_printer_setup; }
warnings::HistoryDialog* DataDialogs::history() const { return m_history; }

void DataDialogs::history_exit_hold_tick()
{
    // Nothing happens while no history dialog exists.
    if (m_history)
        m_history->exit_hold_tick();
}

}
