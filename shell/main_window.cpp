/*
 * Builds the panel's 640x480 home screen and routes its commands and updates. The constructor
 * creates the five bitmap menu buttons, then one PanelWindow per window_layout() row, wires their
 * actions and painters, and sets up three QTimers that drive PanelTimers. PanelTimers calls back
 * through the TimerHost overrides here. Decode results arrive in take_decode: their repaint set is
 * saved and only painted on the next 100 ms tick, while relayouts and warnings take effect at
 * once. Menu commands swap the home screen's windows for a selection window and back. Requests for
 * screens that run their own loop are handed to m_asking from run_deferred_commands rather than
 * opened inline.
 */
#include "shell/main_window.h"

#include "platform/qt/asking.h"
#include "logging/qt/graph_window.h"
#include "logging/qt/view_selection_window.h"
#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"
#include "setup/misc_command.h"
#include "service/qt/release_info_dialog.h"
#include "service/qt/system_info_dialog.h"
#include "service/qt/time_date_dialog.h"
#include "setup/qt/batch_drying_window.h"
#include "setup/qt/defaults_switch_dialog.h"
#include "setup/qt/metering_roll_dialog.h"
#include "setup/qt/moisture_setpoint_dialog.h"
#include "setup/qt/setup_menu_windows.h"
#include "setup/qt/temp_select_window.h"
#include "setup/qt/timer_select_window.h"
#include "shell/layout.h"
#include "platform/qt/view_window.h"
#include "status/plenums_view.h"
#include "status/status_bar.h"
#include "warnings/qt/warning_window.h"

#include <QPainter>

#include <cstdio>
#include <utility>

