/*
 * Builds the moisture sensor calibration screen: for each entry of M::kOffsets, a row of label,
 * down arrow, value box and up arrow, then ACCEPT and HELP. Each arrow passes its own id to
 * m_model.step, so the model decides which offset moves and which way. ACCEPT commits through the
 * model before closing. Each paint draws the readings from the live status image.
 */
#include "setup/qt/moisture_calibration_dialog.h"

namespace halcyr::setup {

namespace {
using M = MoistureCalibration;
constexpr int kRowTop = 8;
constexpr int kRowStep = 70;
}

MoistureCalibrationDialog::MoistureCalibrationDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("MOISTURE_CALIBRATION_DIALOG"), M::kDialogId, QStringLiteral(" MOISTURE SENSOR CALIBRATION - 13"),
                        kSize, kSetupDialogPlacement },
                      link::View::MoistureCalibration, RepeatWindow::MoistureCalibration },
          services, owner)
    , m_model(services.link_state)
{
    for (std::size_t i = 0; i < M::kOffsets.size(); ++i) {
        const M::Offset& o = M::kOffsets[i];
        // Rows start at 8 and are 70 pixels apart: the third offset (i = 2) starts at 148.
        const int top = kRowTop + static_cast<int>(i) * kRowStep;
        add_label(QString::fromLatin1(o.label), { 255, top, 290, 18 }, 13, Qt::AlignCenter);
        add_button(o.down_id, QStringLiteral("<<<"), { 255, top + 20, 85, 40 }, [this, id = o.down_id] { m_model.step(id); }, 16);
        add_box(o.box, { 350, top + 25, 100, 30 }, 18);
        add_button(o.up_id, QStringLiteral(">>>"), { 460, top + 20, 85, 40 }, [this, id = o.up_id] { m_model.step(id); }, 16);
    }
    add_button(M::kAcceptId, QStringLiteral("ACCEPT"), { 8, 232, 110, 44 }, [this] {
        m_model.accept();
        done(Accepted);
    });
    add_button(M::kHelpId, QStringLiteral("HELP"), { 126, 232, 110, 44 }, [this] { ask(MoistureCalibration::help()); });
}

void MoistureCalibrationDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    MoistureCalibration::paint_readings(canvas, services().link_state.live_image());
}

}
