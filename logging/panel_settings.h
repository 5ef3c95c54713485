#pragma once

#include "platform/settings_store.h"

#include <cstdint>

namespace halcyr::logging {

// The few choices that belong to the panel itself and survive a restart.
struct PanelSettings {
    std::uint8_t graph_horizontal_scale = 0; // 0 = 1 h, 1 = 2 h, 2 = 4 h, 3 = 8 h
    std::uint8_t graph_traces = 0;           // bits 0..5: visible curves
    std::uint8_t sample_time_minutes = 10;   // short-term data log
    bool graph_view = false;                 // main screen shows the graph, not the status chart
};

inline constexpr const char* kGraphHorizontalScale = "GRAPH_HORIZONTAL_SCALE";
inline constexpr const char* kGraphTracesOnOff = "GRAPH_TRACES_ON_OFF";
inline constexpr const char* kTempDataLogSampleTime = "TEMP_DATA_LOG_SAMPLE_TIME";
inline constexpr const char* kScreenViewSelection = "SCREEN_VIEW_SELECTION";

// The short-term log's sample time: 1, 5, 10 or 15 minutes; anything else
// (0 included) means 5.
std::uint8_t valid_sample_time(std::uint8_t minutes);

// Reads the stored values, keeping the default of each one that is missing
// or out of range. A file that is there but cannot be used is logged.
PanelSettings restore_panel_settings(platform::SettingsStore& store);

// Stores one value; the change holds for this run even when it cannot be written.
void save_panel_setting(platform::SettingsStore& store, const char* name, std::uint8_t value);

}
