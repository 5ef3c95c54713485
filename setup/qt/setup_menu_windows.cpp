/*
 * Builds the two setup menus and the user settings dialog. Each menu creates bitmap buttons from a
 * constant table. It then wires their clicks by control id, either to open the matching setup
 * dialog as an owned child or to call a link request. Extended Setup and Exit go to the m_extended
 * and m_exit callbacks. Button visibility is not fixed: update_buttons applies the visibility
 * rules for a status image, and the extended menu also reapplies its paint-time rules from the
 * live image at every paint.
 */
#include "setup/qt/setup_menu_windows.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"
#include "setup/qt/burner_mode_dialog.h"
#include "setup/qt/diagnostics_dialog.h"
#include "setup/qt/drying_mode_select_dialog.h"
#include "setup/qt/hardware_setup_dialog.h"
#include "setup/qt/moisture_calibration_dialog.h"
#include "setup/qt/plenum_temp_manager_dialog.h"
#include "setup/qt/sampler_setup_dialog.h"
#include "setup/qt/unload_dialogs.h"

#include <QPainter>

namespace halcyr::setup {

namespace {

// One menu button: its control id, its caption, the bitmaps for its normal and pressed looks, and
// its top-left corner. Every button has the size kButtonSize.
struct MenuButton {
    int id;
    const char* label;
    int normal_bitmap;
    int pressed_bitmap;
    QPoint at;
};

constexpr QSize kButtonSize { 175, 50 };
constexpr QRect kExitPlace { 230, 395, 159, 41 };
constexpr int kExitNormal = 137;
constexpr int kExitPressed = 136;
constexpr int kBurnerModeKvBitmap = 529;

namespace sb = setup_button;

// Both tables use three columns at x = 10, 222 and 440, with rows 70 pixels apart from y = 20. The
// order of the entries is only the order in which the buttons are created.
constexpr MenuButton kSetupButtons[] = {
    { sb::drying_mode, "Drying Mode", 153, 152, { 10, 20 } },
    { sb::mc_setup, "M/C Setup", 227, 228, { 10, 90 } },
    { sb::burner_mode, "Burner Mode", 147, 146, { 222, 160 } },
    { sb::unload_parameters, "Unload Parameters", 511, 510, { 222, 20 } },
    { sb::plenum_temp_manager, "Plenum Temp Manager", 505, 504, { 222, 90 } },
    { sb::calibrate_moisture, "Calibrate Moisture Sensor", 501, 500, { 440, 20 } },
    { sb::extended_setup, "Extended Setup", 503, 502, { 440, 90 } },
};

constexpr MenuButton kExtendedButtons[] = {
    { sb::diagnostics, "Diagnostics", 149, 148, { 10, 20 } },
    { sb::differential, "Differential", 145, 144, { 10, 90 } },
    { sb::printer_setup, "Printer Setup", 507, 506, { 10, 160 } },
    { sb::meter_roll_reverse, "Meter Roll Reverse", 155, 154, { 10, 230 } },
    { sb::sampler_cycle_rate, "Sampler Cycle Rate", 560, 561, { 10, 300 } },
    { sb::bph_calibration, "BPH Calibration", 403, 402, { 222, 20 } },
    { sb::set_time_date, "Set Time/Date", 157, 156, { 222, 90 } },
    { sb::temp_scale, "Temp Scale", 159, 158, { 222, 160 } },
    { sb::dryer_model, "Dryer Model", 151, 150, { 222, 230 } },
    { sb::data_logger_setup, "Data Logger Setup", 257, 256, { 440, 20 } },
    { sb::user_saved_defaults, "USER SAVED DEFAULTS", 481, 480, { 440, 90 } },
    { sb::batches, "Batches", 458, 457, { 440, 160 } },
};

ui::BitmapButton* add_menu_button(QWidget* parent, const MenuButton& b)
{
    auto* button = new ui::BitmapButton(b.id, b.normal_bitmap, b.pressed_bitmap, parent);
    button->setText(QString::fromLatin1(b.label));
    button->setGeometry(QRect(b.at, kButtonSize));
    return button;
}

ui::BitmapButton* add_exit_button(QWidget* parent, int id)
{
    auto* exit = new ui::BitmapButton(id, kExitNormal, kExitPressed, parent);
    exit->setText(QStringLiteral("Exit"));
    exit->setGeometry(kExitPlace);
    return exit;
}

// Connects only when a button with that id exists under root. With `context` as receiver, the
// connection ends when the context is destroyed.
void on_click(QWidget* root, int id, QObject* context, std::function<void()> action)
{
    if (auto* button = qobject_cast<QAbstractButton*>(ui::find_control(root, id)))
        QObject::connect(button, &QAbstractButton::clicked, context, std::move(action));
}

// Shows and hides the listed buttons found under `root`.
void show_buttons(QWidget* root, const std::vector<ButtonShown>& buttons)
{
    // setVisible is called only where the wanted state differs from the current visibility
    // relative to root, so buttons already in the right state are left alone.
    for (const ButtonShown& b : buttons)
        if (QWidget* w = ui::find_control(root, b.id); w && w->isVisibleTo(root) != b.shown)
            w->setVisible(b.shown);
}

}

// The controls are created in the constructor, so on_click can find them by id straight away.
SetupSelectionWindow::SetupSelectionWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent)
    : PanelWindow(shape, parent)
    , m_services(services)
{
    create_controls();
}

