#pragma once

#include "setup/moisture_calibration.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 223, " MOISTURE SENSOR CALIBRATION - 13". Held arrows repeat
// (the 100 ms timer); the decoder repaints it as the readings change.
class MoistureCalibrationDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 600, 300 };

    MoistureCalibrationDialog(SetupContext services, QWidget* owner);

    const MoistureCalibration& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    MoistureCalibration m_model;
};

}
