// The data screens driven through their control ids, with scripted
// prompts: the day data logger setup, the sample time, the printer setup
// and the view selection window.

#include "log_fixture.h"
#include "screen_link.h"
#include "support/dialog_checks.h"
#include "support/qt_app.h"
#include "support/scripted_prompts.h"
#include "logging/data_logger.h"
#include "logging/qt/day_logger_dialog.h"
#include "logging/qt/printer_setup_dialog.h"
#include "logging/qt/sample_time_dialog.h"
#include "logging/qt/view_selection_window.h"
#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <optional>

namespace halcyr::logging {
namespace {

namespace off = link::offset;
using platform::PromptAnswer;
using Item = testing_support::ScreenLink::Item;

// Scripted answers, with a hook run as each question is asked: the world
// can change while a box is open.
class HookedPrompts final : public platform::Prompts {
public:
    // The queued answers, plus a record of every question asked with its caption.
    halcyr::testing::ScriptedPrompts script;
    // Called with the question's text before the scripted answer is taken; tests use it to create
    // the card folder or to append records while a dialog waits.
    std::function<void(const std::string& text)> on_ask;

    // The hook runs first, so whatever it changes is already in place when the dialog acts on the
    // answer.
    PromptAnswer ask(std::string_view text, std::string_view caption, platform::PromptButtons buttons, platform::PromptIcon icon) override
    {
        if (on_ask)
            on_ask(std::string(text));
        return script.ask(text, caption, buttons, icon);
    }
    // Returns itself so a test can queue several answers in one statement.
    HookedPrompts& then_answer(PromptAnswer a)
    {
        script.then_answer(a);
        return *this;
    }
    // Only the texts, in the order asked, for comparing whole conversations.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& a : script.asked())
            out.push_back(a.text);
        return out;
    }
};

class DataScreens : public LogFixture {
protected:
    DataScreens()
    {
        // Each screen is created with this window as its Qt parent.
        m_main = halcyr::testing::panel_main_window();
    }
    // An unused scripted answer means a question the test expected was never asked.
    ~DataScreens() override { EXPECT_EQ(m_prompts.script.unused_answers(), 0u) << "answers left over"; }

