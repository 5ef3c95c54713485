#pragma once

#include "link/link_state.h"
#include "logging/data_logger.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "setup/stepper.h"
#include "warnings/display_flags.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace halcyr::shell {

// The keys of the questions the timers raise: one of each at a time.
inline constexpr std::string_view kReloadQuestionKey = "reload timer";
inline constexpr std::string_view kBatchUnloadWarningKey = "batch unload warning";
inline constexpr std::string_view kLogSizeWarningKey = "data log size warning";

// What the three periodic timers do to the windows; the main window does
// it, tests record it.
class TimerHost {
public:
    virtual ~TimerHost() = default;

    virtual void signal_poll() = 0;
    virtual void repaint_status_bar() = 0;
    virtual void repaint_warning_window() = 0;
    // The band of the link-lost bar, (105, 65)-(260, 75) of the warning window.
    virtual void repaint_warning_band() = 0;
    virtual void repaint_plenums_view() = 0;
    virtual void repaint_status_chart() = 0;
    virtual void show_warning_window(bool show) = 0;
    // The help dialog closes by itself when the warning clears, unless it was
    // opened from the shutdown history.
    virtual void close_help_dialog_unless_from_history() = 0;
    // The door of warning 0E05: next picture in the open help dialog.
    virtual void advance_door_animation() = 0;
    // One step of the system picture's animation, then its repaint.
    virtual void animate_system_picture() = 0;
    // The system picture on the screen shows a batch run with the unload in
    // manual that it has not warned about yet; taking it sets the latch.
    virtual bool take_batch_unload_warning() = 0;
    // The setup menus show and hide their status-dependent buttons.
    virtual void update_setup_menu_buttons() = 0;
    // The system information screen, while it is open: its time and memory move on.
    virtual void repaint_system_information() = 0;
    // The batch timers view and its buttons, for the reload questions.
    virtual bool batch_timers_visible() const = 0;
    virtual bool batch_button_held(int button_id) const = 0;
    // Where the timers post their questions: they never ask from a tick.
    virtual platform::Asker& asker() = 0;
    // Around a reload question: the press that raised it ends without a
    // click, so letting go does not also open the timer editor.
    virtual void reload_question_opening() = 0;
    virtual void reload_question_closed() = 0;
    // The open window whose held buttons the 100 ms timer repeats; null
    // while it is closed.
    virtual setup::RepeatTarget* repeat_target(setup::RepeatWindow) { return nullptr; }
    // What the data logs did this second (DataLogger::tick): the windows
    // that show them repaint.
    virtual void data_logs_ticked(const logging::DataLogTick& tick) = 0;
    // Yes to the size question: the day data logger setup, over the
    // hardware setup menu; the one already open comes to the front.
    virtual void open_day_logger_setup() = 0;
    // The shutdown history dialog's exit hold counter, while it is open.
    virtual void history_exit_hold_tick() = 0;
    // Failures that lost or set aside data since the last tick: posted to
    // the operator in a message box.
    virtual void post_operator_notices() { }
};

// Counters and flags of the 175 ms, 1 s and 100 ms timers, and the order of
// work in each tick. Qt-free: the program calls the ticks from its timers,
// tests call them directly.
class PanelTimers final : public warnings::DisplayFlags {
public:
    static constexpr int kPollMs = 175;
    static constexpr int kSecondMs = 1000;
    static constexpr int kFastMs = 100;

    // Without a data logger the 1 s timer logs nothing.
    PanelTimers(link::LinkState& link, TimerHost& host, logging::DataLogger* data_logger = nullptr);

    void tick_175ms();
    void tick_1s(const platform::LocalTime& now);

    void tick_100ms();

    bool blink_on() const override { return m_blink_on; }
    // Steps every 300 ms while the link is lost.
    const warnings::LinkLostBar& link_lost_bar() const override { return m_link_lost_bar; }

    // The hardware setup asks for a plenums repaint once the board has had
    // time to report the new configuration.
    void set_hardware_changed() { m_hardware_changed = true; }

    // The status chart keeps a scrolled-back position while this runs down.
    std::uint32_t chart_scroll_hold() const { return m_chart_scroll_hold; }
    void set_chart_scroll_hold(std::uint32_t seconds) { m_chart_scroll_hold = seconds; }

private:
    void ask_reloads();
    void warn_batch_unload();

    link::LinkState& m_link;
    TimerHost& m_host;
    logging::DataLogger* m_data_logger;

    unsigned m_blink_counter = 0;
    bool m_blink_on = false;
    unsigned m_poll_tick_counter = 0;
    bool m_hardware_changed = false;
    unsigned m_hardware_refresh_countdown = 25;
    std::uint32_t m_chart_scroll_hold = 0;
    unsigned m_warning_refresh_counter = 0;
    warnings::LinkLostBar m_link_lost_bar;
    // One per reload group of the batch timers: a question needs its button
    // held over two ticks.
    std::array<unsigned, 4> m_reload_counters { 1, 1, 1, 1 };
    setup::AutoRepeat m_auto_repeat;
};

}