void SetupSelectionWindow::create_controls()
{
    for (const MenuButton& b : kSetupButtons)
        add_menu_button(client(), b);
    // The Exit button has its own bitmaps and a fixed place, and both menus use it.
    add_exit_button(client(), sb::exit);

    on_click(this, sb::burner_mode, this, [this] {
        // A KV series dryer sets no burner modes; the button is hidden there too.
        if (!m_services.link_state.live_image().kv_series())
            ui::exec_owned(new BurnerModeDialog(m_services, this));
    });
    on_click(this, sb::unload_parameters, this, [this] { ui::exec_owned(new UnloadRateDialog(m_services, this)); });
    on_click(this, sb::drying_mode, this, [this] { ui::exec_owned(new DryingModeSelectDialog(m_services, this)); });
    // The M/C setup dialog to run is chosen from the live status image at the moment of the click,
    // not when the menu is built.
    on_click(this, sb::mc_setup, this,
        [this] { run_mc_setup(mc_setup_dialog(m_services.link_state.live_image()), m_services, this); });
    on_click(this, sb::plenum_temp_manager, this, [this] { ui::exec_owned(new PlenumTempManagerDialog(m_services, this)); });
    on_click(this, sb::calibrate_moisture, this, [this] { ui::exec_owned(new MoistureCalibrationDialog(m_services, this)); });
    on_click(this, sb::extended_setup, this, [this] {
        if (m_extended)
            m_extended();
    });
    on_click(this, sb::exit, this, [this] {
        // Any pending M/C options request is discarded before the exit callback runs.
        discard_mc_options_request(m_services.link_state);
        if (m_exit)
            m_exit();
    });
}

void SetupSelectionWindow::update_buttons(const link::StatusImage& image)
{
    show_buttons(this, setup_menu_visibility(image));
    // On each update the burner button's normal bitmap follows the dryer series; its pressed
    // bitmap stays the same.
    if (auto* burner = static_cast<ui::BitmapButton*>(ui::find_control(this, sb::burner_mode)))
        burner->set_bitmaps(image.kv_series() ? kBurnerModeKvBitmap : 147, 146);
}

ExtendedSetupSelectionWindow::ExtendedSetupSelectionWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent)
    : PanelWindow(shape, parent)
    , m_services(services)
{
    create_controls();
}

