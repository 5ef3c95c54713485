// HalcyrDryer and dryer-sim as two processes, the panel offscreen, driven
// through its automation socket as a test script or a demo would.

#include "link/status_image.h"
#include "panel_and_sim.h"
#include "status/status_bar.h"
#include "warnings/history_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>

#include <sys/wait.h>

namespace halcyr::testing {
namespace {

using namespace std::chrono_literals;

std::size_t count_of(const std::string& haystack, const std::string& needle)
{
    std::size_t n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++n;
    return n;
}

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

class PanelEndToEnd : public PanelAndSim {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
        ASSERT_TRUE(m_panel.start(m_sim.device(), panel_args())) << "HalcyrDryer did not start: " << m_panel.log();
        ASSERT_EQ(m_sim.command("set printer_bin_number 42").substr(0, 2), "ok");
    }
    virtual std::vector<std::string> panel_args() const { return {}; }

    // The status bar text the simulator's image calls for.
    std::string expected_status_text()
    {
        auto bytes = m_sim.image();
        if (bytes.size() != link::kImageSize)
            return "(no image)";
        link::ImageBytes image {};
        std::copy(bytes.begin(), bytes.end(), image.begin());
        return status::status_bar_message(link::StatusImage(image), false).text;
    }
};

TEST_F(PanelEndToEnd, HomeScreenShowsWhatTheDryerIsDoing)
{
    for (const char* w : { "DRYER_PIC_WINDOW", "DRYER_RIGHT_STATUS_BAR_WINDOW", "BUTTON_BAR_WINDOW", "AVERAGE_VALUES_WINDOW", "CUSTOM_VIEW_WINDOW" })
        EXPECT_TRUE(m_panel.window_visible(w)) << w;
    EXPECT_FALSE(m_panel.window_visible("WARNING_WINDOW"));
    EXPECT_FALSE(m_panel.window_visible("BATCH_DRYING_WINDOW"));

    // Stopped: a steady message, no blinking to wait for.
    ASSERT_EQ(m_sim.command("hold run_flags 160").substr(0, 2), "ok");
    std::string expected = expected_status_text();
    EXPECT_EQ(expected, "DRYER STOPPED");
    EXPECT_TRUE(eventually([&] { return m_panel.texts("DRYER_RIGHT_STATUS_BAR_WINDOW") == in_quotes(expected); }, 5s))
        << m_panel.texts("DRYER_RIGHT_STATUS_BAR_WINDOW");

    ASSERT_EQ(m_sim.command("hold dryer_flags 64").substr(0, 2), "ok");
    EXPECT_EQ(expected_status_text(), "DRYER STARTED");
    EXPECT_TRUE(eventually([&] { return m_panel.texts("DRYER_RIGHT_STATUS_BAR_WINDOW") == in_quotes("DRYER STARTED"); }, 5s))
        << m_panel.texts("DRYER_RIGHT_STATUS_BAR_WINDOW");

    // The view selection bit puts the graph in place of the chart and the plenums.
    ASSERT_EQ(m_sim.command("set user_settings 64").substr(0, 2), "ok");
    EXPECT_TRUE(eventually([&] { return m_panel.window_visible("GRAPH_WINDOW"); }, 5s));
    EXPECT_FALSE(m_panel.window_visible("AVERAGE_VALUES_WINDOW"));
    EXPECT_FALSE(m_panel.window_visible("CUSTOM_VIEW_WINDOW"));

    // Staged batch: the batch timers take the status chart's place, and the graph never shows.
    ASSERT_EQ(m_sim.command("mode batch").substr(0, 2), "ok");
    EXPECT_TRUE(eventually([&] { return m_panel.window_visible("BATCH_DRYING_WINDOW"); }, 5s));
    EXPECT_FALSE(m_panel.window_visible("AVERAGE_VALUES_WINDOW"));
    EXPECT_FALSE(m_panel.window_visible("GRAPH_WINDOW"));
    EXPECT_TRUE(m_panel.window_visible("CUSTOM_VIEW_WINDOW"));
}

TEST_F(PanelEndToEnd, WarningComesUpWithItsTextAndIsRecordedOnce)
{
    ASSERT_TRUE(eventually([&] { return m_panel.texts("DRYER_RIGHT_STATUS_BAR_WINDOW").size() > 0; }, 5s));
    auto raised = std::chrono::steady_clock::now();
    ASSERT_EQ(m_sim.command("warning 14 5").substr(0, 2), "ok");
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("WARNING_WINDOW"); }, 5s));
    auto shown_after = std::chrono::steady_clock::now() - raised;
    // A poll every 350 ms and a visibility check every 100 ms make it well
    // under a second; the bound leaves room for a loaded machine.
    EXPECT_LT(shown_after, 3s);
    std::fprintf(stderr, "warning window shown %lld ms after the warning was raised\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(shown_after).count()));

    EXPECT_TRUE(eventually([&] { return m_panel.texts("WARNING_WINDOW").find("0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED") != std::string::npos; }, 2s))
        << m_panel.texts("WARNING_WINDOW");
    bool titled = false;
    for (const std::string& w : m_panel.windows())
        titled |= w == "WARNING_WINDOW \" WARNING - DRYER SHUTTING DOWN!\"";
    EXPECT_TRUE(titled);

    ASSERT_TRUE(m_sim.wait_for_frames(6)); // many more images with the same warning
    warnings::HistoryList recorded
        = warnings::read_history_file(std::filesystem::path(m_panel.root()) / "Hard Disk" / "ShutdownHistoryDB", warnings::HistoryOrder::ByTime);
    ASSERT_TRUE(recorded.ok()) << recorded.error;
    ASSERT_EQ(recorded.entries.size(), 1u) << m_panel.log();
    EXPECT_EQ(recorded.entries[0].text, "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED");
    EXPECT_EQ(recorded.entries[0].node_id, 14);
    EXPECT_EQ(recorded.entries[0].warning_id, 5);

    ASSERT_EQ(m_sim.command("clear-warning").substr(0, 2), "ok");
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("WARNING_WINDOW"); }, 5s));
}

