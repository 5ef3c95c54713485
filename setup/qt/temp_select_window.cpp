/*
 * Builds the temperature setpoint window: a plenum panel above a grain panel, bitmap buttons from
 * kButtons placed on one of the two, and Exit. All buttons start hidden, and which ones show
 * follows the live status image; show_buttons sets this on showEvent and again at each panel
 * paint. A click looks up that button's setpoint in the current image and runs the temperature
 * editor on its row with that setpoint's limits. repaint_panels redraws only the panels whose
 * views are in the given set.
 */
#include "setup/qt/temp_select_window.h"

#include "platform/qt/controls.h"
#include "platform/qt/view_window.h"
#include "setup/qt/temperature_editor_dialog.h"

namespace halcyr::setup {

namespace {

struct ButtonRow {
    bool grain_panel;
    int id;
    const char* label;
    int normal_bitmap;
    int pressed_bitmap;
    QRect geometry;
};

namespace b = temp_button;
// Several plenum rows share a place (Plenum 1 Temp and PLENUM 1 LO-TEMP are both at (3, 135)), so
// the visibility lists must show at most one button of each overlapping set.
const ButtonRow kButtons[] = {
    { false, b::plenum_1, "Plenum 1 Temp", 115, 114, { 3, 135, 180, 50 } },
    { false, b::plenum_2, "Plenum 2 Temp", 117, 116, { 3, 70, 180, 50 } },
    { false, b::plenum_3, "Plenum 3 Temp", 119, 118, { 3, 5, 180, 50 } },
    { false, b::plenum_4, "Plenum 4 Temp", 121, 120, { 323, 135, 180, 50 } },
    { false, b::plenum_5, "Plenum 5 Temp", 123, 122, { 323, 70, 180, 50 } },
    { false, b::plenum_6, "Plenum 6 Temp", 125, 124, { 323, 5, 180, 50 } },
    { false, b::plenum_1_high, "PLENUM 1 HI-TEMP", 474, 473, { 3, 70, 180, 50 } },
    { false, b::plenum_1_low, "PLENUM 1 LO-TEMP", 472, 471, { 3, 135, 180, 50 } },
    { false, b::plenum_2_high, "PLENUM 2 HI-TEMP", 478, 477, { 323, 70, 180, 50 } },
    { false, b::plenum_2_low, "PLENUM 2 LO-TEMP", 476, 475, { 323, 135, 180, 50 } },
    { true, b::grain, "Grain Temp", 135, 134, { 3, 35, 200, 50 } },
    { true, b::grain_high, "HI-TEMP", 466, 465, { 3, 25, 127, 25 } },
    { true, b::grain_low, "LO-TEMP", 468, 467, { 3, 75, 127, 25 } },
};

}

TempSelectWindow::TempSelectWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent)
    : PanelWindow(shape, parent)
    , m_services(services)
{
    create_controls();
    connect_controls();
}

void TempSelectWindow::create_controls()
{
    m_plenum_panel = new ui::ViewWindow({ QStringLiteral("PLENUM_SETPOINT_CHILD_WINDOW"),
                                          QStringLiteral(" Plenum Temperature Setpoint Adjustment (Range = 50 to 250 F -> 10 to 120 C)"),
                                          QRect(0, 0, 630, 240), true, gfx::colors::light_grey },
        client(), [this](gfx::Canvas& canvas) {
            link::StatusImage image = m_services.link_state.live_image();
            // Which buttons show follows the reported drying mode at every paint.
            show_buttons(plenum_button_visibility(image));
            paint_plenum_setpoint_panel(canvas, image);
        });
    m_grain_panel = new ui::ViewWindow({ QStringLiteral("GRAIN_TEMP_SETPOINT_CHILD_WINDOW"),
                                         QStringLiteral(" Grain Temperature Setpoint Adjustment (Range = 50 to 150 F -> 10 to 71 C)"),
                                         QRect(0, 240, 630, 150), true, gfx::colors::light_grey },
        client(), [this](gfx::Canvas& canvas) {
            link::StatusImage image = m_services.link_state.live_image();
            show_buttons(grain_button_visibility(image));
            paint_grain_setpoint_panel(canvas, image);
        });
    // Every button is created hidden; show_buttons decides which ones appear.
    for (const ButtonRow& row : kButtons) {
        ui::ViewWindow* panel = row.grain_panel ? m_grain_panel : m_plenum_panel;
        auto* button = new ui::BitmapButton(row.id, row.normal_bitmap, row.pressed_bitmap, panel->client());
        button->setText(QString::fromLatin1(row.label));
        button->setGeometry(row.geometry);
        button->hide();
    }
    auto* exit = new ui::BitmapButton(kExitId, 137, 136, client());
    exit->setText(QStringLiteral("Exit"));
    exit->setGeometry(240, 395, 159, 41);
}

void TempSelectWindow::connect_controls()
{
    // Buttons are found again by id from this window, so each id in kButtons must be distinct; the
    // captured id picks the setpoint on a click.
    for (const ButtonRow& row : kButtons)
        connect(static_cast<ui::BitmapButton*>(ui::find_control(this, row.id)), &QAbstractButton::clicked, this,
            [this, id = row.id] { open_editor(id); });
    // With no exit action set, Exit does nothing.
    connect(static_cast<ui::BitmapButton*>(ui::find_control(this, kExitId)), &QAbstractButton::clicked, this, [this] {
        if (m_exit)
            m_exit();
    });
}

void TempSelectWindow::showEvent(QShowEvent* event)
{
    // The buttons are right from the first frame, before the panels paint.
    link::StatusImage image = m_services.link_state.live_image();
    show_buttons(plenum_button_visibility(image));
    show_buttons(grain_button_visibility(image));
    PanelWindow::showEvent(event);
}

void TempSelectWindow::show_buttons(const std::vector<ButtonShown>& buttons)
{
    // isVisibleTo(parent) reads the widget's own shown flag, which isVisible would hide while the
    // window itself is still hidden. setVisible runs only on a change, so repeated paints cause no
    // extra show or hide. Ids that are not found are skipped.
    for (const ButtonShown& shown : buttons)
        if (QWidget* w = ui::find_control(this, shown.id); w && w->isVisibleTo(w->parentWidget()) != shown.shown)
            w->setVisible(shown.shown);
}

void TempSelectWindow::open_editor(int button_id)
{
    // A button with no setpoint in the current image opens nothing.
    std::optional<TempSetpoint> setpoint = setpoint_for_button(button_id, m_services.link_state.live_image());
    if (setpoint)
        edit_setpoint(*setpoint, setpoint_limits(*setpoint));
}

void TempSelectWindow::edit_setpoint(TempSetpoint setpoint, const TemperatureLimits& limits)
{
    // The editor's result is not used here.
    run_temperature_editor(m_services, setpoint_row(setpoint), limits, this);
}

void TempSelectWindow::repaint_panels(link::ViewSet views)
{
    // Each panel repaints only when its own view is in the set.
    if (views.contains(link::View::PlenumSetpointChild))
        m_plenum_panel->repaint_client();
    if (views.contains(link::View::GrainTempSetpointChild))
        m_grain_panel->repaint_client();
}

}
