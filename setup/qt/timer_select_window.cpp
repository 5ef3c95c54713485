/*
 * Builds the timer setup window from two tables. kPanels gives four child panels in a two-by-two
 * grid, each painted from the live status image and the previous load time, and kButtons puts
 * bitmap buttons on them by panel index. A click finds the timer for that button id and runs the
 * timer editor on its row, with limits chosen by whether the image reports a kv series.
 * repaint_panels redraws each panel whose view is in the given set.
 */
#include "setup/qt/timer_select_window.h"

#include "platform/qt/controls.h"
#include "platform/qt/view_window.h"
#include "setup/qt/timer_editor_dialog.h"

namespace halcyr::setup {

namespace {

struct PanelRow {
    TimerPanel panel;
    const char* class_name;
    const char* caption;
    QPoint at;
    link::View view;
};

// The grid places 314-by-190 panels at x 0 and 316 and at y 0 and 191, leaving a 2-pixel column
// gap and a 1-pixel row gap.
constexpr PanelRow kPanels[] = {
    { TimerPanel::LoadDelay, "LOAD_DELAY_CHILD_WINDOW", " Load Startup Delay", { 0, 0 }, link::View::LoadDelayChild },
    { TimerPanel::OutOfGrain, "OUT_OF_GRAIN_CHILD_WINDOW", " Out of Grain Timer", { 316, 0 }, link::View::OutOfGrainChild },
    { TimerPanel::FanDelay, "FAN_DELAY_CHILD_WINDOW", " Fan Setup", { 0, 191 }, link::View::FanDelayChild },
    { TimerPanel::UnloadDelay, "UNLOAD_DELAY_CHILD_WINDOW", " Unload Cleanout Delay", { 316, 191 }, link::View::UnloadDelayChild },
};
constexpr QSize kPanelSize { 314, 190 };

struct ButtonRow {
    int panel; // index into kPanels
    int id;
    const char* label;
    int normal_bitmap;
    int pressed_bitmap;
    QPoint at;
};

// panel must be a valid kPanels index, because it picks the parent from m_panels; the Fan Setup
// panel holds two buttons, at y 3 and y 80.
constexpr ButtonRow kButtons[] = {
    { 0, 34832, "Load Delay", 129, 128, { 3, 10 } },
    { 1, 34833, "OOG Timer", 131, 130, { 3, 10 } },
    { 2, 34834, "Fan Delay", 127, 126, { 3, 3 } },
    { 2, 34838, "Cool Down Timer", 494, 495, { 3, 80 } },
    { 3, 34835, "Unload Delay", 133, 132, { 3, 10 } },
};
constexpr QSize kButtonSize { 200, 50 };

}

TimerSelectWindow::TimerSelectWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent)
    : PanelWindow(shape, parent)
    , m_services(services)
{
    create_controls();
    connect_controls();
}

void TimerSelectWindow::create_controls()
{
    for (std::size_t i = 0; i < std::size(kPanels); ++i) {
        const PanelRow& row = kPanels[i];
        ui::PanelWindowShape shape { QString::fromLatin1(row.class_name), QString::fromLatin1(row.caption), QRect(row.at, kPanelSize), true,
            gfx::colors::light_grey };
        // Each paint reads a fresh image and a fresh previous load time, so a repaint shows
        // current values.
        m_panels[i] = new ui::ViewWindow(shape, client(), [this, panel = row.panel](gfx::Canvas& canvas) {
            link::StatusImage image = m_services.link_state.live_image();
            std::uint32_t previous = m_services.link_state.previous_load_time();
            paint_timer_panel(canvas, panel, image, { previous });
        });
    }
    for (const ButtonRow& b : kButtons) {
        auto* button = new ui::BitmapButton(b.id, b.normal_bitmap, b.pressed_bitmap, m_panels[b.panel]->client());
        button->setText(QString::fromLatin1(b.label));
        button->setGeometry(QRect(b.at, kButtonSize));
    }
    auto* exit = new ui::BitmapButton(kExitId, 137, 136, client());
    exit->setText(QStringLiteral("Exit"));
    exit->setGeometry(240, 390, 159, 41);
}

void TimerSelectWindow::connect_controls()
{
    for (const ButtonRow& b : kButtons)
        connect(static_cast<ui::BitmapButton*>(ui::find_control(this, b.id)), &QAbstractButton::clicked, this,
            [this, id = b.id] { open_editor(id); });
    connect(static_cast<ui::BitmapButton*>(ui::find_control(this, kExitId)), &QAbstractButton::clicked, this, [this] {
        if (m_exit)
            m_exit();
    });
}

void TimerSelectWindow::open_editor(int button_id)
{
    const TimerInfo* timer = timer_for_button(button_id);
    // Ids with no timer open nothing.
    if (!timer)
        return;
    // The limits depend on the live image at the moment of the click.
    const bool kv_series = m_services.link_state.live_image().kv_series();
    run_timer_editor(m_services, timer_row(timer->timer), timer_limits(timer->timer, kv_series), this);
}

void TimerSelectWindow::repaint_panels(link::ViewSet views)
{
    // kPanels and m_panels share indexes, so panel i repaints only when its row's view is in the
    // set.
    for (std::size_t i = 0; i < std::size(kPanels); ++i)
        if (views.contains(kPanels[i].view))
            m_panels[i]->repaint_client();
}

}
