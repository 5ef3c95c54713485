/*
 * Drives PanelTimers by hand through its 175 ms, 100 ms and 1 s ticks and checks what each tick
 * asks of the host and the link. RecordingHost stands in for the windows: every callback appends
 * one word to calls, and tests clear() it before a tick so the list holds only that tick's work.
 * The Timers fixture wires one PanelTimers to a temporary root folder, a ManualClock, a
 * DataLogger, a LinkState whose live bytes and watchdog the tests set directly, and the host. A
 * question a tick wants answered goes to a QueuedAsker and is asked only when a test calls
 * run_posted(), as the event loop would after the tick returns; ScriptedPrompts supplies the
 * answers and records what was asked.
 */
#include "shell/panel_timers.h"

#include "support/link_state_helpers.h"
#include "support/manual_clock.h"
#include "support/queued_asker.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "setup/batch_timers.h"
#include "support/link_state_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace halcyr::shell {
namespace {

namespace fs = std::filesystem;

// Records what the timers asked of the windows, one word per call.
class RecordingHost final : public TimerHost {
public:
    std::vector<std::string> calls;
    void clear() { calls.clear(); }
    // Counts the calls equal to what since the last clear(), so a test can tell how often one
    // callback ran over several ticks.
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
    // Returns the flag and resets it to false in one step, so each setting of unload_warning_due
    // yields exactly one due report; it adds no word to calls, and tests see it only through the
    // posted question.
    bool take_batch_unload_warning() override { return std::exchange(unload_warning_due, false); }
    void update_setup_menu_buttons() override { calls.push_back("setup_buttons"); }
    void repaint_system_information() override { calls.push_back("system_information"); }
    bool batch_timers_visible() const override { return batch_visible; }
    // The reload questions read both of these: held says which batch buttons count as pressed at
    // the moment of the tick.
    bool batch_button_held(int id) const override { return held.contains(id); }
    // Hands the timers the queuing asker, so a question raised inside a tick is stored rather than
    // shown at once.
    platform::Asker& asker() override { return questions; }

    void reload_question_opening() override { calls.push_back("question_opening"); }
    void reload_question_closed() override { calls.push_back("question_closed"); }
    // Keeps each tick's result beside the word, so a test can check which logs took a record in a
    // given second.
    void data_logs_ticked(const logging::DataLogTick& tick) override
    {
        calls.push_back("data_logs");
        ticks.push_back(tick);
    }
    void open_day_logger_setup() override { calls.push_back("day_logger_setup"); }
    void history_exit_hold_tick() override { calls.push_back("history_exit_hold"); }
    setup::RepeatTarget* repeat_target(setup::RepeatWindow window) override
    {
        // Only the moisture calibration window can be a repeat target, and only while
        // calibration_open is set; null means there is no dialog to repeat into, and a held arrow
        // then does nothing.
        return window == setup::RepeatWindow::MoistureCalibration && calibration_open ? &calibration : nullptr;
    }

    bool batch_visible = false;
    // The moisture sensor calibration dialog: which of its buttons are held,
    // and the commands the timer sent it.
    struct Calibration final : setup::RepeatTarget {
        bool button_held(int id) const override { return held.contains(id); }
        void repeat_command(int id) override { repeated.push_back(id); }
        std::set<int> held;
        std::vector<int> repeated;
    } calibration;
    bool calibration_open = false;
    // Set by a test to make the next take_batch_unload_warning() return true.
    bool unload_warning_due = false;
    std::set<int> held;
    std::vector<logging::DataLogTick> ticks;
    // Answers queued with then_answer() and the prompts that were asked; declared before
    // questions, which is built from it, since members are initialised in declaration order.
    halcyr::testing::ScriptedPrompts scripted;
    // The program's event loop, run by the test between ticks.
    halcyr::testing::QueuedAsker questions { scripted };
};

// Members are declared so each is built after what it is given: the folder before its paths, paths
// and clock before the logger, and link, host and logger before the timers.
class Timers : public ::testing::Test {
protected:
    void set_warning(std::uint8_t node, std::uint8_t id) { halcyr::testing::set_live_warning(link, node, id); }

