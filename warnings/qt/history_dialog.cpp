#include "warnings/qt/history_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "platform/qt/painter_canvas.h"
#include "platform/usb_copy.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>

namespace halcyr::warnings {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

constexpr int kNodeIdRole = Qt::UserRole;
constexpr int kWarningIdRole = Qt::UserRole + 1;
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

HistoryDialog::HistoryDialog(HistoryDialogContext context, QWidget* owner)
    : PanelDialog({ QStringLiteral("SHUTDOWN_HISTORY_DIALOG"), kDialogId, QString::fromLatin1(kTitle), kSize }, owner)
    , m_context(std::move(context))
{
    create_controls();
    set_column_widths(kOpenColumns);
    list(HistoryOrder::ByTime);
}

void HistoryDialog::create_controls()
{
    m_list = new QTreeWidget(client());
    ui::set_control_id(m_list, kListId);
    m_list->setGeometry(5, 5, 614, 262);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({ QStringLiteral("Shutdown ID"), QStringLiteral("Node ID"), QStringLiteral("Date"), QStringLiteral("Time") });
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->header()->setStretchLastSection(false);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setFont(gfx::panel_font({ 13, 400 }));
    m_list->header()->setFont(gfx::panel_font({ 14, 700 }));
    m_list->setFocusPolicy(Qt::NoFocus);

    struct Sort {
        int button;
        const char* text;
        int indicator;
        const char* indicator_text;
        HistoryOrder order;
        ui::Indicator** mark;
    };
    const Sort sorts[] = {
        { kSortByWarningId, "SORT BY WARNING", kSortedByWarningId, "Sorted by warning.", HistoryOrder::ByWarning, &m_sorted_by_warning },
        { kSortByTimeId, "SORT BY DATE/TIME", kSortedByTimeId, "Sorted by date/time.", HistoryOrder::ByTime, &m_sorted_by_time },
        { kSortByNodeId, "SORT BY    NODE ID", kSortedByNodeId, "Sorted by node id.", HistoryOrder::ByNodeName, &m_sorted_by_node },
    };
    int x = 5;
    for (const Sort& s : sorts) {
        QPushButton* b = ui::add_dialog_button(client(), s.button, QString::fromLatin1(s.text), { x, 274, 200, 44 }, 16);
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
    m_list->clear();
    HistoryList history = m_context.store.list(order);
    if (!history.ok())
        std::fprintf(stderr, "shutdown history: %s\n", history.error.c_str());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(history.entries.size()));
    // Each row goes on top of the ones before it: the order shows reversed,
    // the newest warning (or the highest text) first.
    for (auto it = history.entries.rbegin(); it != history.entries.rend(); ++it) {
        auto* row = new QTreeWidgetItem({ text_of(it->text), text_of(it->node_name), text_of(history_date(it->time)),
            text_of(history_time(it->time)) });
        row->setSizeHint(0, QSize(0, kRowHeight));
        row->setData(0, kNodeIdRole, it->node_id);
        row->setData(0, kWarningIdRole, it->warning_id);
        rows << row;
    }
    m_list->addTopLevelItems(rows);
    m_sorted_by_warning->set_marked(order == HistoryOrder::ByWarning);
    m_sorted_by_time->set_marked(order == HistoryOrder::ByTime);
    m_sorted_by_node->set_marked(order == HistoryOrder::ByNodeName);
}

void HistoryDialog::show_help()
{
    QTreeWidgetItem* row = m_list->currentItem();
    if (!row || !row->isSelected()) {
        m_context.prompts.ask(kNoItemText, kNoItemCaption, PromptButtons::OkCancel, PromptIcon::Information);
        return;
    }
    const link::WarningPair warning { static_cast<std::uint8_t>(row->data(0, kNodeIdRole).toUInt()),
        static_cast<std::uint8_t>(row->data(0, kWarningIdRole).toUInt()) };
    if (m_context.open_help)
        m_context.open_help(warning, this);
}

void HistoryDialog::copy_to_usb()
{
    const platform::UsbCopyTexts texts { kNoCardText, kNoCardCaption, kCopyQuestion, kCopyCaption };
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
    if (platform::FileResult cleared = m_context.store.clear(); !cleared.ok)
        m_context.prompts.ask("Could not clear the shutdown history: " + cleared.error, kClearCaption, PromptButtons::Ok, PromptIcon::Stop);
    set_column_widths(kClearedColumns);
    list(HistoryOrder::ByTime);
}

}
