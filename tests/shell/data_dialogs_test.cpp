// The data dialogs as the main window keeps them: one of each, the
// history's exit hold counter run by the tick.

#include "support/manual_clock.h"
#include "support/dialog_checks.h"
#include "support/qt_app.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "logging/qt/day_logger_dialog.h"
#include "platform/qt/controls.h"
#include "shell/data_dialogs.h"
#include "warnings/qt/history_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include <memory>

namespace halcyr::shell {
namespace {

using platform::PromptAnswer;

// The members build on one another in declaration order: the paths use the temp folder, and the
// logger and history use the paths and the manual clock, so moving a member above what it uses
// hands it an unbuilt object.
class DataDialogsTest : public ::testing::Test {
protected:
    DataDialogsTest()
    {
        m_main = halcyr::testing::panel_main_window();
        m_dialogs = std::make_unique<DataDialogs>(DataDialogsContext { m_link, m_prompts, m_paths, m_logger, m_history, m_store, m_settings });
    }
    // The dialogs go before the main window they were opened over, and only then is every scripted
    // answer checked as used, so a test that queues an answer nobody asks for fails here.
    ~DataDialogsTest() override
    {
        m_dialogs.reset();
        m_main.reset();
        EXPECT_EQ(m_prompts.unused_answers(), 0u);
    }

    // Only visible top-level DayLoggerDialog widgets count, so a closed dialog that still exists
    // is not counted as a second one.
    static int open_day_loggers()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<logging::DayLoggerDialog*>(w) && w->isVisible())
                ++n;
        return n;
    }
    // Runs the pending events so that the effects of a close reach DataDialogs before the test
    // checks them.
    static void settle() { QCoreApplication::processEvents(); }

    halcyr::testing::TempFolder m_root;
    halcyr::testing::ManualClock m_clock;
    platform::PanelPaths m_paths { m_root.path() };
    link::LinkState m_link;
    halcyr::testing::ScriptedPrompts m_prompts;
    // The number is passed as given.
    logging::DataLogger m_logger { m_paths, m_clock, 10 };
    warnings::HistoryStore m_history { m_paths, m_clock };
    platform::SettingsStore m_store { m_root.path() / "panel-settings.ini" };
    logging::PanelSettings m_settings;
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<DataDialogs> m_dialogs;
};

TEST_F(DataDialogsTest, OpeningAnOpenDialogBringsItForwardInsteadOfASecondOne)
{
    // The menu opened the logger setup; then Yes to the size question opens it again.
    logging::DayLoggerDialog* from_menu = m_dialogs->open_day_logger(m_main.get());
    // A second open hands back the same dialog pointer rather than building a new one.
    EXPECT_EQ(m_dialogs->open_day_logger(m_main.get()), from_menu);
    EXPECT_EQ(open_day_loggers(), 1);

    // Closed, it opens anew.
    from_menu->close();
    settle();
    // Once the closed dialog's events are processed, DataDialogs no longer reports a day logger.
    EXPECT_EQ(m_dialogs->day_logger(), nullptr);
    m_dialogs->open_day_logger(m_main.get());
    EXPECT_EQ(open_day_loggers(), 1);
}

TEST_F(DataDialogsTest, EachDialogOpensOnceAndTheTickRunsTheHistorysExitHold)
{
    warnings::HistoryDialog* history = m_dialogs->open_history(m_main.get());
    EXPECT_EQ(m_dialogs->open_history(m_main.get()), history);
    // Printer setup and sample time follow the same one-of-each rule as the history and day
    // logger.
    EXPECT_EQ(m_dialogs->open_printer_setup(m_main.get()), m_dialogs->open_printer_setup(m_main.get()));
    EXPECT_EQ(m_dialogs->open_sample_time(m_main.get()), m_dialogs->open_sample_time(m_main.get()));

    auto* exit = qobject_cast<QAbstractButton*>(ui::find_control(history, warnings::HistoryDialog::kExitId));
    // The button is held down while DataDialogs' tick runs five times, since the exit hold counter
    // only moves when the tick runs.
    exit->setDown(true);
    for (int i = 0; i < 5; ++i)
        m_dialogs->history_exit_hold_tick();
    exit->setDown(false);
    // The queued No answers the question the click raises, so the history dialog stays visible
    // afterwards.
    m_prompts.then_answer(PromptAnswer::No);
    exit->click();
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].caption, "CLEARING SHUTDOWN HISTORY!");
    EXPECT_TRUE(history->isVisible());
}

}
}
