/*
 * Shows the shutdown history as a four-column list, with three sort buttons, Show Help File, the
 * USB copy button and EXIT. list() asks the store for the rows of one order and hands them to
 * ListModel. When the read fails, it shows the reason over the list, and in every case it marks
 * the matching sort indicator. ListModel reads rows lazily, 64 at a time, keeps at most eight such
 * pages, and reverses the order so the order's last row is the first on screen. Show Help File
 * passes the selected row's node and warning ids to the context's open_help. Clearing is reached
 * through EXIT and is followed by a fresh list by time.
 */
#include "warnings/qt/history_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "platform/qt/painter_canvas.h"
#include "platform/usb_copy.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <cstdio>
#include <deque>
#include <map>

namespace halcyr::warnings {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// Rows high enough to pick with a finger.
constexpr int kRowHeight = 24;

constexpr const char* kNoItemText = "Select an item, then press \"Show Help File\".";
constexpr const char* kNoItemCaption = "NO ITEM SELECTED";
constexpr const char* kCopyQuestion = "Copy dryer shutdown history to USB flash card as file \"DryerShutdownHistory.txt\".";
constexpr const char* kCopyCaption = "SHUTDOWN HISTORY TO USB FLASH CARD";
constexpr const char* kNoCardText = "Please insert flash card into USB port.";
constexpr const char* kNoCardCaption = "USB FLASH CARD NOT PRESENT";
constexpr const char* kCopyFailedCaption = "FAILED TO COPY";
constexpr const char* kClearQuestion = "Are you sure you want to clear the Shutdown History?";
constexpr const char* kClearCaption = "CLEARING SHUTDOWN HISTORY!";

QString text_of(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}

// The rows of one order, read a page at a time as the list asks for them;
// the list shows the order reversed, the newest warning (or the highest
// text) first.
class HistoryDialog::ListModel final : public QAbstractTableModel {
public:
    // At most 8 * 64 = 512 entries are held in memory at once, however long the history is.
    static constexpr std::size_t kPageRows = 64;
    static constexpr std::size_t kPagesKept = 8;

    explicit ListModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    void show(HistoryRows rows)
    {
        // The reset brackets the swap, so the view never asks for rows while the old HistoryRows
        // is being replaced; cached pages are dropped because their page numbers belong to the old
        // order.
        beginResetModel();
        m_rows = std::move(rows);
        m_pages.clear();
        m_recent.clear();
        endResetModel();
    }

    // A flat table: any valid parent has no children, so the tree view draws no nesting.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const kHeaders[] = { "Shutdown ID", "Node ID", "Date", "Time" };
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
            return {};
        return QString::fromLatin1(kHeaders[section]);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Every row gives the same height; with uniform row heights set on the view, this fixes
        // the height of each row.
        if (role == Qt::SizeHintRole)
            return QSize(0, kRowHeight);
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const HistoryEntry* e = entry(index.row());
        // A row that was cleared or dropped since the order was read comes back with no text, and
        // it shows as blank cells rather than a date made from an empty time.
        if (!e || e->text.empty())
            return QString();
        switch (index.column()) {
        case 0: return text_of(e->text);
        case 1: return text_of(e->node_name);
        case 2: return text_of(history_date(e->time));
        case 3: return text_of(history_time(e->time));
        }
        return {};
    }

    // The entry shown in list row `row`; null outside the list.
    const HistoryEntry* entry(int row) const
    {
        if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
            return nullptr;
        // The list is the order reversed. With 1000 rows, list row 0 gives at = 999, page 15,
        // offset 39; page 15 starts at 960 and its window holds rows 960..999, so offset 39 is the
        // last of its 40 entries.
        const std::size_t at = m_rows.size() - 1 - static_cast<std::size_t>(row);
        const std::size_t page = at / kPageRows;
        auto found = m_pages.find(page);
        if (found == m_pages.end()) {
            // Eviction goes by the order pages were read, not by their last use: the oldest page
            // read is dropped even if it was used just now. Dropping a page makes pointers into it
            // invalid, so a returned entry is good only until the next call reads a page.
            if (m_recent.size() >= kPagesKept) {
                m_pages.erase(m_recent.front());
                m_recent.pop_front();
            }
            found = m_pages.emplace(page, m_rows.window(page * kPageRows, kPageRows)).first;
            m_recent.push_back(page);
        }
        const std::size_t offset = at % kPageRows;
        // A short window near the end of the order leaves offsets past its size, and those give
        // null.
        return offset < found->second.size() ? &found->second[offset] : nullptr;
    }

private:
    // Reading a page moves the connection on; the rows shown do not change.
    mutable HistoryRows m_rows;
    mutable std::map<std::size_t, std::vector<HistoryEntry>> m_pages;
    mutable std::deque<std::size_t> m_recent; // pages in the order they were read
};

