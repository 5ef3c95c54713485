#include "logging/panel_settings.h"

#include <cstdio>
#include <string>

namespace halcyr::logging {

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
    if (auto v = store.value(kGraphTracesOnOff))
        s.graph_traces = *v & 0x3F;
    if (auto v = store.value(kTempDataLogSampleTime))
        s.sample_time_minutes = *v <= 15 ? *v : 5;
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
