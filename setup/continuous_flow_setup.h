#pragma once

#include "link/link_state.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/setup_edit.h"
#include "setup/temperature_editor.h"

#include <cstdint>

// "CONTINUOUS FLOW SETUP - 08": the continuous-flow moisture control scheme
// (temperature 2 or 5 speed, moisture variable or 5 speed), auto centering,
// the upper moisture sensor and the maximum grain temperature limit.
namespace halcyr::setup {

class ContinuousFlowSetup {
public:
    static constexpr int kDialogId = 515;
    // Buttons.
    static constexpr int kTemperatureId = 1308;
    static constexpr int kMoistureId = 1309;
    static constexpr int kTwoSpeedId = 1312;
    static constexpr int kTempFiveSpeedId = 1313;
    static constexpr int kVariableId = 1314;
    static constexpr int kMoistureFiveSpeedId = 1315;
    static constexpr int kAutoCenteringId = 1316;
    static constexpr int kFiveSpeedSetupId = 1317;
    static constexpr int kSafetyId = 1326;
    static constexpr int kMaxGrainTempId = 1325;
    static constexpr int kUpperSensorId = 1333;
    static constexpr int kAcceptId = 1008;
    static constexpr int kHelpId = 1009;
    // Indicators, boxes and groups.
    static constexpr int kTemperatureIndicator = 1310;
    static constexpr int kMoistureIndicator = 1311;
    static constexpr int kTwoSpeedIndicator = 1046;
    static constexpr int kTempFiveSpeedIndicator = 1047;
    static constexpr int kVariableIndicator = 1048;
    static constexpr int kMoistureFiveSpeedIndicator = 1050;
    static constexpr int kAutoCenteringBox = 1051;
    static constexpr int kMaxGrainTempBox = 1330;
    static constexpr int kSensorEnabledIndicator = 1334;
    static constexpr int kSensorDisabledIndicator = 1049;
    static constexpr int kTemperatureGroup = 1320;
    static constexpr int kMoistureGroup = 1321;
    static constexpr int kFiveSpeedGroup = 1322;

    static constexpr TemperatureLimits kMaxGrainTempLimits { 100, 200, 150 };

    explicit ContinuousFlowSetup(link::LinkState& link);

    // The scheme buttons request their scheme at once.
    void choose_scheme(std::uint8_t scheme);
    void toggle_auto_centering();
    void toggle_upper_sensor();
    void toggle_safety();
    // After the temperature editor has requested max_grain_temp.
    void reload_max_grain_temp();

    // The refresh run. A scheme this screen does not offer marks no scheme
    // and is neither rewritten nor sent: until the operator chooses one,
    // both kinds of options are open and the screen claims none.
    void refresh(ControlStates& states);

    void accept();

    // What the screen shows for the scheme: 1, 3, 4 or 5, or 0 for a
    // scheme it does not offer.
    int shown_scheme() const;
    const SetupEdit& edit() const { return m_edit; }

    static Question help();

private:
    SetupEdit m_edit;
};

}
