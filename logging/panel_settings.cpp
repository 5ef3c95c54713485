/*
 * Restores and saves the panel's own settings through a SettingsStore. A failed load keeps every
 * default and prints only a non-empty problem. Each key present is read on its own and forced into
 * its range. A failed save is only printed.
 */
#include "logging/panel_settings.h"

#include <cstdio>
#include <string>

namespace halcyr::logging {

std::uint8_t valid_sample_time(std::uint8_t minutes)
{
    switch (minutes) {
    case 1:
    case 5:
    case 10:
    case 15:
        return minutes;
    default:
        return 5;
    }
}

PanelSettings restore_panel_settings(platform::SettingsStore& store)
{
    PanelSettings s;
    std::string problem;
    if (!store.load(&problem)) {
        if (!problem.empty())
            std::fprintf(stderr, "panel settings: %s; using the defaults\n", problem.c_str());
        return s;
    }
    if (auto v = store.value(kGraphHorizontalScale))
        s.graph_horizontal_scale = *v < 4 ? *v : 0;
    // Only bits 0..5 are kept; e.g. 0xFF restores as 0x3F.
    if (auto v = store.value(kGraphTracesOnOff))
        s.graph_traces = *v & 0x3F;
    if (auto v = store.value(kTempDataLogSampleTime))
        s.sample_time_minutes = valid_sample_time(*v);
    if (auto v = store.value(kScreenViewSelection))
        s.graph_view = *v == 1;
    return s;
}

void save_panel_setting(platform::SettingsStore& store, const char* name, std::uint8_t value)
{
    if (!store.save(name, value))
        std::fprintf(stderr, "panel settings: cannot write %s\n", store.file().c_str());
}

}
