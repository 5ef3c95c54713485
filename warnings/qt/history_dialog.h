#pragma once

#include "link/warning_intake.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/qt/panel_dialog.h"
#include "warnings/history_exit_hold.h"
#include "warnings/history_store.h"

#include <QRect>

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTreeView;

namespace halcyr::ui {
class Indicator;
}

namespace halcyr::warnings {

// What the shutdown history dialog works with; all of it outlives the dialog.
struct HistoryDialogContext {
    HistoryStore& store;
    const platform::PanelPaths& paths;
    platform::Prompts& prompts;
    // Opens the help page of a warning over `owner`, as opened from the
    // history: it stays when the warning clears, and goes with the dialog.
    std::function<void(link::WarningPair warning, QWidget* owner)> open_help;
};

// "Shutdown History -29": the recorded shutdown warnings in one of three
// orders, newest or highest at the top, their help pages, the copy to the
// USB flash card and, through EXIT held for five seconds, the clear.
//
// The template's 354 x 231 dialog units cannot hold the list's columns
// (595 pixels), so the dialog takes nearly the whole screen.
class HistoryDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 197;
    static constexpr int kListId = 1105;
    static constexpr int kExitId = 1107;
    static constexpr int kClearId = 1108; // hidden: reached through a held EXIT
    static constexpr int kSortByWarningId = 1109;
    static constexpr int kSortByTimeId = 1111;
    static constexpr int kSortByNodeId = 1112;
    static constexpr int kHelpId = 1113;
    static constexpr int kCopyId = 1110;
    static constexpr int kSortedByWarningId = 1045;
    static constexpr int kSortedByTimeId = 1046;
    static constexpr int kSortedByNodeId = 1047;
    static constexpr QSize kSize { 624, 414 }; // the client area

    // Column widths when the dialog opens, and after a clear. The panel's
    // font is larger than the template's: the node column takes 20 pixels
    // of the text column so that "MOISTURE CONT" and "FAN/HEATER #1" show whole.
    static constexpr std::array<int, 4> kOpenColumns { 305, 110, 90, 90 };
    static constexpr std::array<int, 4> kClearedColumns { 280, 140, 90, 90 };

    static constexpr const char* kTitle = "Shutdown History -29";
    static constexpr const char* kExportFileName = "DryerShutdownHistory.txt";

    HistoryDialog(HistoryDialogContext context, QWidget* owner);

    // Fills the list in `order`, the last row of the order at the top, and
    // marks the order's indicator. The list reads the rows it shows as it
    // scrolls, not the whole history. A history that cannot be read says so
    // over the empty list.
    void list(HistoryOrder order);
    HistoryOrder order() const { return m_order; }

    // The 1 s timer, while the dialog is open.
    void exit_hold_tick();
    unsigned exit_hold_counter() const { return m_exit_hold.counter(); }

    QTreeView* list_view() const { return m_list; }
    // Why the history could not be read, as the dialog shows it; empty when it was.
    QString read_error() const;

private:
    void create_controls();
    void set_column_widths(const std::array<int, 4>& widths);
    void show_help();
    void copy_to_usb();
    void exit();
    void clear_history();

    HistoryDialogContext m_context;
    HistoryOrder m_order = HistoryOrder::ByTime;
    ExitHoldCounter m_exit_hold;
    class ListModel;
    ListModel* m_model = nullptr;
    QTreeView* m_list = nullptr;
    QLabel* m_read_error = nullptr;
    QPushButton* m_exit = nullptr;
    ui::Indicator* m_sorted_by_warning = nullptr;
    ui::Indicator* m_sorted_by_time = nullptr;
    ui::Indicator* m_sorted_by_node = nullptr;
};

}
