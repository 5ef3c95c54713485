// The status chart and the graph window with HalcyrDryer and dryer-sim as
// two processes: an unloading dryer's first sample reaches the chart, with
// the sample time chosen on it; the graph's trace buttons outlive a restart.

#include "panel_and_sim.h"

#include <gtest/gtest.h>

#include <string>

namespace halcyr::testing {
namespace {

using namespace std::chrono_literals;

std::size_t count_of(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class ChartEndToEnd : public PanelAndSim {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
    }
};

TEST_F(ChartEndToEnd, AnUnloadingDryerPutsItsFirstSampleOnTheChart)
{
    ASSERT_TRUE(m_panel.start(m_sim.device())) << "HalcyrDryer did not start: " << m_panel.log();
    sim("set grain_temp_1 112");
    sim("set incoming_moisture 221");
    sim("set discharge_moisture 155");
    sim("set discharge_grain_temp 1055");
    sim("set mc_speed_value 42");
    const std::string chart = "AVERAGE_VALUES_WINDOW";
    ASSERT_TRUE(eventually([&] { return m_panel.texts(chart).find("\"OFF\"") != std::string::npos; }, 10s)) << m_panel.texts(chart);
    EXPECT_EQ(count_of(m_panel.texts(chart), "\"42 %\""), 0u) << "nothing sampled while the dryer does not unload";

    // SAMPLE TIME opens the sample time dialog over the chart; 1 MINUTE and
    // ACCEPT / EXIT set the logger, the setting and the button's text.
    EXPECT_EQ(m_panel.command("text 36900"), "ok \"SAMPLE TIME\\n10 Min\"");
    click(36900);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SAMPLE_TIME_DIALOG"); }, 5s));
    click(1223);
    click(1189);
    EXPECT_TRUE(eventually([&] { return m_panel.command("text 36900") == "ok \"SAMPLE TIME\\n1 Min\""; }, 5s))
        << m_panel.command("text 36900");
    EXPECT_NE(read_file(m_panel.root() + "/panel-settings.ini").find("TEMP_DATA_LOG_SAMPLE_TIME=1\n"), std::string::npos)
        << read_file(m_panel.root() + "/panel-settings.ini");

    sim("hold run_flags 224"); // unloading
    ASSERT_TRUE(eventually([&] { return count_of(m_panel.texts(chart), "\"42 %\"") == 1; }, 10s)) << m_panel.texts(chart);
    const std::string first = m_panel.texts(chart);
    for (const char* cell : { "\"112\u00B0F\"", "\"22.1%\"", "\"15.5%\"", "\"105\u00B0F\"", "\"ON\"", "\"SAMPLE TIME\"", "\"1 Min\"" })
        EXPECT_NE(first.find(cell), std::string::npos) << cell << " in " << first;
    EXPECT_EQ(m_panel.command("text 36900"), "ok \"SAMPLE TIME\\n1 Min\"");
    // The rows that follow, one a sample time, are the data logger's: its
    // own tests run them on a hand-set clock.
}

TEST_F(ChartEndToEnd, TraceButtonsToggleAndOutliveARestart)
{
    ASSERT_TRUE(m_panel.start(m_sim.device())) << "HalcyrDryer did not start: " << m_panel.log();
    sim("set user_settings 64"); // the graph view
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("GRAPH_WINDOW"); }, 10s));

    // Incoming moisture and dryer grain temperature on; the speed on and off again.
    for (const char* id : { "36872", "36876", "36877", "36877" })
        ASSERT_EQ(m_panel.command(std::string("click ") + id).substr(0, 2), "ok") << id;
    auto labels_of_the_two = [&] {
        const std::string plot = m_panel.texts("DRAW_GRAPH_WINDOW");
        // An empty log: each curve is labelled from its zero level up.
        return plot.find("\"0.0%\"") != std::string::npos && count_of(plot, "\"0F\"") == 1 && plot.find("\"0%\"") == std::string::npos;
    };
    EXPECT_TRUE(eventually(labels_of_the_two, 5s)) << m_panel.texts("DRAW_GRAPH_WINDOW");
    EXPECT_NE(read_file(m_panel.root() + "/panel-settings.ini").find("GRAPH_TRACES_ON_OFF=17"), std::string::npos)
        << read_file(m_panel.root() + "/panel-settings.ini");

    ASSERT_TRUE(m_panel.restart(m_sim.device())) << "HalcyrDryer did not start again: " << m_panel.log();
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("GRAPH_WINDOW"); }, 10s));
    EXPECT_TRUE(eventually(labels_of_the_two, 5s)) << m_panel.texts("DRAW_GRAPH_WINDOW");
}

}
}
