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

template <std::uint32_t kWatchdogSeconds>
class LinkAgainstSim : public ::testing::Test {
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
    LinkState m_state { kWatchdogSeconds };
    link::Link m_link { m_state };
    std::unique_ptr<PanelTimers> m_timers;
};

using LinkEndToEnd = LinkAgainstSim<LinkState::kWatchdogReload>;
// Lost and back in a few seconds of real time.
using ShortWatchdogLink = LinkAgainstSim<2>;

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

// Only what a real board process on a real pseudo-terminal can show: the
// link is lost while the board is silent, reconnect frames go out, and the
// first reply brings it back. The ten-second count and the order of the
// frames while lost are driven tick by tick in the timer and poll cycle tests.
TEST_F(ShortWatchdogLink, LostWhileTheBoardIsSilentAndBackWithItsFirstReply)
{
    auto dropped = std::chrono::steady_clock::now();
    ASSERT_EQ(m_sim.command("link-down 5").substr(0, 2), "ok");

    ASSERT_TRUE(eventually([&] { return !m_state.link_is_up(); }, 15s)) << "the link never counted as lost";
    // Two 1 s ticks without a good reply; the last reply may have come just before the drop.
    EXPECT_GE(std::chrono::steady_clock::now() - dropped, 1000ms);

    ASSERT_TRUE(eventually([&] { return m_state.link_is_up(); }, 20s)) << "the link did not come back";
    EXPECT_EQ(m_state.link_watchdog_counter(), 2u);
    auto frames = m_sim.frames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), is_reconnect)) << "no reconnect frame reached the board";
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