HistoryDialog::HistoryDialog(HistoryDialogContext context, QWidget* owner)
    : PanelDialog({ QStringLiteral("SHUTDOWN_HISTORY_DIALOG"), kDialogId, QString::fromLatin1(kTitle), kSize }, owner)
    , m_context(std::move(context))
{
    // The dialog opens with the opening column widths, listed by time with the newest warning
    // first.
    create_controls();
    set_column_widths(kOpenColumns);
    list(HistoryOrder::ByTime);
}

void HistoryDialog::create_controls()
{
    m_model = new ListModel(this);
    m_list = new QTreeView(client());
    ui::set_control_id(m_list, kListId);
    m_list->setGeometry(5, 5, 614, 262);
    m_list->setModel(m_model);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->header()->setStretchLastSection(false);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setFont(gfx::panel_font({ 13, 400 }));
    m_list->header()->setFont(gfx::panel_font({ 14, 700 }));
    m_list->setFocusPolicy(Qt::NoFocus);

    // Over the empty list when the history cannot be read: an empty list
    // would say there is no history.
    m_read_error = new QLabel(client());
    // It is hidden until a read fails; list() shows it and hides it again.
    m_read_error->setGeometry(25, 60, 574, 180);
    m_read_error->setAlignment(Qt::AlignCenter);
    m_read_error->setWordWrap(true);
    m_read_error->setFont(gfx::panel_font({ 16, 700 }));
    m_read_error->setStyleSheet(QStringLiteral("color: #C00000; background: transparent;"));
    m_read_error->hide();

    struct Sort {
        int button;
        const char* text;
        int indicator;
        const char* indicator_text;
        HistoryOrder order;
        ui::Indicator** mark;
    };
    // Buttons go left to right as warning, date/time, node id; x steps by 207 (5, 212, 419), so
    // each 200-wide button has a 7-pixel gap, and its indicator sits beneath it, indented by 12.
    const Sort sorts[] = {
        { kSortByWarningId, "SORT BY WARNING", kSortedByWarningId, "Sorted by warning.", HistoryOrder::ByWarning, &m_sorted_by_warning },
        { kSortByTimeId, "SORT BY DATE/TIME", kSortedByTimeId, "Sorted by date/time.", HistoryOrder::ByTime, &m_sorted_by_time },
        { kSortByNodeId, "SORT BY    NODE ID", kSortedByNodeId, "Sorted by node id.", HistoryOrder::ByNodeName, &m_sorted_by_node },
    };
    int x = 5;
    for (const Sort& s : sorts) {
        QPushButton* b = ui::add_dialog_button(client(), s.button, QString::fromLatin1(s.text), { x, 274, 200, 44 }, 16);
        // The order is captured by value, so each button lists its own order.
        connect(b, &QPushButton::clicked, this, [this, order = s.order] { list(order); });
        *s.mark = new ui::Indicator(s.indicator, ui::Indicator::Shape::Check, QString::fromLatin1(s.indicator_text), client(), 15);
        (*s.mark)->setGeometry(x + 12, 322, 186, 22);
        x += 207;
    }

    QPushButton* help = ui::add_dialog_button(client(), kHelpId, QStringLiteral("Show Help File"), { 5, 352, 150, 56 }, 16);
    connect(help, &QPushButton::clicked, this, &HistoryDialog::show_help);
    // The template's text is one line; the button shows it on two.
    QPushButton* copy = ui::add_dialog_button(client(), kCopyId,
        QStringLiteral("COPY TO USB FLASH CARD AS\n\"DryerShutdownHistory.txt\""), { 163, 352, 298, 56 }, 15);
    connect(copy, &QPushButton::clicked, this, &HistoryDialog::copy_to_usb);
    m_exit = ui::add_dialog_button(client(), kExitId, QStringLiteral("EXIT"), { 469, 352, 150, 56 }, 18);
    connect(m_exit, &QPushButton::clicked, this, &HistoryDialog::exit);
    // CLEAR HISTORY shares EXIT's place and stays hidden; clearing is reached through exit().
    QPushButton* clear = ui::add_dialog_button(client(), kClearId, QStringLiteral("CLEAR HISTORY"), { 469, 352, 150, 56 }, 16);
    clear->hide();
    connect(clear, &QPushButton::clicked, this, &HistoryDialog::clear_history);
}

