#pragma once

#include "platform/qt/panel_window.h"

#include <span>

namespace halcyr::shell {

// The windows of the panel's layout, in the order they are created.
enum class PanelWindowId {
    ViewSelection,
    Warning,
    LineGraph,
    AverageValues,
    CustomView,
    RightStatusBar,
    ButtonBar,
    TimerSelect,
    TempSelect,
    SetupSelection,
    ExtendedSetupSelection,
    Graph,
    DryerPic,
    BatchDrying,
    Count,
};

struct WindowLayoutRow {
    PanelWindowId id;
    ui::PanelWindowShape shape;
    bool initially_shown;
    bool topmost; // the full-screen selection windows stay above the home screen
};

std::span<const WindowLayoutRow> window_layout();
const WindowLayoutRow& window_row(PanelWindowId id);

}
