#include "shell/panel_timers.h"

#include "support/link_state_helpers.h"
#include "support/scripted_prompts.h"
#include "setup/batch_timers.h"
#include "support/link_state_access.h"

#include <gtest/gtest.h>

#include <set>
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
    void update_setup_menu_buttons() override { calls.push_back("setup_buttons"); }
    bool batch_timers_visible() const override { return batch_visible; }
    bool batch_button_held(int id) const override { return held.contains(id); }
    platform::Prompts& prompts() override
    {
        calls.push_back("prompt");
        return scripted;
    }

    void reload_question_opening() override { calls.push_back("question_opening"); }
    void reload_question_closed() override { calls.push_back("question_closed"); }

    bool batch_visible = false;
    std::set<int> held;
    halcyr::testing::ScriptedPrompts scripted;
};

class Timers : public ::testing::Test {
protected:
    void set_warning(std::uint8_t node, std::uint8_t id) { halcyr::testing::set_live_warning(link, node, id); }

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

TEST_F(Timers, OneSecondTickOrder)
{
    host.batch_visible = true;
    host.held = { setup::batch_button::cool };
    host.scripted.then_answer(platform::PromptAnswer::No);
    timers.tick_1s({});
    host.clear();
    timers.tick_1s({});
    // The chart, then the setup menu buttons, then the reload question.
    EXPECT_EQ(host.calls, (std::vector<std::string> { "chart", "setup_buttons", "question_opening", "prompt", "question_closed" }));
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
            halcyr::testing::lose_link(link);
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

// The reload questions of the batch timers: the held buttons per tick, and
// what was asked.
class ReloadPrompts : public Timers {
protected:
    void SetUp() override
    {
        host.batch_visible = true;
        halcyr::testing::with_link_lock(link, [](link::SharedLinkData& d) {
            d.live[link::offset::dry_timer_setpoint] = 60;
            d.live[link::offset::cool_timer_setpoint] = 20;
        });
    }
    std::vector<std::string> run(const std::vector<std::set<int>>& held_per_tick)
    {
        for (const std::set<int>& held : held_per_tick) {
            host.held = held;
            timers.tick_1s({});
        }
        std::vector<std::string> out;
        for (const auto& a : host.scripted.asked())
            out.push_back(a.text);
        return out;
    }
};

TEST_F(ReloadPrompts, AHoldAcrossTwoTicksAsksOnce)
{
    using namespace setup::batch_button;
    struct Case {
        const char* name;
        std::vector<std::set<int>> held;
        std::vector<std::string> asked;
    };
    const std::string dry_q = "Reload DRY TIMER with 60 minutes and 00 seconds?";
    const std::string hi_q = "Reload HI-HEAT DRY TIMER with 60 minutes and 00 seconds?";
    const std::string cool_q = "Reload COOL TIMER with 20 minutes and 00 seconds?";
    const Case cases[] = {
        { "short press", { { dry }, {} }, {} },
        { "pressed, let go, pressed again", { { dry }, {}, { dry }, {} }, {} },
        { "held over two ticks", { { dry }, { dry } }, { dry_q } },
        { "kept held asks again two ticks later", { { dry }, { dry }, { dry }, { dry } }, { dry_q, dry_q } },
        { "HI HEAT shares the dry group", { { hi_heat }, { hi_heat } }, { hi_q } },
        { "DRY then HI HEAT is one hold of the group", { { dry }, { hi_heat } }, { hi_q } },
        { "groups count apart", { { dry }, { cool }, { dry, cool } }, { cool_q } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.scripted = halcyr::testing::ScriptedPrompts {};
        for (std::size_t i = 0; i < c.asked.size(); ++i)
            host.scripted.then_answer(platform::PromptAnswer::No);
        PanelTimers fresh(link, host);
        for (const std::set<int>& held : c.held) {
            host.held = held;
            fresh.tick_1s({});
        }
        std::vector<std::string> asked;
        for (const auto& a : host.scripted.asked())
            asked.push_back(a.text);
        EXPECT_EQ(asked, c.asked);
        if (!c.asked.empty()) {
            EXPECT_EQ(host.scripted.asked()[0].caption, "RELOAD TIMER REQUEST");
        }
    }
    EXPECT_FALSE(link.pending(link::row::dry_timer_reload)) << "No reloads nothing";
}

TEST_F(ReloadPrompts, YesReloadsTheTimerFromItsSetTime)
{
    host.scripted.then_answer(platform::PromptAnswer::Yes);
    run({ { setup::batch_button::cool }, { setup::batch_button::cool } });
    EXPECT_TRUE(link.pending(link::row::cool_timer_reload));
    EXPECT_FALSE(link.pending(link::row::dry_timer_reload));
    auto bytes = halcyr::testing::with_link_lock(link, [](link::SharedLinkData& d) {
        return std::vector<std::uint8_t> { d.params.requested[link::offset::cool_timer], d.params.requested[link::offset::cool_timer + 1] };
    });
    EXPECT_EQ(bytes, (std::vector<std::uint8_t> { 20, 0 }));
}

TEST_F(ReloadPrompts, NothingIsAskedWhileTheViewIsHidden)
{
    host.batch_visible = false;
    EXPECT_TRUE(run({ { setup::batch_button::dry }, { setup::batch_button::dry }, { setup::batch_button::dry } }).empty());
}

}
}
