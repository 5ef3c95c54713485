#pragma once

#include "link/link_state.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/setup_edit.h"
#include "setup/temperature_editor.h"
#include "setup/timer_editor.h"

#include <optional>

// "STAGED BATCH SETUP - 09": the criteria a batch must meet before drying
// is complete (TIME and/or TEMPERATURE, or MOISTURE), single or dual
// plenum, the heat split, and the safety limits MAX TIME and MAX GRAIN TEMP.
namespace halcyr::setup {

class StagedBatchSetup {
public:
    static constexpr int kDialogId = 516;
    // Buttons.
    static constexpr int kTimeId = 1311;
    static constexpr int kTemperatureId = 1312;
    static constexpr int kMoistureId = 1045;
    static constexpr int kSingleId = 1313;
    static constexpr int kDualId = 1314;
    static constexpr int kFullHeatId = 1315;
    static constexpr int kTwoThirdsHeatId = 1316;
    static constexpr int kHalfHeatId = 1317;
    static constexpr int kMaxTimeId = 1319;
    static constexpr int kMaxGrainTempId = 1320;
    static constexpr int kSafetyId = 1321;
    static constexpr int kAcceptId = 1008;
    static constexpr int kHelpId = 1009;
    // Indicators, boxes and groups.
    static constexpr int kTimeIndicator = 1046;
    static constexpr int kTemperatureIndicator = 1047;
    static constexpr int kMoistureIndicator = 1048;
    static constexpr int kSingleIndicator = 1049;
    static constexpr int kDualIndicator = 1050;
    static constexpr int kFullHeatIndicator = 1051;
    static constexpr int kTwoThirdsHeatIndicator = 1052;
    static constexpr int kHalfHeatIndicator = 1053;
    static constexpr int kMaxTimeBox = 1146;
    static constexpr int kMaxGrainTempBox = 1147;
    static constexpr int kDescriptionBox = 1148;
    static constexpr int kTemperatureGroup = 1323;
    static constexpr int kMoistureGroup = 1324;

    static constexpr TimerLimits kMaxTimeLimits { { 0, 0 }, { 255, 0 }, { 255, 0 } };
    static constexpr TemperatureLimits kMaxGrainTempLimits { 100, 200, 150 };

    enum class Heat { Full, TwoThirds, Half };

    explicit StagedBatchSetup(link::LinkState& link);

    // The criteria buttons; each requests the scheme at once.
    void time();
    void temperature();
    void moisture();
    void toggle_safety();

    void single_plenum();
    // Refused on a dryer with more than one fan/heater: the message to show.
    std::optional<Question> dual_plenum();
    // The heat split travels at once.
    void heat(Heat heat);

    // After the editors have requested their value.
    void reload_max_drying_time();
    void reload_max_grain_temp();

    // The refresh run: the plenum choice follows the fan/heater count and
    // the drying mode; every control follows the requests.
    void refresh(ControlStates& states);

    // ACCEPT: without a criterion the message to show, and the screen
    // stays; otherwise what differs is requested and the screen may close.
    std::optional<Question> accept();

    const SetupEdit& edit() const { return m_edit; }
    static std::string description(std::uint8_t option_flags);

    static Question help();

private:
    bool time_selected() const;
    bool temperature_selected() const;
    bool moisture_selected() const;
    // The fan/heater index by the load rule: the count being requested
    // while that change is on its way, else the reported one.
    std::uint8_t fan_heater_index() const;
    void request_scheme(std::uint8_t set_bits, std::uint8_t keep_mask);

    SetupEdit m_edit;
};

}
