#include "link/link_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace halcyr::link {
namespace {

TEST(LinkWatchdog, CountsDownFromTenAndStopsAtZero)
{
    LinkState link;
    EXPECT_EQ(link.link_watchdog_counter(), 10u);
    EXPECT_TRUE(link.link_is_up()) << "up for the first ten seconds before any reply";

    for (int i = 0; i < 9; ++i)
        link.link_watchdog_tick();
    EXPECT_EQ(link.link_watchdog_counter(), 1u);
    EXPECT_TRUE(link.link_is_up());

    link.link_watchdog_tick();
    EXPECT_FALSE(link.link_is_up());
    link.link_watchdog_tick();
    EXPECT_EQ(link.link_watchdog_counter(), 0u);

    link.refresh_watchdog();
    EXPECT_EQ(link.link_watchdog_counter(), 10u);
    EXPECT_TRUE(link.link_is_up());
}

TEST(LinkOneSecondTick, SendsTheClockAndCountsTheWatchdogDown)
{
    struct Case {
        platform::LocalTime now;
        std::vector<std::uint8_t> bytes; // minute, hour, day, month, year mod 100
    };
    const Case cases[] = {
        { { 2024, 3, 7, 14, 5, 33 }, { 5, 14, 7, 3, 24 } },
        { { 2099, 12, 31, 23, 59, 59 }, { 59, 23, 31, 12, 99 } },
        { { 2100, 1, 1, 0, 0, 0 }, { 0, 0, 1, 1, 0 } },
    };
    for (const Case& c : cases) {
        LinkState link;
        link.one_second_tick(c.now);
        EXPECT_TRUE(link.pending(row::panel_clock));
        auto requested = link.with_lock([](SharedLinkData& d) { return d.params.requested; });
        EXPECT_EQ(std::vector<std::uint8_t>(requested.begin() + 53, requested.begin() + 58), c.bytes) << c.now.year;
        EXPECT_EQ(link.link_watchdog_counter(), 9u);
    }
}

TEST(LinkDeferredCommands, EachIsHandedOutOnce)
{
    LinkState link;
    link.with_lock([](SharedLinkData& d) {
        d.decoder.open_metering_roll_screen = true;
        d.decoder.open_defaults_switch_prompt = true;
    });
    EXPECT_TRUE(link.take_open_metering_roll_screen());
    EXPECT_FALSE(link.take_open_metering_roll_screen());
    EXPECT_TRUE(link.take_open_defaults_switch_prompt());
    EXPECT_FALSE(link.take_open_defaults_switch_prompt());

    EXPECT_FALSE(link.reconnect_requested());
    link.request_reconnect();
    EXPECT_TRUE(link.take_reconnect_request());
    EXPECT_FALSE(link.take_reconnect_request());
}

}
}