// The panel started with a two-second watchdog, so the link-lost screen
// comes and goes in a few seconds of real time.
class PanelWithShortWatchdog : public PanelEndToEnd {
protected:
    std::vector<std::string> panel_args() const override { return { "--link-watchdog", "2" }; }
};

TEST_F(PanelWithShortWatchdog, LostLinkBringsTheLinkLostScreenUntilTheBoardAnswers)
{
    ASSERT_TRUE(eventually([&] { return m_panel.texts("DRYER_RIGHT_STATUS_BAR_WINDOW").size() > 0; }, 5s));
    ASSERT_FALSE(m_panel.window_visible("WARNING_WINDOW"));
    auto dropped = std::chrono::steady_clock::now();
    ASSERT_EQ(m_sim.command("link-down 5").substr(0, 2), "ok");
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("WARNING_WINDOW"); }, 15s));
    EXPECT_GE(std::chrono::steady_clock::now() - dropped, 1000ms);
    EXPECT_TRUE(eventually([&] { return m_panel.texts("WARNING_WINDOW").find("Trying to Reconnect...") != std::string::npos; }, 2s));
    bool titled = false;
    for (const std::string& w : m_panel.windows())
        titled |= w == "WARNING_WINDOW \" CONNECTION TO DRYER LOST!\"";
    EXPECT_TRUE(titled);

    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("WARNING_WINDOW"); }, 25s)) << "the link did not come back";
}

TEST_F(PanelEndToEnd, SecondStartOnTheSameRootLeavesOnePanel)
{
    std::string log_path = m_panel.root() + "/../second.log";
    pid_t second = spawn_program({ HALCYR_DRYER_PATH, "--port", m_sim.device(), "--root", m_panel.root() }, log_path,
        { "QT_QPA_PLATFORM=offscreen" });
    ASSERT_GT(second, 0);
    int status = -1;
    ASSERT_TRUE(eventually([&] { return has_exited(second, &status); }, 15s)) << "the second panel kept running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(read_file(log_path).find("already running"), std::string::npos);
    EXPECT_FALSE(has_exited(m_panel.pid()));
    EXPECT_EQ(m_panel.command("windows").substr(0, 2), "ok");
}

// A service manager stops the panel with SIGTERM, a terminal with SIGINT:
// either ends it cleanly, question open or not, leaving neither its
// automation socket nor its lock behind.
TEST_F(PanelEndToEnd, TerminationSignalsEndThePanelCleanly)
{
    for (int signal_number : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
        if (signal_number != SIGTERM) {
            ASSERT_TRUE(m_panel.start(m_sim.device())) << m_panel.log();
        }
        const std::string lock = m_panel.root() + "/.HalcyrDryer.lock";
        const std::string raise_socket = m_panel.root() + "/.HalcyrDryer.sock";
        ASSERT_TRUE(file_exists(lock) && file_exists(raise_socket) && file_exists(m_panel.automation_socket()));
        if (signal_number == SIGTERM) {
            // Stopped while a question waits: its modal loop ends too.
            for (const char* click : { "click 0x8803", "click 36977", "click 36985" }) // SETUP, Extended Setup, Temp Scale
                ASSERT_TRUE(eventually([&] { return m_panel.command(click).substr(0, 2) == "ok"; }, 5s)) << click;
            ASSERT_TRUE(eventually([&] { return m_panel.command("prompt") != "ok none"; }, 5s));
        }

        std::optional<int> status = m_panel.signal_and_wait(signal_number, 15s);
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
        EXPECT_FALSE(file_exists(m_panel.automation_socket()));
        EXPECT_FALSE(file_exists(lock));
        EXPECT_FALSE(file_exists(raise_socket));
        EXPECT_EQ(count_of(m_panel.log(), "stopping on"), 1u) << m_panel.log();
        m_panel.stop();
    }
}

// A read-only or uncreatable panel root has no room for the lock: the panel
// runs anyway, talks to the board and says so in one line.
TEST(PanelStartUp, RunsOnARootWhereNoLockCanBeMade)
{
    SimProcess sim;
    ASSERT_TRUE(sim.start({ "--speed", "0" }));
    TempFolder folder("halcyr-no-root");
    const std::string root = (folder.write("a-file", "x") / "root").string(); // under a file: cannot be made

    PanelProcess panel;
    ASSERT_TRUE(panel.start(sim.device(), { "--root", root })) << panel.log();
    EXPECT_EQ(panel.command("windows").substr(0, 2), "ok");
    const std::size_t before = sim.frames().size();
    EXPECT_TRUE(eventually([&] { return sim.frames().size() >= before + 4; }, 10s)) << "the panel does not poll the board";
    EXPECT_FALSE(has_exited(panel.pid()));
    EXPECT_EQ(count_of(panel.log(), "running anyway, settings changes last for this run only"), 1u) << panel.log();
    EXPECT_EQ(panel.log().find("already running"), std::string::npos) << panel.log();
}

}
}
