#pragma once

#include <cstdint>
#include <initializer_list>

namespace halcyr::link {

// The windows and screens that the decoder asks to repaint. The names are
// the window class names where the view has one.
enum class View : std::uint8_t {
    CustomView,           // CUSTOM_VIEW_WINDOW: the plenums view
    BatchDrying,          // BATCH_DRYING_WINDOW
    SetupSelection,       // SETUP_SELECTION_WINDOW
    RightStatusBar,       // DRYER_RIGHT_STATUS_BAR_WINDOW
    AverageValues,        // AVERAGE_VALUES_WINDOW: the status chart
    OutOfGrainChild,      // OUT_OF_GRAIN_CHILD_WINDOW
    LoadDelayChild,       // LOAD_DELAY_CHILD_WINDOW
    UnloadDelayChild,     // UNLOAD_DELAY_CHILD_WINDOW
    FanDelayChild,        // FAN_DELAY_CHILD_WINDOW
    DryerPic,             // DRYER_PIC_WINDOW
    PlenumSetpointChild,  // PLENUM_SETPOINT_CHILD_WINDOW
    GrainTempSetpointChild, // GRAIN_TEMP_SETPOINT_CHILD_WINDOW
    MeteringRollSpeed,    // the metering roll speed screen
    Diagnostics,          // the diagnostics screen
    MoistureSetpoint,     // the moisture setpoint screen
    UnloadBushelsSetup,   // the unload bushels setup screen
    SwitchTest,           // the switch test screen
    MiscButton,           // the MISC button of the main window
    MoistureCalibration,  // the moisture sensor calibration screen
    BracketedSetup,       // the bracketed 5-speed setup screen
    LampOutputs,          // the lamp outputs screen
    ContinuousFlowSetup,  // the continuous flow setup screen
    StagedBatchSetup,     // the staged batch setup screen
    Count,
};

// A small set of views; no allocation.
class ViewSet {
public:
    constexpr ViewSet() = default;
    static constexpr ViewSet from_bits(std::uint32_t bits)
    {
        ViewSet s;
        s.m_bits = bits;
        return s;
    }
    constexpr ViewSet(std::initializer_list<View> views)
    {
        for (View v : views)
            add(v);
    }
    constexpr void add(View v) { m_bits |= bit(v); }
    constexpr void add(ViewSet other) { m_bits |= other.m_bits; }
    constexpr bool contains(View v) const { return m_bits & bit(v); }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr std::uint32_t bits() const { return m_bits; }
    constexpr bool operator==(const ViewSet&) const = default;

private:
    static constexpr std::uint32_t bit(View v) { return 1u << static_cast<unsigned>(v); }
    std::uint32_t m_bits = 0;
};

static_assert(static_cast<unsigned>(View::Count) <= 32);

const char* view_name(View v);

}
