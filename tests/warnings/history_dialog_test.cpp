// The shutdown history dialog through its control ids, with scripted
// prompts, over a real store.

#include "support/manual_clock.h"
#include "support/dialog_checks.h"
#include "support/qt_app.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "warnings/history_exit_hold.h"
#include "warnings/qt/history_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTreeView>

#include <memory>
#include <optional>

namespace halcyr::warnings {
namespace {

namespace fs = std::filesystem;
using platform::LocalTime;
using platform::PromptAnswer;
using D = HistoryDialog;
using halcyr::testing::read_file;

// ExitHoldCounter counts ticks with EXIT held after a released tick: up to four held ticks EXIT
// still closes, and from five on it does not. exit_closes() itself changes the counter, so after a
// five-tick hold the first call answers false and the next true.
TEST(ExitHold, FiveHeldTicksThenARelease)
{
    struct Case {
        int held_ticks;
        bool closes;
    };
    for (const Case& c : { Case { 0, true }, Case { 4, true }, Case { 5, false }, Case { 9, false } }) {
        ExitHoldCounter hold;
        // Each case begins with a released tick, so every case counts its held ticks from the same
        // start.
        hold.tick(false);
        for (int i = 0; i < c.held_ticks; ++i)
            hold.tick(true);
        EXPECT_EQ(hold.exit_closes(), c.closes) << c.held_ticks;
    }
    // After the question a tick without EXIT held starts the count again.
    ExitHoldCounter hold;
    for (int i = 0; i < 5; ++i)
        hold.tick(true);
    EXPECT_FALSE(hold.exit_closes());
    EXPECT_TRUE(hold.exit_closes()) << "the question left 10 behind";
    hold.tick(false);
    EXPECT_EQ(hold.counter(), ExitHoldCounter::kHoldTicks);
}

class HistoryScreen : public ::testing::Test {
protected:
    // Every test gets a main window to own the dialog and a created, empty store in the temporary
    // folder.
    HistoryScreen()
    {
        m_main = halcyr::testing::panel_main_window();
        EXPECT_TRUE(m_store.create().ok);
    }
    // The destructor fails the test if a scripted answer is left over, so every queued answer must
    // be asked for.
    ~HistoryScreen() override { EXPECT_EQ(m_prompts.unused_answers(), 0u); }

    void record_at(LocalTime t, unsigned node, unsigned warning)
    {
        m_clock.set(t);
        ASSERT_TRUE(m_store.record_warning(node, warning).ok);
    }
    // The help callback only records the pair and owner widget it receives, so tests can check
    // which ids the dialog passes without a help window opening.
    std::unique_ptr<HistoryDialog> open()
    {
        auto dialog = std::make_unique<HistoryDialog>(HistoryDialogContext { m_store, m_paths, m_prompts,
                                                          [this](link::WarningPair w, QWidget* owner) {
                                                              m_help = w;
                                                              m_help_owner = owner;
                                                          } },
            m_main.get());
        dialog->show();
        return dialog;
    }
    static void click(QWidget* root, int id) { qobject_cast<QAbstractButton*>(ui::find_control(root, id))->click(); }
    static bool marked(QWidget* root, int id) { return static_cast<ui::Indicator*>(ui::find_control(root, id))->marked(); }
    // Each row as "code time" or "code node", top first.
    static std::vector<std::string> rows(const HistoryDialog& d, int column)
    {
        std::vector<std::string> out;
        const QAbstractItemModel* list = d.list_view()->model();
        for (int i = 0; i < list->rowCount(); ++i)
            out.push_back(text(d, i, 0).left(4).toStdString() + " " + text(d, i, column).toStdString());
        return out;
    }
    static QString text(const HistoryDialog& d, int row, int column) { return d.list_view()->model()->index(row, column).data().toString(); }
    static int row_count(const HistoryDialog& d) { return d.list_view()->model()->rowCount(); }
    fs::path card() const { return m_root.path() / "usb"; }

