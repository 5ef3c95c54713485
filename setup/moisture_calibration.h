#pragma once

#include "link/link_state.h"
#include "platform/canvas.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/setup_edit.h"
#include "setup/stepper.h"

#include <array>

// " MOISTURE SENSOR CALIBRATION - 13": the offsets of the wet (incoming)
// and dry (discharge) moisture sensors, in tenths, beside the sensors'
// live readings.
namespace halcyr::setup {

class MoistureCalibration {
public:
    static constexpr int kDialogId = 223;
    static constexpr int kAcceptId = 1147;
    static constexpr int kHelpId = 1151;

    struct Offset {
        const char* label;
        std::size_t row;
        int box;
        int up_id;   // ">>>"
        int down_id; // "<<<"
    };
    static constexpr std::array<Offset, 4> kOffsets { {
        { "WET MOIST OFFSET", link::row::wet_moisture_offset, 1146, 1149, 1150 },
        { "DRY MOIST OFFSET", link::row::dry_moisture_offset, 1148, 1045, 1046 },
        { "WET TEMP OFFSET", link::row::wet_temp_offset, 1156, 1154, 1155 },
        { "DRY TEMP OFFSET", link::row::dry_temp_offset, 1153, 1047, 1048 },
    } };
    // Offsets are -10.0 to +10.0.
    static constexpr Stepper kStepper { -100, 100, StepEnd::Clamp };

    explicit MoistureCalibration(link::LinkState& link);

    // The button's step; false for an id that is none of the eight.
    bool step(int button_id);

    void refresh(ControlStates& states);
    // The live readings of both sensors, drawn on every paint.
    static void paint_readings(gfx::Canvas& canvas, const link::StatusImage& image);

    void accept();

    int offset(std::size_t index) const;
    static Question help();

private:
    SetupEdit m_edit;
};

}
