#pragma once

#include "panel_process.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace halcyr::testing {

// dryer-sim and HalcyrDryer as two processes, with the steps a test script
// takes through their sockets. Each fixture starts them as it needs; a
// failing test prints the panel's log.
class PanelAndSim : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "panel log:\n%s\n", m_panel.log().c_str());
        m_panel.stop();
        m_sim.stop();
    }

    // The model frozen: every value stays as set, so the test knows what the panel must show.
    void start_frozen_sim() { ASSERT_TRUE(m_sim.start({ "--speed", "0" })) << "dryer-sim did not start"; }
    // The panel on the simulator's port, once it has drawn its status bar.
    void start_panel_and_wait(const std::vector<std::string>& args = {})
    {
        ASSERT_TRUE(m_panel.start(m_sim.device(), args)) << "HalcyrDryer did not start: " << m_panel.log();
        ASSERT_TRUE(eventually([&] { return !m_panel.texts("DRYER_RIGHT_STATUS_BAR_WINDOW").empty(); }, std::chrono::seconds(10)));
    }

    void sim(const std::string& line) { ASSERT_EQ(m_sim.command(line).substr(0, 2), "ok") << line; }
    void click(int id) { ASSERT_EQ(m_panel.command("click " + std::to_string(id)).substr(0, 2), "ok") << "click " << id; }
    bool prompt_shows(const std::string& text)
    {
        return eventually([&] { return m_panel.command("prompt").find(text) != std::string::npos; }, std::chrono::seconds(5));
    }
    void answer(const std::string& word) { ASSERT_EQ(m_panel.command("answer " + word).substr(0, 2), "ok") << word; }

    SimProcess m_sim;
    PanelProcess m_panel;
};

}
