#include "shell/panel_timers.h"

#include "platform/qt/asking.h"
#include "platform/qt/qt_prompts.h"
#include "platform/qt/window_stack.h"
#include "support/link_state_access.h"
#include "support/qt_app.h"
#include "setup/batch_timers.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <set>

namespace halcyr::shell {
namespace {

// The main window's part, as the program does it: questions go through
// the window's Asking and come up as real boxes.
class BoxHost final : public QWidget, public TimerHost {
public:
    explicit BoxHost(platform::Prompts& prompts)
        : m_asking(this, prompts)
    {
    }

    void signal_poll() override { }
    void repaint_status_bar() override { }
    void repaint_warning_window() override { }
    void repaint_warning_band() override { }
    void repaint_plenums_view() override { }
    void repaint_status_chart() override { }
    void show_warning_window(bool) override { }
    void close_help_dialog_unless_from_history() override { }
    void advance_door_animation() override { }
    void animate_system_picture() override { }
    bool take_batch_unload_warning() override { return false; }
    void update_setup_menu_buttons() override { }
    void repaint_system_information() override { }
    bool batch_timers_visible() const override { return true; }
    bool batch_button_held(int id) const override { return held.contains(id); }
    platform::Asker& asker() override { return m_asking; }
    void reload_question_opening() override { }
    void reload_question_closed() override { }
    void data_logs_ticked(const logging::DataLogTick&) override { }
    void open_day_logger_setup() override { }
    void history_exit_hold_tick() override { }

    std::set<int> held;

private:
    ui::Asking m_asking;
};

// Qt does not run a timer's handler again while it is still running, so a
// box opened inside the 1 s tick would stop the watchdog and the clock.
// Raised by a tick, the question opens after it, and the tick goes on.
TEST(TimersWithBoxes, TheOneSecondTickGoesOnWhileItsQuestionIsOpen)
{
    testing::test_app();
    link::LinkState link;
    ui::QtPrompts prompts;
    BoxHost host(prompts);
    host.resize(640, 480);
    host.show();
    prompts.set_main_window(&host);
    PanelTimers timers(link, host);

    // A fast "second", so the test need not wait for real ones.
    QTimer second;
    QObject::connect(&second, &QTimer::timeout, [&] { timers.tick_1s({}); });
    host.held = { setup::batch_button::cool };
    second.start(20);

    auto clock_pending = [&] { return link.pending(link::row::panel_clock); };
    testing::Script script;
    script
        .when([] { return ui::open_message_box() != nullptr; },
            [&] {
                EXPECT_EQ(ui::prompt_text(ui::open_message_box()), "Reload COOL TIMER with 0 minutes and 00 seconds?");
                link.refresh_watchdog();
                halcyr::testing::with_link_lock(link, [](link::SharedLinkData& d) { d.params.pending[link::row::panel_clock] = 0; });
            })
        .when([&] { return link.link_watchdog_counter() <= link::LinkState::kWatchdogReload - 3 && clock_pending(); },
            [&] {
                int boxes = 0;
                for (QWidget* w : ui::stacked_dialogs())
                    boxes += qobject_cast<QMessageBox*>(w) != nullptr;
                EXPECT_EQ(boxes, 1) << "the button still held asks nothing more";
                host.held.clear();
                ui::open_message_box()->button(QMessageBox::No)->click();
            })
        .when([] { return ui::open_message_box() == nullptr; }, [&] { second.stop(); });
    EXPECT_TRUE(script.run()) << "the watchdog or the clock stopped while the question was open";
    EXPECT_FALSE(link.pending(link::row::cool_timer_reload)) << "No reloads nothing";
}

}
}
