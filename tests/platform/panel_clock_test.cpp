/*
 * Checks PanelClock, which shows the machine's time plus an offset in seconds saved in a
 * SettingsStore. Setting the time changes the machine clock where that is permitted and the mode
 * allows it, and then saves an offset of zero. Otherwise the clock saves an offset that survives a
 * restart. set_time_problem turns the outcome into the operator's message: empty on success,
 * otherwise a sentence for a refused time or an unsaved setting. The machine clock is a
 * ManualSystemTime that refuses to be set until permit(true) is called.
 */
#include "platform/panel_clock.h"

#include "support/manual_clock.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace halcyr::platform {
namespace {

namespace fs = std::filesystem;

class PanelClockTest : public ::testing::Test {
protected:
    fs::path file() const { return m_dir / "panel-settings.ini"; }

    halcyr::testing::TempFolder m_dir { "halcyr-panel-clock" };
    // The machine clock starts here, can be advanced by hand, and counts attempts to set it.
    halcyr::testing::ManualSystemTime m_machine { { 2024, 5, 3, 14, 7, 42 } };
};

TEST_F(PanelClockTest, SetsTheMachinesClockWherePermitted)
{
    SettingsStore store(file());
    // The saved offset of 3600 seconds turns 14:07:42 into 15:07:42.
    ASSERT_TRUE(store.save_number(PanelClock::kOffsetSetting, 3600));
    PanelClock clock(m_machine, &store, PanelClock::SetMode::SystemWherePermitted);
    EXPECT_EQ(clock.local_time(), (LocalTime { 2024, 5, 3, 15, 7, 42 })) << "the saved offset applies";

    m_machine.permit(true);
    const PanelClock::SetResult result = clock.set_local_time({ 2025, 1, 2, 0, 30, 42 });
    EXPECT_EQ(result.outcome, PanelClock::Outcome::SystemClock);
    EXPECT_EQ(set_time_problem(result), "");
    EXPECT_EQ(m_machine.now(), (LocalTime { 2025, 1, 2, 0, 30, 42 }));
    EXPECT_EQ(clock.local_time(), m_machine.now());
    // Once the machine clock holds the new time, the saved offset is reset to 0.
    EXPECT_EQ(store.number(PanelClock::kOffsetSetting), 0) << "no offset left for the next start";
}

TEST_F(PanelClockTest, KeepsAnOffsetThatOutlivesARestartWhereItMayNot)
{
    {
        SettingsStore store(file());
        PanelClock clock(m_machine, &store, PanelClock::SetMode::SystemWherePermitted);
        // The machine clock is not permitted, so one attempt fails. The clock falls back to an
        // offset of 12:00:42 − 14:07:42 = −7620 s and still reports success.
        const PanelClock::SetResult result = clock.set_local_time({ 2024, 5, 3, 12, 0, 42 });
        EXPECT_EQ(result.outcome, PanelClock::Outcome::Offset);
        EXPECT_EQ(set_time_problem(result), "") << "the panel's clock is set: a success";
        EXPECT_EQ(m_machine.set_attempts(), 1);
        EXPECT_EQ(m_machine.now(), (LocalTime { 2024, 5, 3, 14, 7, 42 })) << "the machine keeps its time";
        EXPECT_EQ(clock.local_time(), (LocalTime { 2024, 5, 3, 12, 0, 42 }));
        // After 65 seconds the machine reads 14:08:47 and the panel reads 12:01:47.
        m_machine.advance(65);
        EXPECT_EQ(clock.local_time(), (LocalTime { 2024, 5, 3, 12, 1, 47 })) << "and runs on with the machine";
    }
    // A fresh store loads the −7620 saved by the first clock, so the restarted clock shows
    // 12:01:47 again.
    SettingsStore store(file());
    ASSERT_TRUE(store.load());
    PanelClock restarted(m_machine, &store, PanelClock::SetMode::OffsetOnly);
    EXPECT_EQ(restarted.local_time(), (LocalTime { 2024, 5, 3, 12, 1, 47 }));

    m_machine.permit(true);
    // OffsetOnly never tries the machine clock, even once it is permitted; the attempt count stays
    // at 1 from the first block.
    EXPECT_EQ(restarted.set_local_time({ 2024, 5, 4, 0, 0, 0 }).outcome, PanelClock::Outcome::Offset);
    EXPECT_EQ(m_machine.set_attempts(), 1) << "offset only: the machine's clock is never tried";
    EXPECT_EQ(restarted.local_time(), (LocalTime { 2024, 5, 4, 0, 0, 0 }));
}

// Whatever goes wrong is said, never passed off as done.
TEST_F(PanelClockTest, FailuresAreReported)
{
    struct Case {
        const char* what;
        LocalTime wanted;
        bool unwritable_settings;
        PanelClock::Outcome outcome;
        const char* problem;
    };
    // February 30 is no date. Year 2300 is refused as too far from the machine's 2024. A folder at
    // the settings path makes the save fail, yet the time still holds for this run.
    const Case cases[] = {
        { "no such date", { 2024, 2, 30, 10, 0, 0 }, false, PanelClock::Outcome::Refused,
            "The time and date were NOT set: that is no date and time of day." },
        { "centuries away", { 2300, 1, 1, 10, 0, 0 }, false, PanelClock::Outcome::Refused,
            "The time and date were NOT set: that is too far from the machine's clock." },
        { "settings file cannot be written", { 2024, 5, 3, 10, 0, 0 }, true, PanelClock::Outcome::NotSaved,
            "The time and date are set for now, but could not be saved (the panel settings could not be written). "
            "After a restart the panel's clock will be wrong: set it again." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder where the file should be cannot be replaced by a file.
        fs::remove_all(file());
        if (c.unwritable_settings)
            fs::create_directories(file());
        SettingsStore store(file());
        PanelClock clock(m_machine, &store, PanelClock::SetMode::SystemWherePermitted);
        const PanelClock::SetResult result = clock.set_local_time(c.wanted);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(set_time_problem(result), c.problem);
        // A refused time leaves the panel on the machine's time; the other outcomes apply the
        // wanted time even when it was not saved.
        if (c.outcome == PanelClock::Outcome::Refused)
            EXPECT_EQ(clock.local_time(), m_machine.now());
        else
            EXPECT_EQ(clock.local_time(), c.wanted) << "set for this run all the same";
    }
}

TEST_F(PanelClockTest, AnOffsetNoPanelWroteIsIgnored)
{
    // 999999999999 seconds is about 31700 years, far from any offset set_local_time would save, so
    // it is ignored and the offset reads as 0.
    m_dir.write("panel-settings.ini", "CLOCK_OFFSET_SECONDS=999999999999\n");
    SettingsStore store(file());
    ASSERT_TRUE(store.load());
    PanelClock clock(m_machine, &store, PanelClock::SetMode::OffsetOnly);
    EXPECT_EQ(clock.offset_seconds(), 0);
    EXPECT_EQ(clock.local_time(), m_machine.now());
}

}
}
