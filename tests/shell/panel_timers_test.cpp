#include "shell/panel_timers.h"

#include "fakes/link_state_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::shell {
namespace {

// Records what the timers asked of the windows, one word per call.
class RecordingHost final : public TimerHost {
public:
    std::vector<std::string> calls;
    void clear() { calls.clear(); }
    int count(const std::string& what) const { return static_cast<int>(std::count(calls.begin(), calls.end(), what)); }

    void signal_poll() override { calls.push_back("poll"); }
    void repaint_status_bar() override { calls.push_back("status_bar"); }
    void repaint_warning_window() override { calls.push_back("warning_window"); }
    void repaint_warning_band() override { calls.push_back("warning_band"); }
    void repaint_plenums_view() override { calls.push_back("plenums"); }
    void repaint_status_chart() override { calls.push_back("chart"); }
    void show_warning_window(bool show) override { calls.push_back(show ? "show_warning" : "hide_warning"); }
    void close_help_dialog_unless_from_history() override { calls.push_back("close_help"); }
    void advance_door_animation() override { calls.push_back("door"); }
    void animate_system_picture() override { calls.push_back("picture"); }
};

class Timers : public ::testing::Test {
protected:
    void set_warning(std::uint8_t node, std::uint8_t id) { fakes::set_live_warning(link, node, id); }

    link::LinkState link;
    RecordingHost host;
    PanelTimers timers { link, host };
};

TEST_F(Timers, PollGoesOutOnEverySecondTick)
{
    std::vector<int> polled_at;
    for (int tick = 1; tick <= 8; ++tick) {
        host.clear();
        timers.tick_175ms();
        if (host.count("poll"))
            polled_at.push_back(tick);
        EXPECT_EQ(host.calls.front(), "status_bar") << "the status bar repaints first in every tick";
    }
    EXPECT_EQ(polled_at, (std::vector<int> { 2, 4, 6, 8 }));
}

TEST_F(Timers, BlinkIsOffThreeTicksAndOnFive)
{
    std::string phases;
    for (int tick = 0; tick < 16; ++tick) {
        timers.tick_175ms();
        phases += timers.blink_on() ? '1' : '0';
    }
    EXPECT_EQ(phases, "0011111000111110");
}

TEST_F(Timers, BlinkChangesRepaintTheWarningWindowOnlyWhileAWarningIsUp)
{
    for (int tick = 0; tick < 8; ++tick)
        timers.tick_175ms();
    EXPECT_EQ(host.count("warning_window"), 0);

    set_warning(14, 5);
    host.clear();
    for (int tick = 0; tick < 8; ++tick)
        timers.tick_175ms();
    EXPECT_EQ(host.count("warning_window"), 2); // on and off once each per 1.4 s
}

TEST_F(Timers, HardwareChangeRepaintsThePlenumsViewOnceAfterTheCountdown)
{
    timers.set_hardware_changed();
    int repainted_at = 0;
    for (int tick = 1; tick <= 60; ++tick) {
        host.clear();
        timers.tick_175ms();
        if (host.count("plenums")) {
            EXPECT_EQ(repainted_at, 0) << "only one repaint";
            repainted_at = tick;
        }
    }
    EXPECT_EQ(repainted_at, 26); // 25 ticks counted down, then the repaint: about 4.4 s
}

TEST_F(Timers, OneSecondTickSendsTheClockAndCountsTheWatchdogDown)
{
    platform::LocalTime now { 2026, 12, 17, 9, 41, 5 };
    timers.tick_1s(now);
    EXPECT_TRUE(link.pending(link::row::panel_clock));
    EXPECT_EQ(link.link_watchdog_counter(), 9u);
    for (int i = 0; i < 20; ++i)
        timers.tick_1s(now);
    EXPECT_EQ(link.link_watchdog_counter(), 0u);
    EXPECT_FALSE(link.link_is_up());
}

TEST_F(Timers, ChartScrollHoldRunsDown)
{
    timers.set_chart_scroll_hold(2);
    platform::LocalTime now {};
    timers.tick_1s(now);
    EXPECT_EQ(timers.chart_scroll_hold(), 1u);
    timers.tick_1s(now);
    timers.tick_1s(now);
    EXPECT_EQ(timers.chart_scroll_hold(), 0u);
}

TEST_F(Timers, WarningWindowFollowsTheWarningAndTheLink)
{
    struct Case {
        std::uint8_t node, id;
        bool link_up;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { 0, 0, true, { "close_help", "hide_warning", "picture" } },
        { 14, 0, true, { "show_warning", "picture" } }, // node without an id still shows
        { 0, 0, false, { "show_warning", "picture" } }, // link lost
        { 14, 5, true, { "show_warning", "door", "picture" } }, // the rear door animates
        { 3, 5, true, { "show_warning", "picture" } },
    };
    for (const Case& c : cases) {
        set_warning(c.node, c.id);
        if (c.link_up)
            link.refresh_watchdog();
        else
            fakes::lose_link(link);
        PanelTimers fresh(link, host);
        host.clear();
        fresh.tick_100ms();
        EXPECT_EQ(host.calls, c.expected) << int(c.node) << "/" << int(c.id) << " link " << c.link_up;
    }
}

TEST_F(Timers, BarStepAndBandRepaintEvery300ms)
{
    std::string bands;
    for (int tick = 0; tick < 9; ++tick) {
        host.clear();
        timers.bar_step_request() = false;
        timers.tick_100ms();
        bands += host.count("warning_band") && timers.bar_step_request() ? '1' : '0';
    }
    EXPECT_EQ(bands, "001001001");
}

}
}
