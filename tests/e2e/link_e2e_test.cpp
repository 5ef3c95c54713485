// The panel link against dryer-sim running as its own process on a
// pseudo-terminal, paced by real timers.

#include "link/link.h"
#include "link/link_state.h"
#include "panel_timers.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace halcyr::testing {
namespace {

using namespace std::chrono_literals;
using link::LinkState;

bool is_reconnect(const LoggedFrame& f) { return f.bytes == std::vector<std::uint8_t> { 0x06, 0x00, 0x02, 0x10 }; }
bool is_idle(const LoggedFrame& f) { return f.bytes == std::vector<std::uint8_t> { 0x07, 0x00, 0x00, 0x00, 0x00, 0x91, 0xC0 }; }

// True when a request frame in the log carries the item id, count, bytes.
bool log_has_item(const std::vector<LoggedFrame>& frames, std::vector<std::uint8_t> item)
{
    for (const LoggedFrame& f : frames) {
        if (f.bytes.size() < 4 || f.bytes[1] == 0)
            continue;
        if (std::search(f.bytes.begin() + 2, f.bytes.end() - 2, item.begin(), item.end()) != f.bytes.end() - 2)
            return true;
    }
    return false;
}

class LinkEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.start()) << "dryer-sim did not start";
        ASSERT_TRUE(m_link.start_link(m_sim.device())) << m_link.error();
        m_timers = std::make_unique<PanelTimers>(m_state, m_link);
        // A value the dryer model leaves alone shows that images arrive.
        ASSERT_EQ(m_sim.command("set printer_bin_number 42").substr(0, 2), "ok");
        ASSERT_TRUE(eventually([&] { return m_state.live_image().u8(link::offset::printer_bin_number) == 42; }, 10s))
            << "no status image reached the live copy";
    }
    void TearDown() override
    {
        m_timers.reset();
        m_link.stop();
        m_sim.stop();
    }

    SimProcess m_sim;
    LinkState m_state;
    link::Link m_link { m_state };
    std::unique_ptr<PanelTimers> m_timers;
};

TEST_F(LinkEndToEnd, RequestedPlenumSetpointGoesOutIsEchoedAndEnds)
{
    int current = m_state.live_image().plenum_setpoint(1);
    std::uint8_t wanted = current == 187 ? 188 : 187;
    std::array<std::uint8_t, 2> bytes { wanted, 0 };
    ASSERT_TRUE(m_state.request_change(std::uint16_t { 69 }, bytes));
    ASSERT_TRUE(m_state.pending(link::row::plenum_1_setpoint));

    EXPECT_TRUE(eventually([&] { return m_state.live_image().plenum_setpoint(1) == wanted; }, 5s));
    EXPECT_TRUE(eventually([&] { return !m_state.pending(link::row::plenum_1_setpoint); }, 5s));
    EXPECT_TRUE(log_has_item(m_sim.frames(), { 0x00, 0x45, 0x02, wanted, 0x00 }));
    EXPECT_EQ(m_sim.command("get plenum_1_setpoint"), "ok " + std::to_string(wanted));

    // The clock goes out about once a second as its own item.
    EXPECT_TRUE(eventually([&] { return log_has_item(m_sim.frames(), { 0x00, 0x35, 0x05 }); }, 3s));
}

TEST_F(LinkEndToEnd, WatchdogRunsDownWhileTheBoardIsSilentAndTheLinkRecovers)
{
    auto dropped = std::chrono::steady_clock::now();
    ASSERT_EQ(m_sim.command("link-down 15").substr(0, 2), "ok");

    ASSERT_TRUE(eventually([&] { return !m_state.link_is_up(); }, 30s)) << "the link never counted as lost";
    auto lost_after = std::chrono::steady_clock::now() - dropped;
    // Ten 1 s ticks without a good reply; the last reply may have come just before the drop.
    EXPECT_GE(lost_after, 8500ms);

    ASSERT_TRUE(eventually([&] { return m_state.link_is_up(); }, 30s)) << "the link did not come back";
    EXPECT_EQ(m_state.link_watchdog_counter(), LinkState::kWatchdogReload);

    // While lost: a reconnect frame, then nine cycles without one (eight idle
    // frames and one idle or request frame), then the next reconnect.
    auto frames = m_sim.frames();
    std::vector<std::size_t> reconnects;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (is_reconnect(frames[i]))
            reconnects.push_back(i);
    ASSERT_GE(reconnects.size(), 2u) << "expected at least two reconnect frames in 15 s of silence";
    for (std::size_t k = 1; k < reconnects.size(); ++k) {
        std::size_t from = reconnects[k - 1], to = reconnects[k];
        EXPECT_EQ(to - from, 10u);
        for (std::size_t i = from + 1; i < from + 9 && i < to; ++i)
            EXPECT_TRUE(is_idle(frames[i])) << "frame " << i << ": " << hex(frames[i].bytes);
        double gap = frames[to].time - frames[from].time;
        EXPECT_GT(gap, 3.0) << "reconnect frames come every 3.5 s";
    }
}

TEST(LinkStart, MissingPortReturnsFalseAndThePanelCarriesOn)
{
    LinkState state;
    link::Link link(state);
    EXPECT_FALSE(link.start_link("/nonexistent/ttyS0"));
    EXPECT_FALSE(link.running());
    EXPECT_FALSE(link.error().empty());
    link.signal_poll(); // harmless without a thread
    for (int i = 0; i < 10; ++i)
        state.link_watchdog_tick();
    EXPECT_FALSE(state.link_is_up());
}

}
}