    halcyr::testing::TempFolder root;
    platform::PanelPaths paths { root.path() };
    halcyr::testing::ManualClock clock;
    logging::DataLogger logger { paths, clock, 5 };
    link::LinkState link;
    RecordingHost host;
    // The constructor that takes a logger; tests that build their own PanelTimers use the
    // two-argument form and so log nothing.
    PanelTimers timers { link, host, &logger };
};

TEST_F(Timers, PollGoesOutOnEverySecondTick)
{
    std::vector<int> polled_at;
    for (int tick = 1; tick <= 8; ++tick) {
        // Clearing first means the poll count and the first call seen belong to this tick alone.
        host.clear();
        timers.tick_175ms();
        if (host.count("poll"))
            polled_at.push_back(tick);
        EXPECT_EQ(host.calls.front(), "status_bar") << "the status bar repaints first in every tick";
    }
    // Eight ticks of 175 ms give four polls, one every 350 ms, on the even ticks.
    EXPECT_EQ(polled_at, (std::vector<int> { 2, 4, 6, 8 }));
}

TEST_F(Timers, BlinkIsOffThreeTicksAndOnFive)
{
    std::string phases;
    for (int tick = 0; tick < 16; ++tick) {
        timers.tick_175ms();
        // The phase is read after the tick has run.
        phases += timers.blink_on() ? '1' : '0';
    }
    // Ticks 3 to 7 and 11 to 15 are on and ticks 8 to 10 off, so one cycle is eight ticks (1.4 s)
    // with three off and five on; the first cycle shows only two offs because counting starts
    // inside the off phase.
    EXPECT_EQ(phases, "0011111000111110");
}

TEST_F(Timers, BlinkChangesRepaintTheWarningWindowOnlyWhileAWarningIsUp)
{
    // Eight ticks with no warning: the blink still changes, but nothing repaints the warning
    // window.
    for (int tick = 0; tick < 8; ++tick)
        timers.tick_175ms();
    EXPECT_EQ(host.count("warning_window"), 0);

    set_warning(14, 5);
    host.clear();
    // Ticks 9 to 16 hold one change to on (tick 11) and one to off (tick 16), hence two repaints.
    for (int tick = 0; tick < 8; ++tick)
        timers.tick_175ms();
    EXPECT_EQ(host.count("warning_window"), 2); // on and off once each per 1.4 s
}

TEST_F(Timers, HardwareChangeRepaintsThePlenumsViewOnceAfterTheCountdown)
{
    timers.set_hardware_changed();
    int repainted_at = 0;
    // Sixty ticks, more than twice the countdown, so a second repaint from a restarted countdown
    // would be caught.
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
    // The clock row is queued for sending on the one-second tick.
    EXPECT_TRUE(link.pending(link::row::panel_clock));
    // One tick leaves the counter at 9.
    EXPECT_EQ(link.link_watchdog_counter(), 9u);
    // Twenty more ticks run well past zero; the counter stays at 0 rather than wrapping, and the
    // link then reads as down.
    for (int i = 0; i < 20; ++i)
        timers.tick_1s(now);
    EXPECT_EQ(link.link_watchdog_counter(), 0u);
    EXPECT_FALSE(link.link_is_up());
}

TEST_F(Timers, OneSecondTickOrder)
{
    host.batch_visible = true;
    host.held = { setup::batch_button::cool };
    // No is queued so the question, once asked, reloads nothing.
    host.scripted.then_answer(platform::PromptAnswer::No);
    // This first tick only starts the hold of the cool button; the question comes from the second.
    timers.tick_1s({});
    host.clear();
    timers.tick_1s({});
    // The data logs, the chart, the setup menu buttons, the system
    // information, the history's exit hold counter, then the reload
    // question, which is only posted: it is asked once the tick has returned.
    EXPECT_EQ(host.calls, (std::vector<std::string> { "data_logs", "chart", "setup_buttons", "system_information", "history_exit_hold",
                              "question_opening" }));
    EXPECT_TRUE(host.scripted.asked().empty());
    // run_posted() returns how many queued questions it asked: here the one reload question,
    // answered No.
    EXPECT_EQ(host.questions.run_posted(), 1u);
    EXPECT_EQ(host.scripted.asked().size(), 1u);
    // Closing the box is reported back after the answer, as the last call.
    EXPECT_EQ(host.calls.back(), "question_closed");
}

TEST_F(Timers, TheSecondLogsTheLiveCopyWhileTheLinkIsUpAndTheDryerUnloads)
{
    namespace off = link::offset;
    // Writes the live image under the link's lock: the unload and data-logger flags set and a
    // discharge moisture value, so a sample has data to record.
    halcyr::testing::with_link_lock(link, [](link::SharedLinkData& d) {
        d.live[off::unload_flags_b] = 0x01;
        d.live[off::data_logger_flags] = 0x01;
        d.live[off::discharge_moisture] = 0;
        d.live[off::discharge_moisture + 1] = 155;
    });
    // With the link lost the live copy is frozen, and the logger must keep it out of every log.
    halcyr::testing::lose_link(link);
    for (int i = 0; i < 20; ++i) {
        timers.tick_1s(clock.local_time());
        // The manual clock moves one second per tick, so each tick gets a distinct time.
        clock.advance(1);
    }
    EXPECT_EQ(logger.short_term().record_count(), 0u) << "a frozen copy is not logged";
    EXPECT_EQ(logger.graph().record_count(), 0u);
    EXPECT_FALSE(logger.log_write_enable());

    host.ticks.clear();
    const platform::LocalTime first_good_second = clock.local_time();
    for (int i = 0; i < 11; ++i) {
        link.refresh_watchdog(); // a good reply each second
        timers.tick_1s(clock.local_time());
        clock.advance(1);
    }
    // One data_logs_ticked report per second of the eleven.
    ASSERT_EQ(host.ticks.size(), 11u);
    EXPECT_TRUE(host.ticks[0].short_term_appended) << "the first unloading second takes a sample";
    // ticks[10] is the eleventh good second, the first after ten full seconds of unloading.
    EXPECT_TRUE(host.ticks[10].graph_appended) << "the graph's first record after ten seconds of unloading";
    const logging::RollingLog::Records read = logger.short_term().read(8, 0);
    // Only one short-term record in the eleven seconds: the sample taken at the first good second.
    ASSERT_EQ(read.records.size(), 1u);
    // A zeroed carry, as before any earlier sample, so the expected bytes are built the way the
    // logger built its first record.
    logging::GrainTempCarry carry {};
    // Built from the same live image and the time of the first good second; equality shows the
    // record is the live copy stamped with when it was taken.
    const logging::SampleBytes expected = logging::sample_record(link.live_image(), first_good_second, carry);
    EXPECT_EQ(read.records[0], expected);
}

TEST_F(Timers, TheLogSizeQuestionIsPostedOnceAndYesOpensTheLoggerSetup)
{
    namespace off = link::offset;
    // Logging on, dryer unloading, the log at 71 percent.
    halcyr::testing::with_link_lock(link, [](link::SharedLinkData& d) {
        d.live[off::unload_flags_b] = 0x01;
        d.live[off::data_logger_flags] = 0x01;
    });
    const fs::path file = root.path() / "Hard Disk" / "DataLog" / "LongTermDataLog.dat";
    fs::create_directories(file.parent_path());
    // Fills the long-term file with zero bytes up to 71 percent of its capacity; the
    // multiplication comes first because 71 / 100 alone is 0 in integer arithmetic.
    std::ofstream(file, std::ios::binary) << std::string(logging::LongTermLog::kCapacity * 71 / 100, '\0');

    for (int second = 0; second < 30; ++second) {
        // A good reply each second keeps the link up, so logging stays enabled through the thirty
        // seconds.
        link.refresh_watchdog();
        timers.tick_1s(clock.local_time());
        clock.advance(1);
        EXPECT_TRUE(host.scripted.asked().empty()) << "nothing is asked inside a tick";
    }
    EXPECT_EQ(host.questions.queued(), 1u) << "posted once, not every cycle";
    host.scripted.then_answer(platform::PromptAnswer::Yes);
    // Running the queue with Yes scripted asks the question once and makes the host open the
    // logger setup.
    host.questions.run_posted();
    ASSERT_EQ(host.scripted.asked().size(), 1u);
    EXPECT_EQ(host.scripted.asked()[0].text, "Data Logger close to full.  Do you wish to open Data Logger \n Setup Window?");
    EXPECT_EQ(host.scripted.asked()[0].caption, "DATA LOG FILE SIZE WARNING");
    EXPECT_EQ(host.count("day_logger_setup"), 1);
}

TEST_F(Timers, ChartScrollHoldRunsDown)
{
    // A hold of two seconds.
    timers.set_chart_scroll_hold(2);
    platform::LocalTime now {};
    timers.tick_1s(now);
    EXPECT_EQ(timers.chart_scroll_hold(), 1u);
    timers.tick_1s(now);
    timers.tick_1s(now);
    // Three ticks for a hold of two: the extra tick shows the hold stops at 0 rather than
    // wrapping.
    EXPECT_EQ(timers.chart_scroll_hold(), 0u);
}

TEST_F(Timers, WarningWindowFollowsTheWarningAndTheLink)
{
    struct Case {
        std::uint8_t node, id;
        bool link_up;
        std::vector<std::string> expected;
    };
    // Each case gives the warning node and id, whether the link is up, and the host calls expected
    // from the first 100 ms tick.
    const Case cases[] = {
        { 0, 0, true, { "close_help", "hide_warning", "picture" } },
        { 14, 0, true, { "show_warning", "picture" } }, // node without an id still shows
        { 0, 0, false, { "show_warning", "picture" } }, // link lost
        { 14, 5, true, { "show_warning", "door", "picture" } }, // the rear door animates
        { 3, 5, true, { "show_warning", "picture" } },
    };
    for (const Case& c : cases) {
        // The same link and host carry over between cases, so each case sets its warning and link
        // state afresh.
        set_warning(c.node, c.id);
        if (c.link_up)
            link.refresh_watchdog();
        else
            halcyr::testing::lose_link(link);
        // A new PanelTimers per case, so nothing from the previous case's tick carries into this
        // one.
        PanelTimers fresh(link, host);
        host.clear();
        fresh.tick_100ms();
        EXPECT_EQ(host.calls, c.expected) << int(c.node) << "/" << int(c.id) << " link " << c.link_up;
    }
}

// The bar moves in the tick, never in a paint: one step per 300 ms while
// the link is lost, with a reconnect request each time; it goes on where
// the last loss left it.
TEST_F(Timers, LinkLostBarStepsAndReconnectIsRenewedEvery300ms)
{
    // One mark per 100 ms tick: R a band repaint with a reconnect request, b a band repaint alone,
    // ? a request without a repaint, . neither.
    auto run = [&](int ticks) {
        std::string marks;
        for (int tick = 0; tick < ticks; ++tick) {
            host.clear();
            timers.tick_100ms();
            const bool band = host.count("warning_band") > 0;
            // Taking the request clears it, so each mark shows only the request made in its own
            // tick.
            const bool reconnect = link.take_reconnect_request();
            marks += band ? (reconnect ? 'R' : 'b') : (reconnect ? '?' : '.');
        }
        return marks;
    };
    halcyr::testing::lose_link(link);
    // Nine lost ticks: a step and a request on every third tick, three in all.
    EXPECT_EQ(run(9), "..R..R..R");
    // The bar moved one place per step: three steps, position 3.
    EXPECT_EQ(timers.link_lost_bar().position, 3);

    link.refresh_watchdog();
    EXPECT_EQ(run(6), "..b..b") << "the band still repaints, the bar and the link are left alone";
    EXPECT_EQ(timers.link_lost_bar().position, 3);

    halcyr::testing::lose_link(link);
    // Three lost ticks make one more step, from 3 to 4: the bar resumes rather than restarting.
    run(3);
    EXPECT_EQ(timers.link_lost_bar().position, 4);
}

TEST_F(Timers, BatchUnloadWarningIsOneBoxAtATime)
{
    // The switch chatters while the box is open: each tick finds the
    // warning due again, and none of them brings a second box.
    host.unload_warning_due = true;
    // The first due tick posts the box.
    timers.tick_100ms();
    for (int tick = 0; tick < 5; ++tick) {
        host.unload_warning_due = true;
        timers.tick_100ms();
    }
    // Six due ticks, one queued question.
    EXPECT_EQ(host.questions.queued(), 1u);

    host.scripted.then_answer(platform::PromptAnswer::Ok);
    host.questions.run_posted();
    ASSERT_EQ(host.scripted.asked().size(), 1u);
    EXPECT_EQ(host.scripted.asked()[0].text, "BATCH OPERATION REQUIRES THE UNLOAD TO BE IN AUTO! UNLOAD WILL NOT STOP IN MANUAL!");
    EXPECT_EQ(host.scripted.asked()[0].caption, "CONTINUE?");
    EXPECT_EQ(host.scripted.asked()[0].buttons, platform::PromptButtons::Ok);

    // Once it is answered, the next occurrence warns again.
    host.unload_warning_due = true;
    timers.tick_100ms();
    host.scripted.then_answer(platform::PromptAnswer::Ok);
    host.questions.run_posted();
    // Two prompts in all: the first and this one.
    EXPECT_EQ(host.scripted.asked().size(), 2u);
}

// The reload questions of the batch timers: the held buttons per tick, and
// what was asked.
class ReloadPrompts : public Timers {
protected:
    // Shows the batch timer view and sets the dry and cool setpoints to 60 and 20, which the
    // questions below quote as minutes.
    void SetUp() override
    {
        host.batch_visible = true;
        halcyr::testing::with_link_lock(link, [](link::SharedLinkData& d) {
            d.live[link::offset::dry_timer_setpoint] = 60;
            d.live[link::offset::cool_timer_setpoint] = 20;
        });
    }
    // Holds the buttons over the ticks; the event loop runs between them.
    std::vector<std::string> run(const std::vector<std::set<int>>& held_per_tick)
    {
        for (const std::set<int>& held : held_per_tick) {
            host.held = held;
            timers.tick_1s({});
            host.questions.run_posted();
        }
        // Returns the text of every question asked so far, across all ticks.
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
    // Asking needs the same group held at two ticks in a row, and after a question the count
    // starts over: four held ticks ask twice, and dry broken by cool starts dry's count again.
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
        // A new script per case, so asked() lists only this case's questions.
        host.scripted = halcyr::testing::ScriptedPrompts {};
        // One No per expected question, so no case reloads a timer.
        for (std::size_t i = 0; i < c.asked.size(); ++i)
            host.scripted.then_answer(platform::PromptAnswer::No);
        // New timers per case, so hold counts start from zero.
        PanelTimers fresh(link, host);
        for (const std::set<int>& held : c.held) {
            host.held = held;
            fresh.tick_1s({});
            host.questions.run_posted();
        }
        std::vector<std::string> asked;
        for (const auto& a : host.scripted.asked())
            asked.push_back(a.text);
        EXPECT_EQ(asked, c.asked);
        // The caption is checked only when something was asked.
        if (!c.asked.empty()) {
            EXPECT_EQ(host.scripted.asked()[0].caption, "RELOAD TIMER REQUEST");
        }
    }
    // Every answer was No, so the dry timer has no reload queued.
    EXPECT_FALSE(link.pending(link::row::dry_timer_reload)) << "No reloads nothing";
}

TEST_F(ReloadPrompts, YesReloadsTheTimerFromItsSetTime)
{
    host.scripted.then_answer(platform::PromptAnswer::Yes);
    // Cool held over two ticks and answered Yes.
    run({ { setup::batch_button::cool }, { setup::batch_button::cool } });
    EXPECT_TRUE(link.pending(link::row::cool_timer_reload));
    EXPECT_FALSE(link.pending(link::row::dry_timer_reload));
    // Reads the two requested bytes at the cool timer under the link lock.
    auto bytes = halcyr::testing::with_link_lock(link, [](link::SharedLinkData& d) {
        return std::vector<std::uint8_t> { d.params.requested[link::offset::cool_timer], d.params.requested[link::offset::cool_timer + 1] };
    });
    // The setpoint 20 becomes 20 minutes and 0 seconds, matching the question's wording.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t> { 20, 0 }));
}

TEST_F(ReloadPrompts, NothingIsAskedWhileTheViewIsHidden)
{
    host.batch_visible = false;
    // Three held ticks would ask at least once if the view were shown.
    EXPECT_TRUE(run({ { setup::batch_button::dry }, { setup::batch_button::dry }, { setup::batch_button::dry } }).empty());
}

// While the box is open, the 1 s ticks that its loop lets through do all
// their work, and the button still held asks nothing more.
TEST_F(ReloadPrompts, TicksGoOnWhileTheQuestionIsOpen)
{
    std::vector<std::uint32_t> watchdog;
    std::vector<bool> clock_sent;
    host.scripted.then_answer(platform::PromptAnswer::Yes);
    // Runs while the box is open, standing in for the ticks its event loop lets through.
    host.scripted.while_open = [&] {
        for (int i = 0; i < 3; ++i) {
            // Clears the clock row before each tick, so pending afterwards shows that this tick
            // queued it.
            halcyr::testing::with_link_lock(link, [](link::SharedLinkData& d) { d.params.pending[link::row::panel_clock] = 0; });
            timers.tick_1s({});
            watchdog.push_back(link.link_watchdog_counter());
            clock_sent.push_back(link.pending(link::row::panel_clock));
        }
    };
    host.held = { setup::batch_button::cool };
    // Two held ticks post the cool reload question; the three inner ticks run only when it is
    // asked.
    timers.tick_1s({});
    timers.tick_1s({});
    ASSERT_EQ(host.questions.run_posted(), 1u);

    EXPECT_EQ(host.scripted.asked().size(), 1u) << "the held button asks nothing more while its question is open";
    // The two ticks before the box left the watchdog at 8; the three inner ticks take it to 7, 6
    // and 5.
    EXPECT_EQ(watchdog, (std::vector<std::uint32_t> { 7, 6, 5 }));
    EXPECT_EQ(clock_sent, (std::vector<bool> { true, true, true }));
    EXPECT_TRUE(link.pending(link::row::cool_timer_reload)) << "Yes reloads";
}

// Step 4 of the 100 ms tick: a held button of the open calibration dialog
// acts again every tick once half a second has passed.
TEST_F(Timers, HeldCalibrationArrowRepeatsAfterHalfASecond)
{
    host.calibration.held = { 1150 };
    // The dialog is closed, so the held button is ignored.
    timers.tick_100ms();
    EXPECT_TRUE(host.calibration.repeated.empty()) << "closed: nothing";
    host.calibration_open = true;
    host.calibration.held.clear();
    timers.tick_100ms(); // let go: the wait starts again
    host.calibration.held = { 1150 };
    // Five held ticks, half a second: still no repeat.
    for (int tick = 0; tick < 5; ++tick)
        timers.tick_100ms();
    EXPECT_TRUE(host.calibration.repeated.empty());
    // From the sixth held tick on, each tick sends one repeat: three ticks, three commands.
    for (int tick = 0; tick < 3; ++tick)
        timers.tick_100ms();
    EXPECT_EQ(host.calibration.repeated, (std::vector<int> { 1150, 1150, 1150 }));
}

}
}