void ExtendedSetupSelectionWindow::create_controls()
{
    for (const MenuButton& b : kExtendedButtons)
        add_menu_button(client(), b);
    add_exit_button(client(), sb::extended_exit);
    // Sampler Cycle Rate starts hidden and stays hidden until a visibility rule lists it as shown.
    ui::find_control(this, sb::sampler_cycle_rate)->hide();

    // Printer Setup, Data Logger Setup and Set Time/Date do what the main
    // window sets.
    on_click(this, sb::differential, this, [this] { ui::exec_owned(new BurnerDifferentialDialog(m_services, this)); });
    on_click(this, sb::bph_calibration, this, [this] { ui::exec_owned(new UnloadBushelsDialog(m_services, this)); });
    on_click(this, sb::dryer_model, this, [this] { ui::exec_owned(new HardwareSetupDialog(m_services, this)); });
    on_click(this, sb::diagnostics, this, [this] { ui::exec_owned(new DiagnosticsDialog(m_services, this)); });
    on_click(this, sb::sampler_cycle_rate, this, [this] { ui::exec_owned(new SamplerSetupDialog(m_services, this)); });
    // These three buttons call link requests directly, with the prompts service; they open no
    // dialog here.
    on_click(this, sb::meter_roll_reverse, this, [this] { switch_metering_roll_reverse(m_services.link_state, m_services.prompts); });
    on_click(this, sb::temp_scale, this, [this] { switch_units(m_services.link_state, m_services.prompts); });
    on_click(this, sb::batches, this, [this] { reset_batch_counter(m_services.link_state, m_services.prompts); });
    on_click(this, sb::user_saved_defaults, this, [this] { ui::exec_owned(new UserSettingsDialog(m_services, this)); });
    on_click(this, sb::extended_exit, this, [this] {
        if (m_exit)
            m_exit();
    });
}

// Adds a click handler to a button of this menu, by id. Qt runs it after any handler connected
// earlier, and an unknown id is ignored.
void ExtendedSetupSelectionWindow::set_button_action(int id, std::function<void()> action)
{
    on_click(this, id, this, std::move(action));
}

void ExtendedSetupSelectionWindow::update_buttons(const link::StatusImage& image) { show_buttons(this, setup_menu_visibility(image)); }

// Painting reapplies visibility from the live image, not from the image last passed to
// update_buttons.
void ExtendedSetupSelectionWindow::paint_client(gfx::Canvas&)
{
    show_buttons(this, extended_menu_paint_visibility(m_services.link_state.live_image()));
}

UserSettingsDialog::UserSettingsDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("USER_SETTINGS_DIALOG"), kDialogId, QStringLiteral("USER SETTINGS - 20"), kSize, kSetupDialogPlacement } },
          services, owner)
{
    // Makes the SAVE or RESTORE action: it sends the request through the link state, then calls
    // accept(), which goes through SetupDialog::done like any other way out.
    const auto command = [this](UserSettingsCommand c) {
        return [this, c] {
            request_user_settings_command(this->services().link_state, c);
            accept();
        };
    };
    add_button(kSaveId, QStringLiteral("SAVE SETTINGS"), { 20, 150, 190, 56 }, command(UserSettingsCommand::Save), 18);
    add_button(kRestoreId, QStringLiteral("RESTORE SETTINGS"), { 230, 150, 190, 56 }, command(UserSettingsCommand::Restore), 18);
    // CANCEL closes the dialog and sends no request.
    add_button(kCancelId, QStringLiteral("CANCEL"), { 150, 90, 140, 44 }, [this] { reject(); }, 18);
}

void UserSettingsDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    const gfx::TextStyle note { { 16, 400 }, gfx::colors::black, gfx::HAlign::Left, gfx::VAlign::Top, true };
    // The two notes are drawn in fixed rectangles above the buttons, which start at y = 90.
    canvas.draw_text({ 20, 15, 420, 50 }, kUserSettingsSaveNote, note);
    canvas.draw_text({ 20, 55, 420, 85 }, kUserSettingsRestoreNote, note);
}

}
