#include "shell/panel_timers.h"

#include "setup/batch_timers.h"
#include "status/system_picture.h"
#include "warnings/help_files.h"

namespace halcyr::shell {

PanelTimers::PanelTimers(link::LinkState& link, TimerHost& host, logging::DataLogger* data_logger)
    : m_link(link)
    , m_host(host)
    , m_data_logger(data_logger)
{
}

void PanelTimers::tick_175ms()
{
    m_host.repaint_status_bar();

    // Blink: off for three ticks, on for five (525 ms off, 875 ms on).
    m_blink_counter = (m_blink_counter + 1) % 8;
    bool changed = false;
    if (m_blink_counter == 0 && m_blink_on) {
        m_blink_on = false;
        changed = true;
    } else if (m_blink_counter == 3 && !m_blink_on) {
        m_blink_on = true;
        changed = true;
    }
    if (changed && m_link.live_image().warning_present())
        m_host.repaint_warning_window();

    // The link thread runs on every second tick: one poll each 350 ms.
    ++m_poll_tick_counter;
    if (m_poll_tick_counter % 2 == 0)
        m_host.signal_poll();

    if (m_hardware_changed) {
        if (m_hardware_refresh_countdown > 0) {
            --m_hardware_refresh_countdown;
        } else {
            m_hardware_changed = false;
            m_hardware_refresh_countdown = 25;
            m_host.repaint_plenums_view();
        }
    }
}

void PanelTimers::tick_1s(const platform::LocalTime& now)
{
    // Panel clock to the board, warning history hold-off, link watchdog.
    m_link.one_second_tick(now);

    // The long-term log's 12-second cycle, `log write enable` and the
    // sampling of the short-term and graph logs, from this second's copy of
    // the live image; nothing is logged while the link is down.
    if (m_data_logger) {
        const logging::DataLogTick logs = m_data_logger->tick(m_link.live_image(), m_link.link_is_up());
        m_host.data_logs_ticked(logs);
        if (logs.ask_size_warning)
            m_host.asker().post_ask(kLogSizeWarningKey,
                { logging::DataLogger::kSizeWarningText, logging::DataLogger::kSizeWarningCaption, platform::PromptButtons::YesNo,
                    platform::PromptIcon::Exclamation },
                [this](platform::PromptAnswer answer) {
                    if (answer == platform::PromptAnswer::Yes)
                        m_host.open_day_logger_setup();
                });
    }
    m_host.repaint_status_chart();

    if (m_chart_scroll_hold > 0)
        --m_chart_scroll_hold;

    m_host.update_setup_menu_buttons();
    m_host.repaint_system_information();

    m_host.history_exit_hold_tick();
    m_host.post_operator_notices();

    // While a reload question waits or is open the held buttons are not
    // counted, so keeping one held asks again two ticks after the answer.
    if (m_host.batch_timers_visible() && !m_host.asker().waiting(kReloadQuestionKey))
        ask_reloads();
}

void PanelTimers::ask_reloads()
{
    const auto groups = setup::reload_groups();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const setup::ReloadGroup& group = groups[i];
        bool held = false;
        for (int id : group.buttons)
            held = held || m_host.batch_button_held(id);
        unsigned& counter = m_reload_counters[i];
        if (!held) {
            counter = 1;
            continue;
        }
        if (counter > 0) {
            --counter;
            continue;
        }
        counter = 1;
        std::string question = setup::reload_question(group, m_host.batch_button_held(setup::batch_button::dry), m_link.live_image());
        m_host.reload_question_opening();
        m_host.asker().post_ask(kReloadQuestionKey,
            { std::move(question), std::string(setup::kReloadCaption), platform::PromptButtons::YesNo, platform::PromptIcon::Question },
            [this, &group](platform::PromptAnswer answer) {
                m_host.reload_question_closed();
                if (answer == platform::PromptAnswer::Yes)
                    setup::reload_timer(m_link, group);
            });
        // One question at a time; the other groups count on next tick.
        return;
    }
}

void PanelTimers::tick_100ms()
{
    link::StatusImage image = m_link.live_image();
    if (!image.warning_present() && m_link.link_is_up()) {
        m_host.close_help_dialog_unless_from_history();
        m_host.show_warning_window(false);
    } else {
        m_host.show_warning_window(true);
        if (warnings::is_door_warning({ image.warning_node_id(), image.warning_id() }))
            m_host.advance_door_animation();
    }

    // Every 300 ms while the link is lost the bar steps and the reconnect
    // request is renewed; the band is repainted in any case.
    if (++m_warning_refresh_counter >= 3) {
        m_warning_refresh_counter = 0;
        if (!m_link.link_is_up()) {
            m_link_lost_bar.step();
            m_link.request_reconnect();
        }
        m_host.repaint_warning_band();
    }

    m_host.animate_system_picture();
    warn_batch_unload();

    // Held INCREASE / DECREASE buttons repeat.
    for (auto window : { setup::RepeatWindow::MoistureCalibration, setup::RepeatWindow::MeteringRollSpeed, setup::RepeatWindow::UnloadBushels })
        m_auto_repeat.tick(window, m_host.repeat_target(window));
}

void PanelTimers::warn_batch_unload()
{
    // The latch is taken even while a box is open, so a switch that goes
    // off and on again under it does not bring a second one.
    if (!m_host.take_batch_unload_warning())
        return;
    m_host.asker().post_ask(kBatchUnloadWarningKey,
        { std::string(status::kBatchUnloadWarningText), std::string(status::kBatchUnloadWarningCaption), platform::PromptButtons::Ok,
            platform::PromptIcon::None });
}

}
