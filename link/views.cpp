/*
 * Gives each panel view a printable name by switching over the View enumeration.
 */
#include "link/views.h"

namespace halcyr::link {

// Returns a pointer to a string literal, so it stays valid for the whole program and the caller
// must not free or modify it.
const char* view_name(View v)
{
    switch (v) {
    case View::CustomView: return "CUSTOM_VIEW_WINDOW";
    case View::BatchDrying: return "BATCH_DRYING_WINDOW";
    case View::SetupSelection: return "SETUP_SELECTION_WINDOW";
    case View::RightStatusBar: return "DRYER_RIGHT_STATUS_BAR_WINDOW";
    case View::AverageValues: return "AVERAGE_VALUES_WINDOW";
    case View::OutOfGrainChild: return "OUT_OF_GRAIN_CHILD_WINDOW";
    case View::LoadDelayChild: return "LOAD_DELAY_CHILD_WINDOW";
    case View::UnloadDelayChild: return "UNLOAD_DELAY_CHILD_WINDOW";
    case View::FanDelayChild: return "FAN_DELAY_CHILD_WINDOW";
    case View::DryerPic: return "DRYER_PIC_WINDOW";
    case View::PlenumSetpointChild: return "PLENUM_SETPOINT_CHILD_WINDOW";
    case View::GrainTempSetpointChild: return "GRAIN_TEMP_SETPOINT_CHILD_WINDOW";
    case View::MeteringRollSpeed: return "metering roll speed";
    case View::Diagnostics: return "diagnostics";
    case View::MoistureSetpoint: return "moisture setpoint";
    case View::UnloadBushelsSetup: return "unload bushels setup";
    case View::SwitchTest: return "switch test";
    case View::MiscButton: return "MISC button";
    case View::MoistureCalibration: return "moisture sensor calibration";
    case View::BracketedSetup: return "bracketed 5-speed setup";
    case View::LampOutputs: return "lamp outputs";
    case View::ContinuousFlowSetup: return "continuous flow setup";
    case View::StagedBatchSetup: return "staged batch setup";
    // Count only marks how many views there are and is not a view itself, so it breaks out to the
    // fallback below; naming it keeps every enumerator listed in the switch.
    case View::Count: break;
    }
    // Reached for Count and for any integer cast to View that matches none of the cases above.
    return "?";
}

}
