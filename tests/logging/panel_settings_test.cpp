/*
 * Checks how panel settings are restored from and saved to a key=value file. A missing file gives
 * the defaults, stored values are held to their ranges, and damaged lines are skipped. A save
 * keeps the other keys, and a value that cannot be written is still kept for the run.
 */
#include "logging/panel_settings.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halcyr::logging {
namespace {

namespace fs = std::filesystem;

class PanelSettingsFile : public ::testing::Test {
protected:
    fs::path file() const { return m_dir / "panel-settings.ini"; }
    void write(const std::string& text) { std::ofstream(file()) << text; }

    halcyr::testing::TempFolder m_dir { "halcyr-settings" };
};

TEST_F(PanelSettingsFile, MissingFileGivesTheDefaults)
{
    platform::SettingsStore store(file());
    PanelSettings s = restore_panel_settings(store);
    EXPECT_EQ(s.graph_horizontal_scale, 0);
    EXPECT_EQ(s.graph_traces, 0);
    EXPECT_EQ(s.sample_time_minutes, 10);
    EXPECT_FALSE(s.graph_view);
}

TEST_F(PanelSettingsFile, StoredValuesAndTheirLimits)
{
    write("GRAPH_HORIZONTAL_SCALE=7\nGRAPH_TRACES_ON_OFF=0x21\nTEMP_DATA_LOG_SAMPLE_TIME=200\nSCREEN_VIEW_SELECTION=1\n");
    platform::SettingsStore store(file());
    PanelSettings s = restore_panel_settings(store);
    EXPECT_EQ(s.graph_horizontal_scale, 0);  // 7 is no scale
    EXPECT_EQ(s.graph_traces, 0x21);         // incoming moisture and metering-roll speed
    EXPECT_EQ(s.sample_time_minutes, 5);     // 200 is too long
    EXPECT_TRUE(s.graph_view);
}

TEST_F(PanelSettingsFile, DamagedLinesLeaveTheirDefaults)
{
    // A non-numeric time, an unknown view value, a line with no = and one with an empty key are
    // each skipped. None of them disturbs the valid scale line.
    write("GRAPH_HORIZONTAL_SCALE=2\nTEMP_DATA_LOG_SAMPLE_TIME=abc\nSCREEN_VIEW_SELECTION=999\ngarbage\n=5\n");
    platform::SettingsStore store(file());
    PanelSettings s = restore_panel_settings(store);
    EXPECT_EQ(s.graph_horizontal_scale, 2);
    EXPECT_EQ(s.sample_time_minutes, 10);
    EXPECT_FALSE(s.graph_view);
}

TEST_F(PanelSettingsFile, SaveKeepsTheOtherValuesAndSurvivesARestart)
{
    {
        platform::SettingsStore store(file());
        restore_panel_settings(store);
        // Two saves of single keys through one store must both survive in the file.
        save_panel_setting(store, kGraphHorizontalScale, 3);
        save_panel_setting(store, kScreenViewSelection, 1);
    }
    platform::SettingsStore again(file());
    PanelSettings s = restore_panel_settings(again);
    EXPECT_EQ(s.graph_horizontal_scale, 3);
    EXPECT_TRUE(s.graph_view);
    // No temporary .new file is left behind once the saves are done.
    EXPECT_FALSE(fs::exists(file().string() + ".new"));
}

TEST_F(PanelSettingsFile, UnwritableFolderKeepsTheValueForThisRun)
{
    // No folder can be made under /proc, so the save fails, yet the store still reports the new
    // value.
    platform::SettingsStore store("/proc/halcyr-no-such-dir/panel-settings.ini");
    EXPECT_FALSE(store.save(kGraphTracesOnOff, 5));
    EXPECT_EQ(store.value(kGraphTracesOnOff), 5);
}

}
}
