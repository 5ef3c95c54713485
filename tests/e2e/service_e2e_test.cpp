// The diagnostics and service screens against dryer-sim, as a technician
// uses them through the automation socket: the meter rolls output test ends
// whichever way the screen is left, air switch testing reaches the board
// and comes back, and the clock the panel sends follows Set Time / Date.

#include "panel_and_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace halcyr::testing {
namespace {

using namespace std::chrono_literals;

class ServiceEndToEnd : public PanelAndSim {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
        // The panel keeps its own time: this test never sets the machine's clock.
        ASSERT_NO_FATAL_FAILURE(start_panel_and_wait({ "--keep-machine-clock" }));
        // The link thread decodes a reply before it polls again: after two
        // requests the panel holds the board's image.
        ASSERT_TRUE(eventually([&] { return m_sim.frames().size() >= 2; }, 10s));
    }

    // Answers the question showing `expected_text` and waits for it to go.
    void answer(const std::string& word, const std::string& expected_text)
    {
        ASSERT_TRUE(prompt_shows(expected_text)) << m_panel.command("prompt");
        ASSERT_NO_FATAL_FAILURE(PanelAndSim::answer(word));
        ASSERT_TRUE(eventually([&] { return m_panel.command("prompt").find(expected_text) == std::string::npos; }, 5s));
    }
    void open(int button, const std::string& dialog)
    {
        click(button);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible(dialog); }, 5s)) << dialog;
    }
    void open_extended_setup()
    {
        click(0x8803);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
        click(36977);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("EXTENDED_SETUP_SELECTION_WINDOW_NEW"); }, 5s));
    }

    // The time of the last request frame that carried this parameter item; a
    // negative number when none did.
    double last_received(std::uint16_t id, const std::vector<std::uint8_t>& value)
    {
        double last = -1;
        for (const LoggedFrame& f : m_sim.frames())
            if (carries_item(f, id, value))
                last = f.time;
        return last;
    }
};

TEST_F(ServiceEndToEnd, EscapeFromTheMeterRollsScreenEndsTheOutputTest)
{
    open_extended_setup();
    open(36978, "DIAGNOSTICS_DIALOG");
    open(1044, "METER_ROLLS_OUTPUT_DIALOG");
    EXPECT_EQ(m_panel.command("text 1147"), "ok \"74.51 %\"");
    EXPECT_EQ(m_panel.command("text 1149"), "ok \"~7.5 V\"");

    click(1045); // maximum UP
    ASSERT_TRUE(eventually([&] { return last_received(236, { 191 }) >= 0 && last_received(238, { 1 }) >= 0; }, 5s));
    ASSERT_TRUE(eventually([&] { return m_sim.command("get counter_commands") == "ok 1"; }, 5s)) << "the board drives the maximum";
    EXPECT_EQ(m_panel.command("text 1147"), "ok \"74.90 %\"");

    EXPECT_EQ(m_panel.command("key escape"), "ok METER_ROLLS_OUTPUT_DIALOG");
    ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("METER_ROLLS_OUTPUT_DIALOG"); }, 5s));
    EXPECT_TRUE(m_panel.window_visible("DIAGNOSTICS_DIALOG"));
    EXPECT_TRUE(eventually([&] { return last_received(238, { 0 }) > last_received(238, { 1 }); }, 5s)) << "238 = 0 after the test";
    EXPECT_TRUE(eventually([&] { return m_sim.command("get counter_commands") == "ok 0"; }, 5s));
    // Escape counts as CANCEL: the maximum goes back to what the board had.
    EXPECT_TRUE(eventually([&] { return m_sim.command("get meter_roll_voltage_limits[0]") == "ok 190"; }, 5s))
        << m_sim.command("get meter_roll_voltage_limits[0]");
}

TEST_F(ServiceEndToEnd, AirSwitchTestingIsDisabledOnTheBoardAndShown)
{
    open_extended_setup();
    const std::string fan_heater_3 = m_sim.command("get burner_mode[3]");
    open(36978, "DIAGNOSTICS_DIALOG");
    EXPECT_EQ(m_panel.command("text 1045"), "ok \"DISABLE Testing\"");
    click(1045);
    answer("yes", "Do you wish to DISABLE airswitch testing?");
    answer("yes", "Pressing YES will DISABLE all airswitch testing!");
    // Two fan/heaters: burner modes 1 and 2, with bit 2 set.
    EXPECT_TRUE(eventually([&] { return m_sim.command("get fan_heater_flags[1]") == "ok 32"; }, 5s)) << "in effect on the board";
    EXPECT_TRUE(eventually([&] { return m_panel.command("text 1045") == "ok \"ENABLE Testing\""; }, 5s)) << m_panel.command("text 1045");
    EXPECT_EQ(m_sim.command("get burner_mode[3]"), fan_heater_3) << "fan/heater 3 is not installed: left alone";

    click(1045);
    answer("yes", "Do you wish to ENABLE airswitch testing?");
    EXPECT_TRUE(eventually([&] { return m_sim.command("get fan_heater_flags[1]") == "ok 0"; }, 5s));
    EXPECT_TRUE(eventually([&] { return m_panel.command("text 1045") == "ok \"DISABLE Testing\""; }, 5s));
}

TEST_F(ServiceEndToEnd, SetTimeAndDateChangesTheClockThePanelSends)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    const int next = year >= 2050 ? 2000 : year + 1;

    open_extended_setup();
    open(36984, "TIME_DATE_DIALOG");
    EXPECT_EQ(m_panel.command("text 1148"), "ok \" " + std::to_string(year) + "\"");
    click(1060); // year UP
    click(1008); // ACCEPT / EXIT
    ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("TIME_DATE_DIALOG"); }, 5s));
    EXPECT_EQ(m_panel.command("prompt"), "ok none") << "nothing to report";
    EXPECT_TRUE(eventually([&] { return m_sim.command("clock").rfind("ok " + std::to_string(next) + "-", 0) == 0; }, 5s))
        << m_sim.command("clock");

    // The panel's own screens show the time it keeps.
    click(36980); // back to the hardware setup menu
    click(34879); // and home
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("BUTTON_BAR_WINDOW"); }, 5s));
    click(0x8804); // VIEW
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("VIEW_SELECTION_WINDOW"); }, 5s));
    open(36904, "SYSTEM_INFORMATION_DIALOG");
    const std::string texts = m_panel.texts("SYSTEM_INFORMATION_DIALOG");
    EXPECT_NE(texts.find(", " + std::to_string(next) + "\""), std::string::npos) << texts;
    EXPECT_NE(texts.find("\"VER: "), std::string::npos) << texts;
    EXPECT_NE(texts.find("\"RAM MEMORY SIZE: "), std::string::npos) << texts;
    click(1244);
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("SYSTEM_INFORMATION_DIALOG"); }, 5s));
}

TEST_F(ServiceEndToEnd, ViewSelectionOpensTheReleaseNotes)
{
    click(0x8804);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("VIEW_SELECTION_WINDOW"); }, 5s));
    open(36995, "SOFTWARE_RELEASE_DIALOG");
    EXPECT_FALSE(m_panel.window_visible("VIEW_SELECTION_WINDOW"));
    EXPECT_NE(m_panel.texts("SOFTWARE_RELEASE_DIALOG").find("\"Version "), std::string::npos) << m_panel.texts("SOFTWARE_RELEASE_DIALOG");
    click(1332);
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("SOFTWARE_RELEASE_DIALOG"); }, 5s));
}

}
}