namespace halcyr::shell {

namespace {

// One row of the menu bar: the caption names the widget and labels it, the command goes to
// run_command on click, and the two bitmaps are the up and pressed pictures.
struct MenuButton {
    const char* caption;
    int command;
    int x;
    int normal_bitmap;
    int pressed_bitmap;
};

// The order is fixed. update_misc_button reads index 4 of this table and of m_menu_buttons, so
// MISC must stay fifth, and the five rows fill the five-slot m_menu_buttons. The x values step by
// 124 px for 105 px wide buttons, leaving a 19 px gap.
constexpr MenuButton kMenuButtons[] = {
    { "TIMERS", command::kTimers, 20, 111, 110 },
    { "TEMPS", command::kTemps, 144, 109, 108 },
    { "SETUP", command::kSetup, 268, 107, 106 },
    { "VIEW", command::kView, 392, 113, 112 },
    { "MISC", command::kMisc, 516, 105, 104 },
};
// With the 40 px button height the bar spans y 427 to 467, inside the 480 px window.
constexpr int kMenuButtonY = 427;
// MISC's up picture while link_state reports a time-criterion batch; the pressed picture stays the
// table's.
constexpr int kMiscTimeOnlyBitmap = 320;

}

// Members are built in header order, so m_timers receives *this as its TimerHost before any window
// exists. That is safe only because the timers are not started until start_timers.
MainWindow::MainWindow(ShellContext& context)
    : QWidget(nullptr)
    , m_context(context)
    , m_asking(this, context.prompts)
    , m_timers(context.link_state, *this, &context.data_logger)
    , m_data_dialogs({ context.link_state, context.prompts, context.paths, context.data_logger, context.history, context.settings_store,
          context.settings })
{
    setObjectName(QStringLiteral("HalcyrDryer"));
    setWindowTitle(QStringLiteral("Halcyr Dryer"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Set before create_windows, because the setup windows are given setup_services(), which
    // carries a pointer to this session.
    m_setup_session.hardware_changed = [this] { m_timers.set_hardware_changed(); };
    // Buttons come first because create_windows raises them above the button bar at its end;
    // relayout needs the windows to exist.
    create_menu_buttons();
    create_windows();
    relayout();

    // Intervals only. Nothing ticks until start_timers.
    m_timer_175.setInterval(PanelTimers::kPollMs);
    m_timer_1s.setInterval(PanelTimers::kSecondMs);
    m_timer_100.setInterval(PanelTimers::kFastMs);
    // Only the poll timer asks Qt for precise timing; the 1 s and 100 ms timers keep the default
    // coarse type.
    m_timer_175.setTimerType(Qt::PreciseTimer);
    connect(&m_timer_175, &QTimer::timeout, this, [this] {
        m_timers.tick_175ms();
        // Each tick ends by checking the decoder's deferred requests, so a flagged screen opens
        // within one tick of any timer.
        run_deferred_commands();
    });
    connect(&m_timer_1s, &QTimer::timeout, this, [this] {
        m_timers.tick_1s(m_context.clock.local_time());
        update_misc_button();
        run_deferred_commands();
        // Emitted last, so a 1 s run that hangs in its work never emits and stops whatever is
        // connected.
        emit second_passed();
    });
    connect(&m_timer_100, &QTimer::timeout, this, [this] {
        // std::exchange empties m_views_to_repaint before painting. Decodes that arrive during the
        // paint collect for the next tick.
        m_timers.tick_100ms();
        // What the decodes since the last tick changed, painted with the
        // picture's next frame: one paint, not one per decode and frame.
        repaint_views(std::exchange(m_views_to_repaint, {}));
        run_deferred_commands();
    });
}

MainWindow::~MainWindow() = default;

// Must come after construction; the timers drive PanelTimers, which calls back into the windows
// made by create_windows.
void MainWindow::start_timers()
{
    m_timer_175.start();
    m_timer_1s.start();
    m_timer_100.start();
}

// Each button is parented to this window, so Qt deletes it. The lambda captures the command by
// value, so a click calls run_command with that row's id.
void MainWindow::create_menu_buttons()
{
    for (std::size_t i = 0; i < std::size(kMenuButtons); ++i) {
        const MenuButton& b = kMenuButtons[i];
        auto* button = new ui::BitmapButton(b.command, b.normal_bitmap, b.pressed_bitmap, this);
        button->setObjectName(QStringLiteral("%1_BUTTON").arg(QLatin1String(b.caption)));
        button->setText(QString::fromLatin1(b.caption));
        button->setGeometry(b.x, kMenuButtonY, 105, 40);
        connect(button, &QAbstractButton::clicked, this, [this, id = b.command] { run_command(id); });
        m_menu_buttons[i] = button;
    }
}

// The branches create the typed windows and keep typed pointers. The actions set after the loop
// dereference those pointers, so window_layout() must list each of these ids. Any other id becomes
// a plain ViewWindow.
void MainWindow::create_windows()
{
    for (const WindowLayoutRow& row : window_layout()) {
        ui::PanelWindow* window;
        if (row.id == PanelWindowId::Warning)
            window = m_warning_window = new warnings::WarningWindow(
                { m_context.link_state, m_timers, m_context.prompts, m_context.paths }, this);
        else if (row.id == PanelWindowId::TimerSelect)
            window = m_timer_select = new setup::TimerSelectWindow(row.shape, setup_services(), this);
        else if (row.id == PanelWindowId::TempSelect)
            window = m_temp_select = new setup::TempSelectWindow(row.shape, setup_services(), this);
        else if (row.id == PanelWindowId::SetupSelection)
            window = m_setup_select = new setup::SetupSelectionWindow(row.shape, setup_services(), this);
        else if (row.id == PanelWindowId::ExtendedSetupSelection)
            window = m_extended_setup_select
                = new setup::ExtendedSetupSelectionWindow(row.shape, setup_services(), this);
        else if (row.id == PanelWindowId::BatchDrying)
            window = m_batch_drying = new setup::BatchDryingWindow(row.shape, setup_services(), this);
        else if (row.id == PanelWindowId::AverageValues)
            window = m_status_chart = new status::StatusChartWindow(row.shape, *this, this);
        else if (row.id == PanelWindowId::Graph)
            window = m_graph = new logging::GraphWindow(
                row.shape, { m_context.data_logger.graph(), m_context.settings, m_context.settings_store }, this);
        else if (row.id == PanelWindowId::ViewSelection)
            window = m_view_selection = new logging::ViewSelectionWindow(row.shape,
                { m_context.link_state, m_context.prompts, m_context.paths, m_context.settings_store, m_context.settings }, this);
        else
            window = new ui::ViewWindow(row.shape, this);
        window->setVisible(row.initially_shown);
        // Indexed by id. An id that window_layout() does not list keeps nullptr here.
        m_windows[static_cast<std::size_t>(row.id)] = window;
    }
    m_timer_select->set_exit_action([this] { return_to_home_screen(); });
    m_temp_select->set_exit_action([this] { return_to_home_screen(); });
    // Leaving setup turns relayout on mode change back on, undoing what kSetup turned off.
    m_setup_select->set_exit_action([this] {
        set_layout_follows_mode(true);
        return_to_home_screen();
    });
    // The basic and extended setup menus swap with each other and never go through the home
    // screen.
    m_setup_select->set_extended_action([this] {
        m_setup_select->hide();
        show_selection_window(PanelWindowId::ExtendedSetupSelection);
    });
    m_extended_setup_select->set_exit_action([this] {
        m_extended_setup_select->hide();
        show_selection_window(PanelWindowId::SetupSelection);
    });
    m_extended_setup_select->set_button_action(setup::setup_button::set_time_date, [this] { open_time_date(); });
    connect_data_screens();
    // The cast assumes these ids took the plain ViewWindow branch above.
    auto view = [this](PanelWindowId id) { return static_cast<ui::ViewWindow*>(panel_window(id)); };
    // Each view is told what it is drawn from: a tick or a decode that
    // changes none of it leaves the view alone.
    view(PanelWindowId::RightStatusBar)->set_painter([this](gfx::Canvas& canvas) {
        // The painter reads the live image at paint time, not when the repaint was asked for.
        link::StatusImage image = m_context.link_state.live_image();
        status::paint_status_bar(canvas, image, { image.metric_units(), m_timers.blink_on() });
    });
    // The status bar's inputs are the image's raw bytes and the blink phase. A blink toggle alone
    // repaints it, and an unchanged image with an unchanged phase does not.
    view(PanelWindowId::RightStatusBar)->set_inputs([this] {
        return ui::ViewInputs().add(m_context.link_state.live_image().bytes()).add(m_timers.blink_on());
    });
    view(PanelWindowId::ButtonBar)->set_painter([](gfx::Canvas& canvas) { status::paint_button_bar(canvas); });
    view(PanelWindowId::DryerPic)->set_painter([this](gfx::Canvas& canvas) {
        link::StatusImage image = m_context.link_state.live_image();
        m_system_picture.paint(canvas, image, { image.metric_units() });
    });
    view(PanelWindowId::DryerPic)->set_inputs([this] {
        const link::StatusImage image = m_context.link_state.live_image();
        // The dryer picture keys on what system_picture_key takes from the image plus the
        // animation frames, so a frame step changes the inputs and repaints it.
        const status::SystemPictureKey key = status::system_picture_key(image, m_system_picture.animation(), { image.metric_units() });
        return ui::ViewInputs().add(key.image).add(key.frames).add(key.metric_units);
    });
    view(PanelWindowId::CustomView)->set_painter([this](gfx::Canvas& canvas) {
        link::StatusImage image = m_context.link_state.live_image();
        status::paint_plenums_view(canvas, image, { image.metric_units() });
    });
    view(PanelWindowId::CustomView)->set_inputs([this] { return ui::ViewInputs().add(m_context.link_state.live_image().bytes()); });

    // The menu buttons sit on the button bar.
    for (ui::BitmapButton* b : m_menu_buttons)
        b->raise();
}

// The view selection actions are given in order: main view switch, history, open folder, system
// information, release information. Printer setup is owned by the extended menu and the day logger
// by the basic setup menu. Both status chart callbacks, whatever the second's byte, just refresh
// the chart.
void MainWindow::connect_data_screens()
{
    m_view_selection->set_actions({
        [this](logging::MainView view) { show_main_view(view); },
        [this] { m_data_dialogs.open_history(this); },
        m_context.open_folder,
        [this] { open_system_information(); },
        [this] { open_release_information(); },
    });
    m_extended_setup_select->set_button_action(setup::setup_button::printer_setup,
        [this] { m_data_dialogs.open_printer_setup(m_extended_setup_select); });
    m_extended_setup_select->set_button_action(setup::setup_button::data_logger_setup,
        [this] { m_data_dialogs.open_day_logger(m_setup_select); });
    m_data_dialogs.set_help_action([this](link::WarningPair warning, QWidget* owner) { m_warning_window->open_help(warning, owner, true); });
    m_data_dialogs.set_status_chart_actions([this] { repaint_status_chart(); }, [this](std::uint8_t) { repaint_status_chart(); });
}

// Returns nullptr for ids that create_windows did not fill.
ui::PanelWindow* MainWindow::panel_window(PanelWindowId id) const { return m_windows[static_cast<std::size_t>(id)]; }

// The layout comes from the drying mode and the view-selection bit in the user settings block of
// the live image.
void MainWindow::relayout()
{
    link::StatusImage image = m_context.link_state.live_image();
    bool view_bit = image.bit(link::offset::user_settings, logging::kViewSelectionBit);
    apply_layout(home_layout(image.drying_mode(), view_bit));
}

// The mode is passed as 0 whatever the dryer reports. For example, Graph gives home_layout(0,
// true) and other views give home_layout(0, false).
void MainWindow::show_main_view(logging::MainView view)
{
    // Continuous flow only: the view buttons refuse in batch drying.
    apply_layout(home_layout(0, view == logging::MainView::Graph));
}

// Only these four right-hand views change. The status bar, button bar and dryer picture keep their
// visibility.
void MainWindow::apply_layout(const HomeLayout& layout)
{
    panel_window(PanelWindowId::Graph)->setVisible(layout.graph);
    panel_window(PanelWindowId::AverageValues)->setVisible(layout.status_chart);
    panel_window(PanelWindowId::CustomView)->setVisible(layout.plenums_view);
    panel_window(PanelWindowId::BatchDrying)->setVisible(layout.batch_timers);
    // Alarms stay above everything else.
    if (ui::PanelWindow* w = panel_window(PanelWindowId::Warning); w->isVisible())
        w->raise();
}

// Ids that are not listed, including unknown ones, are ignored.
void MainWindow::run_command(int id)
{
    switch (id) {
    case command::kTimers:
        show_selection_window(PanelWindowId::TimerSelect);
        break;
    case command::kTemps:
        show_selection_window(PanelWindowId::TempSelect);
        break;
    case command::kMisc:
        run_misc();
        break;
    case command::kSetup:
        // The warning window comes back by itself with the next 100 ms tick
        // while a warning is present or the link is lost.
        panel_window(PanelWindowId::Warning)->hide();
        // Turned off so that a drying mode change while the setup menu is up does not lead to a
        // relayout; the setup exit action turns it back on.
        set_layout_follows_mode(false);
        show_selection_window(PanelWindowId::SetupSelection);
        break;
    case command::kView:
        // View leaves the home screen in place and lays the selection window over it, re-raising
        // the warning window above both.
        m_view_selection->show();
        m_view_selection->raise();
        if (ui::PanelWindow* warning = panel_window(PanelWindowId::Warning); warning->isVisible())
            warning->raise();
        break;
    case command::kMeteringRollScreen:
        // Reached from run_deferred_commands' posted request, hence the KnobPush origin.
        setup::run_metering_roll_screen(setup_services(), this, m_asking, setup::MeteringScreenFrom::KnobPush);
        break;
    case command::kDefaultsSwitchPrompt:
        open_defaults_switch_prompt();
        break;
    default:
        break;
    }
}

void MainWindow::hide_home_screen()
{
    using W = PanelWindowId;
    // The warning window and the selection windows are not in the list, so an alarm stays up
    // across the switch.
    for (W id : { W::RightStatusBar, W::CustomView, W::AverageValues, W::ButtonBar, W::Graph, W::DryerPic, W::BatchDrying })
        panel_window(id)->hide();
    for (ui::BitmapButton* b : m_menu_buttons)
        b->hide();
}

void MainWindow::show_selection_window(PanelWindowId id)
{
    hide_home_screen();
    ui::PanelWindow* w = panel_window(id);
    w->show();
    w->raise();
    // Alarms stay above the selection windows too.
    if (ui::PanelWindow* warning = panel_window(PanelWindowId::Warning); warning->isVisible())
        warning->raise();
}

void MainWindow::return_to_home_screen()
{
    using W = PanelWindowId;
    for (W id : { W::TimerSelect, W::TempSelect, W::SetupSelection, W::ExtendedSetupSelection })
        panel_window(id)->hide();
    // Order matters. The bars come back first, relayout then decides the right-hand views, and the
    // menu buttons are raised last so they sit above the button bar.
    panel_window(PanelWindowId::ButtonBar)->show();
    panel_window(PanelWindowId::RightStatusBar)->show();
    relayout();
    panel_window(PanelWindowId::DryerPic)->show();
    for (ui::BitmapButton* b : m_menu_buttons) {
        b->show();
        b->raise();
    }
}

void MainWindow::run_misc()
{
    // When the touch screen does not set the metering speed, MISC skips the question and goes
    // straight to the setpoint.
    if (!m_context.link_state.speed_by_touch_screen()) {
        run_misc_setpoint();
        return;
    }
    m_asking.post_ask(setup::kMeteringQuestionCaption,
        { setup::kMeteringQuestionText, setup::kMeteringQuestionCaption, platform::PromptButtons::YesNoCancel,
            platform::PromptIcon::Question },
        [this](platform::PromptAnswer answer) {
            // Stop ends MISC. The other two answers both reach run_misc_setpoint, one after the
            // metering roll screen has run.
            switch (setup::misc_metering_answer(answer)) {
            case setup::MiscStep::Stop:
                return;
            case setup::MiscStep::OpenMeteringScreenThenGoOn:
                setup::run_metering_roll_screen(setup_services(), this, m_asking, setup::MeteringScreenFrom::Misc);
                break;
            case setup::MiscStep::GoOn:
                break;
            }
            run_misc_setpoint();
        });
}

void MainWindow::run_misc_setpoint()
{
    bool time_criterion_batch = m_context.link_state.time_criterion_batch();
    using setup::MiscAction;
    using setup::TempSetpoint;
    // The action is decided from the live image and the time-criterion flag, read once at the
    // start.
    switch (setup::misc_action(m_context.link_state.live_image(), time_criterion_batch)) {
    case MiscAction::TempSelection:
        run_command(command::kTemps);
        break;
    case MiscAction::EditGrain:
        m_temp_select->edit_setpoint(TempSetpoint::Grain, setup::kMiscGrainLimits);
        break;
    case MiscAction::EditGrainLowThenHigh:
        // Two edits run one after the other, the low setpoint first, both with the MISC grain
        // limits.
        m_temp_select->edit_setpoint(TempSetpoint::GrainLow, setup::kMiscGrainLimits);
        m_temp_select->edit_setpoint(TempSetpoint::GrainHigh, setup::kMiscGrainLimits);
        break;
    case MiscAction::MoistureSetpointIfSure:
        // The moisture setpoint opens only on Yes; any other answer drops it.
        m_asking.post_ask(setup::kLearningPeriodCaption, setup::learning_period_question(), [this](platform::PromptAnswer answer) {
            if (answer == platform::PromptAnswer::Yes)
                open_moisture_setpoint();
        });
        break;
    case MiscAction::MoistureSetpoint:
        open_moisture_setpoint();
        break;
    case MiscAction::Nothing:
        break;
    }
}

// A new bundle on each call, pointing at the same link state, prompts and long-lived setup
// session.
setup::SetupContext MainWindow::setup_services() { return { m_context.link_state, m_context.prompts, &m_setup_session }; }

void MainWindow::open_defaults_switch_prompt()
{
    // A change of the dryer flags while it is up asks for it again.
    if (m_defaults_prompt_open)
        return;
    // The flag is held across the modal run, so a request that arrives while the dialog is up
    // returns above instead of stacking a second one.
    m_defaults_prompt_open = true;
    // The dialog is owned by the LineGraph window, as the moisture setpoint dialog is.
    ui::exec_owned(new setup::DefaultsSwitchDialog(setup_services(), panel_window(PanelWindowId::LineGraph)));
    m_defaults_prompt_open = false;
}

void MainWindow::open_moisture_setpoint()
{
    ui::exec_owned(new setup::MoistureSetpointDialog(setup_services(), panel_window(PanelWindowId::LineGraph)));
}

void MainWindow::take_decode(const link::DecodeResult& result)
{
    // Repaints are only collected here. Batch buttons, relayout, warning recording and
    // lost-warning counting happen at once.
    m_views_to_repaint.add(result.repaint);
    if (result.update_batch_buttons)
        m_batch_drying->update_buttons();
    if (result.relayout)
        relayout();
    if (result.record_warning && m_context.record_warning)
        m_context.record_warning(*result.record_warning);
    if (result.warnings_lost > 0) {
        // If the count of lost warnings cannot be stored either, it only goes to stderr; nothing
        // is retried.
        if (platform::FileResult r = m_context.history.record_lost_warnings(result.warnings_lost); !r.ok)
            std::fprintf(stderr, "HalcyrDryer: the count of %u warnings not recorded was not recorded either: %s\n",
                static_cast<unsigned>(result.warnings_lost), r.error.c_str());
    }
    // MISC's picture and the deferred requests may depend on what this decode changed, so both are
    // checked before returning.
    update_misc_button();
    run_deferred_commands();
}

void MainWindow::repaint_views(link::ViewSet views)
{
    using link::View;
    struct Target {
        View view;
        PanelWindowId window;
    };
    // These six views map straight to one window each. The selection windows and the setup session
    // below get the whole set and pick their own panels.
    static constexpr Target kTargets[] = {
        { View::CustomView, PanelWindowId::CustomView },
        { View::BatchDrying, PanelWindowId::BatchDrying },
        { View::SetupSelection, PanelWindowId::SetupSelection },
        { View::RightStatusBar, PanelWindowId::RightStatusBar },
        { View::AverageValues, PanelWindowId::AverageValues },
        { View::DryerPic, PanelWindowId::DryerPic },
    };
    for (const Target& t : kTargets)
        if (views.contains(t.view))
            panel_window(t.window)->repaint_client();
    // These are called even when the set is empty, leaving them to decide there is nothing to do.
    m_timer_select->repaint_panels(views);
    m_temp_select->repaint_panels(views);
    m_setup_session.repaint(views);
}

void MainWindow::run_deferred_commands()
{
    // Called from the ticks and after a decode: the screens these open run
    // their own loop, so they open from the event loop afterwards.
    if (m_context.link_state.take_open_metering_roll_screen())
        m_asking.post("metering roll screen", [this] { run_command(command::kMeteringRollScreen); });
    if (m_context.link_state.take_open_defaults_switch_prompt())
        m_asking.post("defaults switch prompt", [this] { run_command(command::kDefaultsSwitchPrompt); });
}

void MainWindow::update_misc_button()
{
    // Runs every second and after each decode, so the MISC picture follows the time-criterion flag
    // within a second.
    bool time_only = m_context.link_state.time_criterion_batch();
    const MenuButton& misc = kMenuButtons[4];
    m_menu_buttons[4]->set_bitmaps(time_only ? kMiscTimeOnlyBitmap : misc.normal_bitmap, misc.pressed_bitmap);
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    gfx::PainterCanvas canvas(p);
    // WA_OpaquePaintEvent is set, so Qt does not clear the background; the full black fill keeps
    // old pixels from showing through.
    canvas.fill_rect({ 0, 0, width(), height() }, gfx::colors::black);
    // Normally covered by the views.
    canvas.draw_text({ 25, 250, 200, 300 }, "BETA VERSION OF SOFTWARE", { { 16, 400 }, gfx::colors::red });
}

void MainWindow::signal_poll() { m_context.link.signal_poll(); }

void MainWindow::repaint_status_bar() { panel_window(PanelWindowId::RightStatusBar)->repaint_client(); }

void MainWindow::repaint_warning_window() { m_warning_window->repaint_warning(); }

void MainWindow::repaint_warning_band() { m_warning_window->repaint_band(); }

void MainWindow::repaint_plenums_view() { panel_window(PanelWindowId::CustomView)->repaint_client(); }

void MainWindow::repaint_status_chart() { m_status_chart->refresh(); }

void MainWindow::show_warning_window(bool show)
{
    ui::PanelWindow* w = panel_window(PanelWindowId::Warning);
    // Shows and raises only on the change to visible, so repeated calls neither flicker nor
    // re-raise it over later windows.
    if (show && !w->isVisible()) {
        w->show();
        w->raise();
    } else if (!show && w->isVisible()) {
        w->hide();
    }
}

void MainWindow::close_help_dialog_unless_from_history() { m_warning_window->close_help_unless_from_history(); }

void MainWindow::advance_door_animation() { m_warning_window->advance_door_animation(); }

void MainWindow::animate_system_picture()
{
    const link::StatusImage image = m_context.link_state.live_image();
    // The step happens before the repaint request; the repaint is skipped when the picture's key
    // did not change.
    m_system_picture.step(image);
    // A stopped dryer keeps its picture: the window finds its inputs unchanged.
    panel_window(PanelWindowId::DryerPic)->repaint_client();
}

bool MainWindow::take_batch_unload_warning()
{
    // Only a picture on the screen warns; a hidden one warns when it is back.
    return panel_window(PanelWindowId::DryerPic)->isVisible()
        && m_system_picture.take_batch_unload_warning(m_context.link_state.live_image());
}

void MainWindow::set_layout_follows_mode(bool follows)
{
    m_context.link_state.set_relayout_on_mode_change(follows);
}

void MainWindow::update_setup_menu_buttons()
{
    link::StatusImage image = m_context.link_state.live_image();
    // Both menus get the same image read, so they agree on the dryer's state.
    m_setup_select->update_buttons(image);
    m_extended_setup_select->update_buttons(image);
    // Its paint follows the drying mode with the Batches button.
    if (m_extended_setup_select->isVisible())
        m_extended_setup_select->repaint_client();
}

void MainWindow::repaint_system_information()
{
    // The QPointer becomes null when the dialog is destroyed, so this is a no-op once it has
    // closed.
    if (m_system_information)
        m_system_information->repaint_client();
}

void MainWindow::open_system_information()
{
    auto* dialog = new service::SystemInfoDialog(m_context.clock, this);
    // Stored before the modal run so the 1 s timer's repaint_system_information reaches it while
    // it is open.
    m_system_information = dialog;
    ui::exec_owned(dialog);
}

void MainWindow::open_release_information() { ui::exec_owned(new service::ReleaseInfoDialog(this)); }

void MainWindow::open_time_date()
{
    ui::exec_owned(new service::TimeDateDialog(m_context.clock, m_context.prompts, m_extended_setup_select));
}

bool MainWindow::batch_timers_visible() const { return panel_window(PanelWindowId::BatchDrying)->isVisible(); }

bool MainWindow::batch_button_held(int button_id) const { return m_batch_drying->button_held(button_id); }

void MainWindow::reload_question_opening() { m_batch_drying->take_presses_for_question(); }

void MainWindow::reload_question_closed() { m_batch_drying->end_lifted_presses(); }

void MainWindow::open_sample_time_dialog() { m_data_dialogs.open_sample_time(m_status_chart); }

void MainWindow::data_logs_ticked(const logging::DataLogTick& tick)
{
    // The data dialogs see every tick. The chart and graph are told only about the log that gained
    // a record.
    m_data_dialogs.take_data_log_tick(tick);
    // A new record shows at once in the window that reads its log; a
    // position held back in the log stays on the same records.
    if (tick.short_term_appended)
        m_status_chart->sample_appended();
    if (tick.graph_appended)
        m_graph->sample_appended();
}

void MainWindow::history_exit_hold_tick() { m_data_dialogs.history_exit_hold_tick(); }

void MainWindow::post_operator_notices()
{
    // Those that come while the box is up wait for the next one.
    if (!m_context.notices || m_asking.waiting(platform::kOperatorNoticeKey))
        return;
    const std::vector<platform::OperatorNotices::Notice> fresh = m_context.notices->take_new();
    if (!fresh.empty())
        m_asking.post_ask(platform::kOperatorNoticeKey, platform::notice_question(fresh));
}

void MainWindow::open_day_logger_setup() { m_data_dialogs.open_day_logger(m_setup_select); }

}
