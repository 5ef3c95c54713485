// HalcyrDryer under a service manager's watch: what it sends on NOTIFY_SOCKET
// while it starts, runs, hangs and stops.

#include "sim_process.h"
#include "support/child_process.h"
#include "support/notify_socket.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace halcyr::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ServiceManagerNotify : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(notify.ok()) << notify.path();
        ASSERT_TRUE(sim.start());
        pid = spawn_program({ HALCYR_DRYER_PATH, "--port", sim.device(), "--root", (temp / "root").string(), "--automation",
                                automation_socket, "--report-first-paint" },
            (temp / "panel.log").string(), { "QT_QPA_PLATFORM=offscreen", "NOTIFY_SOCKET=" + notify.path() }, "/dev/null", stdout_path);
        ASSERT_GT(pid, 0);
    }
    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGCONT);
            end_program(pid);
        }
    }

    // The messages that arrive within `span`.
    std::vector<NotifySocket::Message> messages_within(std::chrono::milliseconds span)
    {
        std::vector<NotifySocket::Message> out;
        const auto until = Clock::now() + span;
        for (auto now = Clock::now(); now < until; now = Clock::now()) {
            if (auto m = notify.receive(std::chrono::duration_cast<std::chrono::milliseconds>(until - now)))
                out.push_back(*m);
        }
        return out;
    }

    // Beats keep coming, all WATCHDOG=1, about a second apart.
    void expect_beats(const std::vector<NotifySocket::Message>& beats, std::size_t at_least)
    {
        EXPECT_GE(beats.size(), at_least);
        for (std::size_t i = 0; i < beats.size(); ++i) {
            EXPECT_EQ(beats[i].state, "WATCHDOG=1");
            EXPECT_EQ(beats[i].sender, pid);
            if (i > 0) {
                const auto gap = beats[i].at - beats[i - 1].at;
                EXPECT_GT(gap, 500ms);
                EXPECT_LT(gap, 1600ms);
            }
        }
    }

    TempFolder temp { "halcyr-notify" };
    NotifySocket notify { (temp / "notify").string() };
    std::string automation_socket = (temp / "automation").string();
    std::string stdout_path = (temp / "stdout").string();
    SimProcess sim;
    pid_t pid = -1;
};

TEST_F(ServiceManagerNotify, ReadyAfterTheFirstPaintThenAWatchdogBeatEachSecondWhileTheUiThreadRuns)
{
    // READY=1 once the screen has been drawn: the first paint is already reported.
    auto ready = notify.receive(20s);
    ASSERT_TRUE(ready) << read_file((temp / "panel.log").string());
    EXPECT_EQ(ready->state, "READY=1");
    EXPECT_EQ(ready->sender, pid);
    EXPECT_NE(read_file(stdout_path).find("first paint"), std::string::npos);

    expect_beats(messages_within(3500ms), 3);

    // The UI thread hangs: the beats stop, and come back when it runs again.
    LineClient automation;
    ASSERT_TRUE(automation.connect(automation_socket));
    ASSERT_EQ(automation.command("hang 3500"), "ok");
    // A beat already on its way when the command came in.
    messages_within(300ms);
    EXPECT_TRUE(messages_within(2700ms).empty());
    auto back = notify.receive(3s);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->state, "WATCHDOG=1");

    // A stopped process sends nothing either.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    messages_within(300ms);
    EXPECT_TRUE(messages_within(2500ms).empty());
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    expect_beats(messages_within(2500ms), 1);

    // SIGTERM: the manager hears that the panel is on its way out.
    automation.close();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    std::vector<std::string> last;
    int status = 0;
    ASSERT_TRUE(eventually([&] {
        while (auto m = notify.receive(0ms))
            last.push_back(m->state);
        return has_exited(pid, &status);
    }, 5s));
    pid = -1;
    while (auto m = notify.receive(0ms))
        last.push_back(m->state);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), "STOPPING=1");
}

}
}
