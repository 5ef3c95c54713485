#include "setup/qt/diagnostics_dialog.h"

#include "platform/qt/asking.h"
#include "platform/qt/controls.h"
#include "service/qt/meter_roll_output_dialog.h"
#include "setup/qt/lamp_outputs_dialog.h"
#include "setup/qt/switch_test_dialog.h"

#include <cstdio>

namespace halcyr::setup {

namespace {

namespace id = diagnostics_control;

constexpr int kLeft = 15;
constexpr int kRight = 290;
constexpr int kWidth = 255;
constexpr int kHeight = 52;
constexpr int kPitch = 64;

QRect cell(int column_left, int row) { return { column_left, 12 + row * kPitch, kWidth, kHeight }; }

}

DiagnosticsDialog::DiagnosticsDialog(SetupContext services, QWidget* owner)
    : PanelDialog({ QStringLiteral("DIAGNOSTICS_DIALOG"), kDialogId, QStringLiteral("System Diagnostics - 14"), kSize }, owner)
    , m_services(services)
    , m_edit(services.link_state)
{
    create_controls();
    refresh();
}

void DiagnosticsDialog::create_controls()
{
    auto button = [this](int control, const QString& text, const QRect& at, auto action) {
        QPushButton* b = add_dialog_button(client(), control, text, at, 16);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    button(id::light_outputs, QStringLiteral("Check Light Outputs"), cell(kLeft, 0),
        [this] { run_owned(new LampOutputsDialog(m_services.link_state, m_services.prompts, this), &m_lamp_outputs); });
    button(id::switch_wiring, QStringLiteral("Check Switch Wiring"), cell(kLeft, 1),
        [this] { run_owned(new SwitchTestDialog(m_services.link_state, this), &m_switch_test); });
    button(id::meter_rolls, QStringLiteral("Setup Metering Rolls"), cell(kLeft, 2),
        [this] { run_owned(new service::MeterRollOutputDialog(m_services.link_state, this)); });
    button(id::calibrate_moisture, QStringLiteral("Calibrate Moisture Sensors"), cell(kLeft, 3), [this] {
        if (m_calibrate)
            m_calibrate(this);
        else
            // FIXME: the moisture sensor calibration screen comes with the
            // moisture control setup; until then this button opens nothing.
            std::fprintf(stderr, "diagnostics: moisture sensor calibration not available yet\n");
    });

    m_air_switch = button(id::air_switch, QStringLiteral("DISABLE Testing"), cell(kRight, 0), [this] {
        press_air_switch_testing(m_edit, m_services.prompts);
        refresh();
    });
    m_air_switch_disabled = new ui::Indicator(id::air_switch_disabled, ui::Indicator::Shape::Check,
        QStringLiteral("Air Switch Testing Disabled"), client(), 14);
    m_air_switch_disabled->setGeometry(kRight + 4, 12 + kHeight + 2, kWidth, 20);
    const QRect below_indicator = cell(kRight, 1).translated(0, 14);
    button(id::speed_by_screen, QStringLiteral("Set MR Speed Via Screen"), below_indicator, [this] {
        press_speed_by_touch_screen(m_services.link_state, m_services.prompts);
        refresh();
    });
    button(id::metering_sensor, QStringLiteral("Disable metering rolls sensor\nfailure shutdown"), below_indicator.translated(0, kPitch),
        [this] {
            press_metering_sensor(m_edit, m_services.prompts);
            refresh();
        });
    button(id::help, QStringLiteral("Help"), { kRight, 12 + 4 * kPitch + 2, 120, kHeight }, [this] { show_diagnostics_help(m_services.prompts); });
    button(id::exit, QStringLiteral("Exit"), { kRight + kWidth - 120, 12 + 4 * kPitch + 2, 120, kHeight }, [this] { accept(); });
}

void DiagnosticsDialog::refresh()
{
    const DiagnosticsEdit::AirSwitchShown shown = m_edit.refresh();
    m_air_switch->setText(QString::fromLatin1(shown.button_text.data(), static_cast<qsizetype>(shown.button_text.size())));
    m_air_switch_disabled->set_marked(shown.indicator);
}

void DiagnosticsDialog::follow_status(link::ViewSet views)
{
    if (views.contains(link::View::Diagnostics))
        refresh();
    if (m_lamp_outputs && views.contains(link::View::LampOutputs))
        m_lamp_outputs->follow_status();
    if (m_switch_test && views.contains(link::View::SwitchTest))
        m_switch_test->follow_status();
}

template <typename Dialog>
void DiagnosticsDialog::run_owned(Dialog* dialog, QPointer<Dialog>* open)
{
    if (open)
        *open = dialog;
    // Nothing comes back when this screen went away meanwhile: touch nothing.
    if (!ui::exec_owned(dialog))
        return;
    // The screens it opens may have sent changes this one shows.
    refresh();
}

}