    halcyr::testing::TempFolder m_root;
    halcyr::testing::ManualClock m_clock;
    // m_paths is built from m_root and card(), and m_store from m_paths and m_clock, so these
    // members must stay declared in this order.
    platform::PanelPaths m_paths { m_root.path(), card() };
    HistoryStore m_store { m_paths, m_clock };
    halcyr::testing::ScriptedPrompts m_prompts;
    std::unique_ptr<QWidget> m_main;
    std::optional<link::WarningPair> m_help;
    QWidget* m_help_owner = nullptr;
};

// The dialog opens newest first, and each sort button lists its order reversed. By warning id the
// rows read 0F02, 0E05, 0204. By node name MOISTURE CONT comes before MAIN I/O, which comes before
// FAN/HEATER #1. By time the newest comes first. Column 1 holds the node name, column 2 the date
// and column 3 the time.
TEST_F(HistoryScreen, ListsEachOrderReversedWithItsIndicator)
{
    record_at({ 2007, 3, 5, 10, 0, 0 }, 14, 5);  // MAIN I/O
    record_at({ 2007, 3, 5, 10, 5, 0 }, 2, 4);   // FAN/HEATER #1
    record_at({ 2007, 3, 5, 10, 10, 0 }, 15, 2); // MOISTURE CONT
    auto dialog = open();
    EXPECT_EQ(rows(*dialog, 3), (std::vector<std::string> { "0F02 10:10 AM", "0204 10:05 AM", "0E05 10:00 AM" }));
    EXPECT_EQ(text(*dialog, 0, 2), QStringLiteral("Mar 05, 2007"));
    EXPECT_EQ(dialog->list_view()->columnWidth(0), D::kOpenColumns[0]);
    EXPECT_EQ(dialog->list_view()->columnWidth(1), D::kOpenColumns[1]);

    struct Case {
        int button;
        int indicator;
        std::vector<std::string> top_first;
    };
    const Case cases[] = {
        { D::kSortByWarningId, D::kSortedByWarningId, { "0F02 MOISTURE CONT", "0E05 MAIN I/O", "0204 FAN/HEATER #1" } },
        { D::kSortByNodeId, D::kSortedByNodeId, { "0F02 MOISTURE CONT", "0E05 MAIN I/O", "0204 FAN/HEATER #1" } },
        { D::kSortByTimeId, D::kSortedByTimeId, { "0F02 MOISTURE CONT", "0204 FAN/HEATER #1", "0E05 MAIN I/O" } },
    };
    for (const Case& c : cases) {
        click(dialog.get(), c.button);
        EXPECT_EQ(rows(*dialog, 1), c.top_first) << c.button;
        // Only the indicator of the last sort clicked is marked.
        for (int indicator : { D::kSortedByWarningId, D::kSortedByTimeId, D::kSortedByNodeId })
            EXPECT_EQ(marked(dialog.get(), indicator), indicator == c.indicator) << c.button << " " << indicator;
    }
}

// The list reads its rows a window at a time: a history of several windows
// shows whole, newest first, down to its oldest row.
TEST_F(HistoryScreen, ALongHistoryListsEveryRowNewestFirst)
{
    std::vector<HistoryEntry> entries;
    // The 300 rows are one minute apart, so list row r holds ROW 299 - r. The rows checked include
    // both ends and 63 and 64, either side of a 64-row boundary.
    for (int i = 0; i < 300; ++i)
        entries.push_back({ "0E05 - ROW " + std::to_string(i), "MAIN I/O",
            platform::from_naive_seconds(platform::naive_seconds({ 2007, 3, 5, 0, 0, 0 }) + 60 * i), 14, 5 });
    ASSERT_TRUE(m_store.record(entries).ok);
    auto dialog = open();
    ASSERT_EQ(row_count(*dialog), 300);
    EXPECT_TRUE(dialog->read_error().isEmpty());
    for (int row : { 0, 63, 64, 150, 299 })
        EXPECT_EQ(text(*dialog, row, 0), QString::fromStdString("0E05 - ROW " + std::to_string(299 - row))) << row;
    dialog->list_view()->scrollToBottom();
    // The predicate never holds, so this waits out its whole limit of 20 and lets the view handle
    // the scroll before the last row is chosen.
    halcyr::testing::wait_until([] { return false; }, 20);
    dialog->list_view()->setCurrentIndex(dialog->list_view()->model()->index(299, 0));
    // Help for the bottom row, the oldest, passes that row's stored ids.
    click(dialog.get(), D::kHelpId);
    EXPECT_EQ(m_help, (link::WarningPair { 14, 5 }));
}

// An empty list would say there is no history.
TEST_F(HistoryScreen, AHistoryThatCannotBeReadSaysSo)
{
    // A folder replaces the store's file, so the read fails; the list stays empty and read_error
    // names the file.
    fs::remove(m_store.file());
    fs::create_directories(m_store.file() / "in the way");
    auto dialog = open();
    EXPECT_EQ(row_count(*dialog), 0);
    EXPECT_TRUE(dialog->read_error().startsWith(QStringLiteral("THE SHUTDOWN HISTORY CANNOT BE READ."))) << dialog->read_error().toStdString();
    EXPECT_TRUE(dialog->read_error().contains(QStringLiteral("ShutdownHistoryDB"))) << dialog->read_error().toStdString();

    fs::remove_all(m_store.file());
    ASSERT_TRUE(m_store.create().ok);
    // Sorting reads the store again, so once a store exists again the error clears.
    click(dialog.get(), D::kSortByTimeId);
    EXPECT_TRUE(dialog->read_error().isEmpty()) << "read again on the next sort";
}

TEST_F(HistoryScreen, AWarningRecordedWhileOpenShowsOnTheNextSortAndIsExported)
{
    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    auto dialog = open();
    // This row is recorded after the dialog opened, and the count changes only when a sort reads
    // the store again.
    record_at({ 2007, 3, 5, 15, 9, 0 }, 15, 2);
    click(dialog.get(), D::kSortByTimeId);
    EXPECT_EQ(row_count(*dialog), 2);

    fs::create_directories(card());
    // Copying asks twice: Yes confirms the copy, and Ok dismisses the report of how many warnings
    // were copied.
    m_prompts.then_answer(PromptAnswer::Yes).then_answer(PromptAnswer::Ok);
    click(dialog.get(), D::kCopyId);
    // Each line is text, node name, date and time, each followed by a semicolon, then an LF. Rows
    // are in time order, oldest first.
    EXPECT_EQ(read_file(card() / "DryerShutdownHistory.txt"),
        "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mar 05, 2007;3:07 PM;\n"
        "0F02 - MAX DRYING TIME EXCEEDED;MOISTURE CONT;Mar 05, 2007;3:09 PM;\n");
    ASSERT_EQ(m_prompts.asked().size(), 2u);
    EXPECT_EQ(m_prompts.asked()[1].text, "Copied 2 warnings to the USB flash card as \"DryerShutdownHistory.txt\".");
}

TEST_F(HistoryScreen, CopyWithoutACardOffersRetryAndAFailedCopySaysSo)
{
    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    auto dialog = open();
    // With no card folder, Retry brings the same prompt back and Cancel ends it, so both prompts
    // carry the same caption.
    m_prompts.then_answer(PromptAnswer::Retry).then_answer(PromptAnswer::Cancel);
    click(dialog.get(), D::kCopyId);
    ASSERT_EQ(m_prompts.asked().size(), 2u);
    EXPECT_EQ(m_prompts.asked()[0].caption, "USB FLASH CARD NOT PRESENT");
    EXPECT_EQ(m_prompts.asked()[1].caption, "USB FLASH CARD NOT PRESENT");

    // A card whose file cannot be replaced: a folder of that name is in the way.
    fs::create_directories(card() / "DryerShutdownHistory.txt" / "x");
    m_prompts.then_answer(PromptAnswer::Yes).then_answer(PromptAnswer::Ok);
    click(dialog.get(), D::kCopyId);
    ASSERT_EQ(m_prompts.asked().size(), 4u);
    EXPECT_EQ(m_prompts.asked()[3].caption, "FAILED TO COPY");
    // rfind from position 0 can only match at the start, so this checks that the message begins
    // with the fixed prefix.
    EXPECT_EQ(m_prompts.asked()[3].text.rfind("Could not copy the shutdown history to the USB flash card: ", 0), 0u) << m_prompts.asked()[3].text;
}

TEST_F(HistoryScreen, ShowHelpFileUsesTheStoredIdsNotTheText)
{
    record_at({ 2010, 1, 1, 0, 0, 0 }, 3, 29); // an empty slot of the table: no code in its text
    auto dialog = open();
    m_prompts.then_answer(PromptAnswer::Ok);
    // With no row selected, help shows NO ITEM SELECTED and the callback is never called.
    click(dialog.get(), D::kHelpId);
    EXPECT_EQ(m_prompts.asked().at(0).caption, "NO ITEM SELECTED");
    EXPECT_FALSE(m_help.has_value());

    dialog->list_view()->setCurrentIndex(dialog->list_view()->model()->index(0, 0));
    click(dialog.get(), D::kHelpId);
    ASSERT_TRUE(m_help.has_value());
    // The ids come from the stored row, and the dialog itself is passed as the owner.
    EXPECT_EQ(*m_help, (link::WarningPair { 3, 29 }));
    EXPECT_EQ(m_help_owner, dialog.get());
}

TEST_F(HistoryScreen, ExitClosesAtOnceButHeldFiveTicksAsksToClear)
{
    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    auto dialog = open();
    auto* exit = qobject_cast<QAbstractButton*>(ui::find_control(dialog.get(), D::kExitId));

    // Held, answered No: still open, history intact.
    exit->setDown(true);
    for (int i = 0; i < 5; ++i)
        dialog->exit_hold_tick();
    exit->setDown(false);
    m_prompts.then_answer(PromptAnswer::No);
    exit->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(m_prompts.asked().at(0).text, "Are you sure you want to clear the Shutdown History?");
    EXPECT_EQ(row_count(*dialog), 1);

    // Held again and Yes: cleared, the columns rebuilt, the dialog stays.
    dialog->exit_hold_tick();
    exit->setDown(true);
    for (int i = 0; i < 5; ++i)
        dialog->exit_hold_tick();
    exit->setDown(false);
    m_prompts.then_answer(PromptAnswer::Yes);
    exit->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(row_count(*dialog), 0);
    EXPECT_TRUE(m_store.list(HistoryOrder::ByTime).entries.empty());
    // Clearing rebuilds the columns at 280 and 140.
    EXPECT_EQ(dialog->list_view()->columnWidth(0), 280);
    EXPECT_EQ(dialog->list_view()->columnWidth(1), 140);

    // A short press closes.
    dialog->exit_hold_tick();
    exit->click();
    EXPECT_FALSE(dialog->isVisible());
}

}
}