    // Looks a control up by its numeric id; an ASSERT in this void helper ends only the helper,
    // but the test is still marked failed.
    static void click(QWidget* root, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(ui::find_control(root, id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
    static bool marked(QWidget* root, int id) { return static_cast<ui::Indicator*>(ui::find_control(root, id))->marked(); }
    template<typename W>
    static QString text(QWidget* root, int id)
    {
        return qobject_cast<W*>(ui::find_control(root, id))->text();
    }

    // The card is this folder; until a test creates it, the screens find no card inserted.
    fs::path card() const { return m_root.path() / "usb"; }
    fs::path long_term_file() const { return m_root.path() / "Hard Disk" / "DataLog" / "LongTermDataLog.dat"; }
    // The first byte carries n, which long_term_numbers reads back; the rest of each record is the
    // same.
    static LongTermBytes numbered(int n) { return { static_cast<std::uint8_t>(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0 }; }
    void append_long_term(int first, int count)
    {
        // Each record goes through the logger's own long-term log, so the dialog finds it as
        // logged data.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(m_logger.long_term().append(numbered(first + i), true).status, LongTermLog::Append::Written);
    }
    std::vector<int> long_term_numbers(const fs::path& file) const
    {
        std::vector<int> out;
        const std::string bytes = read_file(file);
        // Steps one whole record at a time; a trailing partial record is ignored.
        for (std::size_t at = 0; at + LongTermLog::kRecordSize <= bytes.size(); at += LongTermLog::kRecordSize)
            out.push_back(static_cast<unsigned char>(bytes[at]));
        return out;
    }

    std::unique_ptr<QWidget> m_main;
    testing_support::ScreenLink m_board;
    HookedPrompts m_prompts;
    // The root and card folders that the dialogs and the logger share.
    platform::PanelPaths m_card_paths { m_root.path(), card() };
    // A ten-minute sample time, the choice the sample time dialog should show marked by default.
    DataLogger m_logger { m_card_paths, m_clock, 10 };
    // Settings go to this file, so a test can reread it to see what reached disk.
    platform::SettingsStore m_store { m_root.path() / "panel-settings.ini" };
    PanelSettings m_settings;
};

// --- Day data logger setup ---------------------------------------------------

TEST_F(DataScreens, LoggerSwitchRequestsOnlyItsBitAndTheMarksFollowTheRequest)
{
    // Bit 7 set and bit 0 clear, so the Off mark shows.
    m_board.report(off::data_logger_flags, { 0x80 });
    DayLoggerDialog dialog({ m_board.state, m_prompts, m_card_paths, m_logger }, m_main.get());
    EXPECT_TRUE(marked(&dialog, DayLoggerDialog::kOffMarkId));
    EXPECT_FALSE(marked(&dialog, DayLoggerDialog::kOnMarkId));

    click(&dialog, DayLoggerDialog::kOnId);
    dialog.refresh(); // the board has not echoed yet: the request shows
    EXPECT_TRUE(marked(&dialog, DayLoggerDialog::kOnMarkId));
    EXPECT_FALSE(marked(&dialog, DayLoggerDialog::kOffMarkId));
    // The request keeps the board's bit 7 and sets only bit 0: 0x80 | 0x01 = 0x81.
    EXPECT_EQ(m_board.next_frame(), (std::vector<Item> { { 289, { 0x81 } } }));

    click(&dialog, DayLoggerDialog::kOffId);
    // Off clears bit 0 again and still keeps bit 7.
    EXPECT_EQ(m_board.next_frame(), (std::vector<Item> { { 289, { 0x80 } } }));
}

TEST_F(DataScreens, UsedSpaceShowsTheFillLevelAndDeleteEmptiesIt)
{
    fs::create_directories(long_term_file().parent_path());
    // Sixteen bytes above 70 % of capacity still show as 70 %.
    std::ofstream(long_term_file(), std::ios::binary) << std::string(LongTermLog::kCapacity * 7 / 10 + 16, '\0');
    // The fixture built the logger before this file existed, so the percentage must be read again.
    m_logger.refresh_used_percent();
    DayLoggerDialog dialog({ m_board.state, m_prompts, m_card_paths, m_logger }, m_main.get());
    EXPECT_EQ(text<QLabel>(&dialog, DayLoggerDialog::kUsedSpaceId), QStringLiteral("70 %"));

    // No keeps the file; only the following Yes deletes it, and both presses ask the same
    // question.
    m_prompts.then_answer(PromptAnswer::No);
    click(&dialog, DayLoggerDialog::kDeleteId);
    EXPECT_TRUE(fs::exists(long_term_file()));
    m_prompts.then_answer(PromptAnswer::Yes);
    click(&dialog, DayLoggerDialog::kDeleteId);
    EXPECT_FALSE(fs::exists(long_term_file()));
    // The shown level follows the deletion at once.
    EXPECT_EQ(text<QLabel>(&dialog, DayLoggerDialog::kUsedSpaceId), QStringLiteral("0 %"));
    EXPECT_EQ(m_prompts.texts(), (std::vector<std::string>(2, "Delete data log file?")));
}

TEST_F(DataScreens, SendToTheCardWaitsForItAndDeletesOnlyWhatWasCopied)
{
    append_long_term(1, 3);
    DayLoggerDialog dialog({ m_board.state, m_prompts, m_card_paths, m_logger }, m_main.get());
    // The card goes in while the first question is open; two records come
    // while the copy's message is open.
    m_prompts.on_ask = [this](const std::string& text) {
        // The card appears while the insert question is open, so the Retry answer that follows
        // finds it.
        if (text == "Please instert flash card into USB port.")
            fs::create_directories(card());
        // Records 4 and 5 arrive after the copy was made but before the delete question.
        if (text == "LongTermDataLog07_03_05_15_07_42.DAT")
            append_long_term(4, 2);
    };
    // In order: Retry while the card is missing, Yes to the copy, Ok to the message naming the
    // copied file, Yes to deleting.
    m_prompts.then_answer(PromptAnswer::Retry).then_answer(PromptAnswer::Yes).then_answer(PromptAnswer::Ok).then_answer(PromptAnswer::Yes);
    click(&dialog, DayLoggerDialog::kSendId);

    EXPECT_EQ(m_prompts.texts(),
        (std::vector<std::string> { "Please instert flash card into USB port.", "Copy dryer data log file to usb flash drive as DryerDataLog.dat.",
            "LongTermDataLog07_03_05_15_07_42.DAT", "Copy successful.  Delete old data log file?" }));
    EXPECT_EQ(m_prompts.script.asked()[2].caption, "Successfully copied following file to USB Flash Drive.");
    // The card holds exactly the three records present when the copy ran.
    EXPECT_EQ(long_term_numbers(card() / "LongTermDataLog07_03_05_15_07_42.DAT"), (std::vector<int> { 1, 2, 3 }));
    // Deleting removes only the copied records; the two that came later stay in the log.
    EXPECT_EQ(long_term_numbers(long_term_file()), (std::vector<int> { 4, 5 }));
}

TEST_F(DataScreens, ASecondCopyInTheSameSecondFailsAndKeepsTheLog)
{
    append_long_term(1, 2);
    fs::create_directories(card());
    // A file with the same name is already on the card.
    std::ofstream(card() / "LongTermDataLog07_03_05_15_07_42.DAT") << "earlier copy";
    DayLoggerDialog dialog({ m_board.state, m_prompts, m_card_paths, m_logger }, m_main.get());
    // The card is present, so no insert question comes: Yes to the copy, then Ok to the failure
    // message.
    m_prompts.then_answer(PromptAnswer::Yes).then_answer(PromptAnswer::Ok);
    click(&dialog, DayLoggerDialog::kSendId);
    ASSERT_EQ(m_prompts.script.asked().size(), 2u);
    EXPECT_EQ(m_prompts.script.asked()[1].text, "Could not copy file to flashdrive.");
    EXPECT_EQ(m_prompts.script.asked()[1].caption, "FAILED TO COPY");
    // The earlier copy is left as it was.
    EXPECT_EQ(read_file(card() / "LongTermDataLog07_03_05_15_07_42.DAT"), "earlier copy");
    // A failed copy leaves the log untouched.
    EXPECT_EQ(long_term_numbers(long_term_file()), (std::vector<int> { 1, 2 }));
}

// --- Sample time ------------------------------------------------------------------

TEST_F(DataScreens, AStoredSampleTimeThatIsNoChoiceMarksFiveMinutesAndIsMended)
{
    // A stored 0 is none of the four choices.
    ASSERT_TRUE(m_store.save(kTempDataLogSampleTime, 0));
    m_settings = restore_panel_settings(m_store);
    // The logger starts with whatever the restore made of the stored value.
    DataLogger logger(m_card_paths, m_clock, m_settings.sample_time_minutes);
    SampleTimeDialog dialog({ logger, m_prompts, m_store, m_settings, {}, {} }, m_main.get());
    // Of the four marks only 1224 is on, the five-minute one the test name refers to.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(marked(&dialog, SampleTimeDialog::kMarkIds[i]), SampleTimeDialog::kMarkIds[i] == 1224) << SampleTimeDialog::kMarkIds[i];
    // A fresh store reads the file itself, which proves the mended 5 reached disk and was not only
    // kept in memory.
    platform::SettingsStore reread(m_store.file());
    reread.load();
    EXPECT_EQ(reread.value(kTempDataLogSampleTime), std::optional<std::uint8_t>(5));
}

TEST_F(DataScreens, AcceptTakesTheMarkedChoiceSavesItAndTellsTheChart)
{
    std::optional<int> told;
    // The fifth argument receives the chosen minutes; the test keeps them to check that the chart
    // was told.
    SampleTimeDialog dialog({ m_logger, m_prompts, m_store, m_settings, [&](std::uint8_t m) { told = m; }, {} }, m_main.get());
    dialog.show();
    EXPECT_TRUE(marked(&dialog, 1226)) << "10 minutes, the default";
    click(&dialog, 1223); // 1 MINUTE
    // Mark 1222 belongs to button 1223; a mark and its button are separate controls.
    EXPECT_TRUE(marked(&dialog, 1222));
    EXPECT_FALSE(marked(&dialog, 1226));
    // Accept closes the dialog and passes 1 to the logger, to the callback and to the saved
    // settings.
    click(&dialog, SampleTimeDialog::kAcceptId);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_logger.sample_time(), 1);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(restore_panel_settings(m_store).sample_time_minutes, 1);

    // A new dialog with no callbacks reads the choice back.
    SampleTimeDialog again({ m_logger, m_prompts, m_store, m_settings, {}, {} }, m_main.get());
    EXPECT_TRUE(marked(&again, 1222)) << "1 MINUTE shows marked when reopened";
}

TEST_F(DataScreens, ClearTableDeletesTheShortTermFilesOnlyOnYesAndClosesEitherWay)
{
    // Three samples in one short-term file.
    write_samples(m_root.path() / "Hard Disk" / "ShortTermDataLog" / "DATA_LOG_24HR07_03_05_10_00_00.DAT", 1, 3);
    int cleared = 0;
    // No first, then Yes, each in a new dialog; the file survives the No, so the Yes still has
    // three records to delete.
    for (PromptAnswer answer : { PromptAnswer::No, PromptAnswer::Yes }) {
        // The last argument counts clear callbacks, which only the Yes should trigger.
        SampleTimeDialog dialog({ m_logger, m_prompts, m_store, m_settings, {}, [&] { ++cleared; } }, m_main.get());
        dialog.show();
        m_prompts.then_answer(answer);
        click(&dialog, SampleTimeDialog::kClearTableId);
        // The dialog closes whichever answer was given.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(m_logger.short_term().record_count(), answer == PromptAnswer::Yes ? 0u : 3u);
    }
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(m_prompts.script.asked().back().caption, "DELETE SHORT TERM DATA-LOG FILES!");
}

// --- Printer setup -------------------------------------------------------------

class PrinterScreen : public DataScreens {
protected:
    PrinterScreen()
    {
        m_board.report(off::printer_bin_number, { 12, 1 }); // bin 12, corn
        m_board.report(off::printer_options, { 0x00, 0x40 }); // disabled
    }
    // Each call builds a new dialog, so it reads the board's values as reported at that moment.
    std::unique_ptr<PrinterSetupDialog> open()
    {
        auto dialog = std::make_unique<PrinterSetupDialog>(PrinterSetupContext { m_board.state, m_prompts }, m_main.get());
        dialog->show();
        return dialog;
    }
};

TEST_F(PrinterScreen, OpensOnTheBoardsValuesAndBinNumbersWrap)
{
    struct Case {
        std::uint8_t reported;
        int button;
        const char* shown;
    };
    // Bin numbers run from 0 to 99 and wrap; a reported 150 is outside that range, opens as
    // reported and steps to 0 or 99.
    const Case cases[] = {
        { 99, PrinterSetupDialog::kIncreaseId, "0" },
        { 0, PrinterSetupDialog::kDecreaseId, "99" },
        { 150, PrinterSetupDialog::kIncreaseId, "0" },
        { 150, PrinterSetupDialog::kDecreaseId, "99" },
    };
    for (const Case& c : cases) {
        // Only the bin byte is reported again; the grain byte stays as the constructor set it.
        m_board.report(off::printer_bin_number, { c.reported });
        auto dialog = open();
        EXPECT_EQ(text<QLineEdit>(dialog.get(), PrinterSetupDialog::kBinId), QString::number(c.reported));
        EXPECT_TRUE(marked(dialog.get(), 1319)) << "corn";
        EXPECT_TRUE(marked(dialog.get(), PrinterSetupDialog::kDisabledMarkId));
        click(dialog.get(), c.button);
        EXPECT_EQ(text<QLineEdit>(dialog.get(), PrinterSetupDialog::kBinId), QString::fromLatin1(c.shown)) << int(c.reported);
    }
}

TEST_F(PrinterScreen, PrintOnADisabledPrinterAsksAndSendsItsEditsWithTheRequest)
{
    {
        // Cancel: the dialog stays and nothing goes.
        auto dialog = open();
        click(dialog.get(), 1058); // SOYBEANS
        m_prompts.then_answer(PromptAnswer::Cancel);
        click(dialog.get(), PrinterSetupDialog::kPrintId);
        // The dialog stays open and no frame is queued.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(m_board.next_frame().empty());
    }
    {
        // No: no printout, the edits still go.
        auto dialog = open();
        click(dialog.get(), 1058);
        m_prompts.then_answer(PromptAnswer::No);
        click(dialog.get(), PrinterSetupDialog::kPrintId);
        EXPECT_FALSE(dialog->isVisible());
        // Only the item with id 203 goes out, with no print request.
        EXPECT_EQ(m_board.next_frame_ids(), (std::vector<std::uint16_t> { 203 }));
    }
    {
        // Yes: enable, grain, bin and the print request in one frame.
        auto dialog = open();
        // Bin 12 becomes 13, the first value in the expected frame.
        click(dialog.get(), PrinterSetupDialog::kIncreaseId);
        m_prompts.then_answer(PromptAnswer::Yes);
        click(dialog.get(), PrinterSetupDialog::kPrintId);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(m_board.next_frame(),
            (std::vector<Item> { { 202, { 13 } }, { 203, { 3 } }, { 216, { 0x00, 0x00 } }, { 218, { 0x00, 0x20 } } }));
    }
    // The first question asked, in the Cancel block, is the enable question.
    EXPECT_EQ(m_prompts.script.asked().front().text, PrinterSetupDialog::kEnableQuestion);
}

TEST_F(PrinterScreen, AcceptWithNothingChangedSendsNothing)
{
    auto dialog = open();
    // Two Select clicks leave the values as the dialog opened on them.
    click(dialog.get(), PrinterSetupDialog::kSelectId);
    click(dialog.get(), PrinterSetupDialog::kSelectId);
    // With nothing changed, Accept closes the dialog and queues no frame.
    click(dialog.get(), PrinterSetupDialog::kAcceptId);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(m_board.next_frame().empty());
}

// --- View selection -----------------------------------------------------------

class ViewScreen : public DataScreens {
protected:
    ViewScreen()
    {
        // Parented to the main window, which deletes it when the fixture ends.
        m_window = new ViewSelectionWindow({ QStringLiteral("VIEW_SELECTION_WINDOW"), QStringLiteral("  VIEW SELECTION WINDOW - 04"),
                                               QRect(100, 50, 450, 275), true },
            { m_board.state, m_prompts, m_card_paths, m_store, m_settings }, m_main.get());
        // The actions record what the window asked for: the view shown, a count per screen opened,
        // and the folder passed to the opener.
        m_window->set_actions({ [this](MainView v) { m_shown = v; }, [this] { ++m_history_opened; },
            [this](const fs::path& folder) {
                m_opened_folder = folder;
                // The opener's result comes from m_opener_works, so a test can make opening fail.
                return m_opener_works;
            },
            [this] { ++m_system_information_opened; }, [this] { ++m_release_information_opened; } });
        m_window->show();
    }

    ViewSelectionWindow* m_window = nullptr;
    std::optional<MainView> m_shown;
    int m_history_opened = 0;
    int m_system_information_opened = 0;
    int m_release_information_opened = 0;
    std::optional<fs::path> m_opened_folder;
    bool m_opener_works = true;
};

TEST_F(ViewScreen, AViewButtonSwitchesAtOnceAndIsRemembered)
{
    m_board.report(off::user_settings, { 0x80 });
    click(m_window, ViewSelectionWindow::kGraphViewId);
    EXPECT_EQ(m_shown, MainView::Graph);
    EXPECT_FALSE(m_window->isVisible());
    // The graph view request adds 0x40 to the reported 0x80, giving 0xC0.
    EXPECT_EQ(m_board.next_frame(), (std::vector<Item> { { 266, { 0xC0 } } }));
    // The choice is saved, so it lasts beyond this window.
    EXPECT_TRUE(restore_panel_settings(m_store).graph_view);
}

TEST_F(ViewScreen, InBatchDryingTheViewStaysButTheBitIsStillRequested)
{
    m_board.report(off::drying_mode, { 1 });
    m_board.report(off::user_settings, { 0x40 });
    m_prompts.then_answer(PromptAnswer::Ok);
    // In batch drying the chart view is refused with a message and the window stays open, yet the
    // request still goes out and clears the reported 0x40 to 0x00.
    click(m_window, ViewSelectionWindow::kChartViewId);
    EXPECT_EQ(m_prompts.script.asked().at(0).text, kChartNotInBatchText);
    EXPECT_EQ(m_prompts.script.asked().at(0).caption, kNotPermittedCaption);
    EXPECT_FALSE(m_shown.has_value());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_board.next_frame(), (std::vector<Item> { { 266, { 0x00 } } }));
    // The refused view is not saved.
    EXPECT_FALSE(m_store.value(kScreenViewSelection).has_value());
}

TEST_F(ViewScreen, ManualsOpenTheFolderOrSayWhyNot)
{
    // No folder yet.
    m_prompts.then_answer(PromptAnswer::Ok);
    // With no manuals folder there is a message, no opener call, and the window hides.
    click(m_window, ViewSelectionWindow::kManualsId);
    EXPECT_FALSE(m_opened_folder.has_value());
    EXPECT_FALSE(m_window->isVisible());

    // Creates the folder for the second click.
    const fs::path folder = m_root.folder("Hard Disk/Manuals");
    m_window->show();
    click(m_window, ViewSelectionWindow::kManualsId);
    EXPECT_EQ(m_opened_folder, folder) << "matched regardless of letter case";

    // From here the opener fails.
    m_opener_works = false;
    m_prompts.then_answer(PromptAnswer::Ok);
    click(m_window, ViewSelectionWindow::kManualsId);
    // A missing folder and a failing opener give the same text.
    EXPECT_EQ(m_prompts.texts(), (std::vector<std::string>(2, kManualsFailedText)));
    EXPECT_EQ(m_prompts.script.asked().back().caption, kManualsFailedCaption);
}

// History, system information and software release information: each
// hides the window and opens its own screen.
TEST_F(ViewScreen, TheThreeInformationButtonsOpenTheirScreens)
{
    // Each entry holds a reference to its counter, so the table sees the counts change as the
    // clicks happen.
    const struct {
        int id;
        const int& opened;
    } buttons[] = {
        { ViewSelectionWindow::kHistoryId, m_history_opened },
        { ViewSelectionWindow::kSystemInfoId, m_system_information_opened },
        { ViewSelectionWindow::kSoftwareInfoId, m_release_information_opened },
    };
    for (const auto& b : buttons) {
        m_window->show();
        click(m_window, b.id);
        EXPECT_FALSE(m_window->isVisible()) << b.id;
        // &b - buttons + 1 is the entry's position counted from one, so after each click the three
        // counts add up to the clicks so far: one screen per click.
        EXPECT_EQ(m_history_opened + m_system_information_opened + m_release_information_opened, &b - buttons + 1) << b.id;
        // That one screen is the entry's own.
        EXPECT_EQ(b.opened, 1) << b.id;
    }
}

}
}