void HistoryDialog::set_column_widths(const std::array<int, 4>& widths)
{
    for (int i = 0; i < 4; ++i)
        m_list->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
}

void HistoryDialog::list(HistoryOrder order)
{
    m_order = order;
    // Rows are read fresh on every call, so choosing a sort also picks up warnings recorded since
    // the last one.
    HistoryRows rows = m_context.store.rows(order);
    if (rows.ok()) {
        m_read_error->hide();
    } else {
        std::fprintf(stderr, "shutdown history: %s\n", rows.error().c_str());
        m_read_error->setText(QStringLiteral("THE SHUTDOWN HISTORY CANNOT BE READ.\n\n") + text_of(rows.error()));
        m_read_error->show();
        // raise keeps the message above the list, which is made earlier and would otherwise cover
        // it.
        m_read_error->raise();
    }
    // The model takes the rows even after a failed read, so the list shows whatever that read
    // holds instead of the previous order.
    m_model->show(std::move(rows));
    // Exactly one indicator is marked, the one for `order`.
    m_sorted_by_warning->set_marked(order == HistoryOrder::ByWarning);
    m_sorted_by_time->set_marked(order == HistoryOrder::ByTime);
    m_sorted_by_node->set_marked(order == HistoryOrder::ByNodeName);
}

// Empty whenever the history could be read.
QString HistoryDialog::read_error() const { return m_read_error->isHidden() ? QString() : m_read_error->text(); }

void HistoryDialog::show_help()
{
    const QModelIndex current = m_list->currentIndex();
    // A current row that is not also selected counts as no choice.
    const HistoryEntry* row = current.isValid() && m_list->selectionModel()->isSelected(current) ? m_model->entry(current.row()) : nullptr;
    if (!row) {
        m_context.prompts.ask(kNoItemText, kNoItemCaption, PromptButtons::OkCancel, PromptIcon::Information);
        return;
    }
    const link::WarningPair warning { row->node_id, row->warning_id };
    // With no open_help in the context, a chosen row does nothing.
    if (m_context.open_help)
        m_context.open_help(warning, this);
}

void HistoryDialog::copy_to_usb()
{
    const platform::UsbCopyTexts texts { kNoCardText, kNoCardCaption, kCopyQuestion, kCopyCaption };
    // copy_to_usb_card deals with the card and the questions. The lambda does the copy itself: it
    // writes the export to kExportPanelPath resolved under the panel's root, ignores the path it
    // is handed, and reports the count, for example "Copied 1 warning" for one line.
    platform::copy_to_usb_card(m_context.prompts, m_context.paths, texts, [this](const std::filesystem::path&) {
        const HistoryExport exported = m_context.store.export_to(m_context.paths.resolve(HistoryStore::kExportPanelPath));
        if (!exported.result.ok)
            return platform::UsbCopyOutcome { false, "Could not copy the shutdown history to the USB flash card: " + exported.result.error,
                kCopyFailedCaption };
        return platform::UsbCopyOutcome { true,
            "Copied " + std::to_string(exported.lines) + (exported.lines == 1 ? " warning" : " warnings") + " to the USB flash card as \""
                + kExportFileName + "\".",
            kCopyCaption };
    });
}

void HistoryDialog::exit()
{
    // m_exit_hold, fed by exit_hold_tick with whether EXIT is held down, decides whether EXIT
    // closes the dialog or goes on to the question about clearing the history.
    if (m_exit_hold.exit_closes())
        accept();
    else
        clear_history();
}

void HistoryDialog::exit_hold_tick() { m_exit_hold.tick(m_exit->isDown()); }

void HistoryDialog::clear_history()
{
    if (m_context.prompts.ask(kClearQuestion, kClearCaption, PromptButtons::YesNo, PromptIcon::Exclamation) != PromptAnswer::Yes)
        return;
    // A failed clear is reported, but the list is still read again by time with the cleared column
    // widths, so it shows whatever rows remain.
    if (platform::FileResult cleared = m_context.store.clear(); !cleared.ok)
        m_context.prompts.ask("Could not clear the shutdown history: " + cleared.error, kClearCaption, PromptButtons::Ok, PromptIcon::Stop);
    set_column_widths(kClearedColumns);
    list(HistoryOrder::ByTime);
}

}
