// The service dialogs on the screen: each draws its title, lies whole on
// the 640 x 480 screen with every control and its text inside, and does
// what its buttons say.

#include "service/qt/release_info_dialog.h"
#include "service/qt/system_info_dialog.h"
#include "service/qt/time_date_dialog.h"

#include "platform/qt/controls.h"
#include "service/system_info.h"
#include "support/dialog_checks.h"
#include "support/manual_clock.h"
#include "support/qt_app.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include <functional>
#include <memory>

namespace halcyr::service {
namespace {

using halcyr::testing::click_control;
using halcyr::testing::control_text;
using platform::LocalTime;
using platform::PromptAnswer;

class ServiceDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { m_main = halcyr::testing::panel_main_window(); }

    std::unique_ptr<QWidget> m_main;
};

TEST_F(ServiceDialogsTest, EachLiesWholeOnTheScreen)
{
    halcyr::testing::ManualSystemTime machine({ 2024, 9, 30, 22, 59, 0 });
    platform::PanelClock clock(machine, nullptr, platform::PanelClock::SetMode::OffsetOnly);
    halcyr::testing::ScriptedPrompts prompts;
    {
        TimeDateDialog d(clock, prompts, m_main.get());
        halcyr::testing::check_dialog_on_screen(d, m_main->geometry(), QStringLiteral("Set Time / Date - 18"));
    }
    {
        SystemInfoDialog d(clock, m_main.get());
        halcyr::testing::check_dialog_on_screen(d, m_main->geometry(), QStringLiteral(" SYSTEM INFORMATION / SOFTWARE VERSION - 32"));
    }
    {
        ReleaseInfoDialog d(m_main.get());
        halcyr::testing::check_dialog_on_screen(d, m_main->geometry(), QStringLiteral("Software Release Information - 30"));
    }
}

TEST_F(ServiceDialogsTest, TimeDateSetsThePanelClock)
{
    halcyr::testing::ManualSystemTime machine({ 2024, 1, 31, 23, 59, 30 });
    platform::PanelClock clock(machine, nullptr, platform::PanelClock::SetMode::SystemWherePermitted);
    halcyr::testing::ScriptedPrompts prompts;
    TimeDateDialog d(clock, prompts, m_main.get());
    d.show();
    EXPECT_EQ(control_text(&d, 1146), " JANUARY");
    EXPECT_EQ(control_text(&d, 1147), " 31");
    EXPECT_EQ(control_text(&d, 1148), " 2024");
    EXPECT_EQ(control_text(&d, 1149), " WEDNESDAY");
    EXPECT_EQ(control_text(&d, 1150), " 11");
    EXPECT_EQ(control_text(&d, 1151), " 59");
    EXPECT_EQ(control_text(&d, TimeDateDialog::kAmPmBoxId), "PM");

    // Every UP and DOWN reaches its own field only.
    for (const TimeDateDialog::FieldControls& f : TimeDateDialog::kFields) {
        const QString before = control_text(&d, f.box);
        click_control(&d, f.up);
        EXPECT_NE(control_text(&d, f.box), before) << f.box;
        click_control(&d, f.down);
        EXPECT_EQ(control_text(&d, f.box), before) << f.box;
    }
    click_control(&d, 1056); // month UP: 31 February
    click_control(&d, 1210); // hour UP: 12 PM
    click_control(&d, TimeDateDialog::kAmId); // 12 AM
    EXPECT_EQ(control_text(&d, TimeDateDialog::kAmPmBoxId), "AM");
    click_control(&d, TimeDateDialog::kAcceptId);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(clock.local_time(), (LocalTime { 2024, 2, 29, 0, 59, 30 })) << "set from the working copy, the day pulled into February";
    EXPECT_TRUE(prompts.asked().empty()) << "the panel keeps its own time: no problem to report";
}

TEST_F(ServiceDialogsTest, TimeDateCancelSetsNothing)
{
    halcyr::testing::ManualSystemTime machine({ 2024, 1, 31, 23, 59, 30 });
    platform::PanelClock clock(machine, nullptr, platform::PanelClock::SetMode::SystemWherePermitted);
    halcyr::testing::ScriptedPrompts prompts;
    TimeDateDialog d(clock, prompts, m_main.get());
    d.show();
    click_control(&d, 1060);
    click_control(&d, TimeDateDialog::kCancelId);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(clock.local_time(), machine.now());
    EXPECT_EQ(machine.set_attempts(), 0);
}

// A clock that could not be set, or not saved, is said so; a refusal keeps
// the dialog open for another try.
TEST_F(ServiceDialogsTest, TimeDateReportsWhatWentWrong)
{
    struct Case {
        const char* what;
        LocalTime machine;
        bool settings_unwritable;
        bool closes;
        const char* told;
    };
    const Case cases[] = {
        { "too far from the machine's clock", { 1890, 1, 1, 8, 0, 0 }, false, false, "The time and date were NOT set" },
        { "not saved", { 2024, 1, 1, 8, 0, 0 }, true, true, "could not be saved" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        halcyr::testing::TempFolder folder("halcyr-time-date");
        const std::filesystem::path file = folder / "panel-settings.ini";
        if (c.settings_unwritable)
            std::filesystem::create_directories(file);
        platform::SettingsStore store(file);
        halcyr::testing::ManualSystemTime machine(c.machine);
        platform::PanelClock clock(machine, &store, platform::PanelClock::SetMode::OffsetOnly);
        halcyr::testing::ScriptedPrompts prompts;
        prompts.then_answer(PromptAnswer::Ok);
        TimeDateDialog d(clock, prompts, m_main.get());
        d.show();
        click_control(&d, TimeDateDialog::kAcceptId);
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_NE(prompts.asked()[0].text.find(c.told), std::string::npos) << prompts.asked()[0].text;
        EXPECT_EQ(prompts.asked()[0].icon, platform::PromptIcon::Exclamation);
        EXPECT_EQ(d.isVisible(), !c.closes);
    }
}

TEST_F(ServiceDialogsTest, SystemInformationShowsTheVersionThePanelClockAndMemory)
{
    halcyr::testing::ManualClock clock({ 2024, 5, 3, 14, 7, 42 });
    SystemInfoDialog d(clock, m_main.get());
    d.show();
    d.grab();
    QStringList texts = d.drawn_texts();
    ASSERT_EQ(texts.size(), 6) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("VER: ") + QString::fromLatin1(program_version()));
    EXPECT_EQ(texts[2], "2:07:42 PM");
    EXPECT_EQ(texts[3], "Friday  May 03, 2024");
    EXPECT_TRUE(texts[4].startsWith("RAM MEMORY SIZE: ")) << texts[4].toStdString();
    EXPECT_TRUE(texts[5].startsWith("FREE RAM MEMORY: ")) << texts[5].toStdString();

    // Each paint reads the clock again (the 1 s timer repaints it).
    clock.advance(1);
    d.grab();
    EXPECT_EQ(d.drawn_texts()[2], "2:07:43 PM");
    click_control(&d, SystemInfoDialog::kExitId);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(ServiceDialogsTest, ReleaseNotesFitTheirArea)
{
    const std::vector<ReleaseNoteLine> lines = lay_out_release_notes(ReleaseInfoDialog::kNotesArea);
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.back().place.bottom(), ReleaseInfoDialog::kNotesArea.bottom()) << "the notes run past the dialog's text area";
    ReleaseInfoDialog d(m_main.get());
    d.show();
    d.grab();
    EXPECT_EQ(static_cast<std::size_t>(d.drawn_texts().size()), lines.size() + 1);
}

}
}
