/*
 * Fixed layout table of the panel's windows, one row per PanelWindowId. Each row gives the
 * window's name, caption and geometry, whether it has a caption bar, its background, whether it
 * starts shown and whether it stays on top. window_layout hands out the whole table and window_row
 * one row of it.
 */
#include "shell/window_layout.h"

#include <array>

namespace halcyr::shell {

namespace {

using gfx::colors::black;
using gfx::colors::light_grey;
using gfx::colors::white;

// Turns the Latin-1 literals into QStrings; topmost defaults to false, and only the four
// full-screen selection rows at 0,0, 640 by 475, pass true.
WindowLayoutRow row(PanelWindowId id, const char* name, const char* caption, QRect geometry, bool caption_bar, gfx::Color background,
    bool shown, bool topmost = false)
{
    return { id, ui::PanelWindowShape { QString::fromLatin1(name), QString::fromLatin1(caption), geometry, caption_bar, background }, shown,
        topmost };
}

const std::array<WindowLayoutRow, static_cast<std::size_t>(PanelWindowId::Count)>& table()
{
    using W = PanelWindowId;
    // Built once, on first use. Rows must stay in PanelWindowId order, because window_row indexes
    // the array by the id's number. Geometry is x, y, width, height: LineGraph at 0,40 is 240
    // wide, so AverageValues beside it starts at x 240.
    static const std::array<WindowLayoutRow, static_cast<std::size_t>(W::Count)> rows {
        row(W::ViewSelection, "VIEW_SELECTION_WINDOW", "  VIEW SELECTION WINDOW - 04", { 100, 50, 450, 275 }, true, black, false),
        row(W::Warning, "WARNING_WINDOW", " WARNING - DRYER SHUTTING DOWN! - 05", { 10, 20, 430, 325 }, true, white, false),
        row(W::LineGraph, "LINE_GRAPH_WINDOW", " GRAIN TEMPERATURE / MOISTURE", { 0, 40, 240, 205 }, true, black, false),
        row(W::AverageValues, "AVERAGE_VALUES_WINDOW", " DRYER STATUS CHART", { 240, 40, 400, 205 }, true, black, false),
        row(W::CustomView, "CUSTOM_VIEW_WINDOW", " PLENUM(S)", { 240, 245, 400, 175 }, true, black, false),
        row(W::RightStatusBar, "DRYER_RIGHT_STATUS_BAR_WINDOW", " DRYER BAR STATUS", { 240, 0, 400, 40 }, false, black, true),
        row(W::ButtonBar, "BUTTON_BAR_WINDOW", " DRYER BAR STATUS", { 0, 420, 640, 55 }, false, light_grey, true),
        row(W::TimerSelect, "TIMER_SELECT_WINDOW", " SELECT TIMER TO MODIFY - 01", { 0, 0, 640, 475 }, true, black, false, true),
        row(W::TempSelect, "TEMP_SELECT_WINDOW", " SELECT TEMPERATURE SETPOINT TO MODIFY - 02", { 0, 0, 640, 475 }, true, black, false, true),
        row(W::SetupSelection, "SETUP_SELECTION_WINDOW", " SELECT HARDWARE SETUP PARAMETER TO MODIFY - 03", { 0, 0, 640, 475 }, true, black,
            false, true),
        row(W::ExtendedSetupSelection, "EXTENDED_SETUP_SELECTION_WINDOW_NEW", " SELECT SETUP PARAMETER TO MODIFY - 06", { 0, 0, 640, 475 },
            true, black, false, true),
        row(W::Graph, "GRAPH_WINDOW", " GRAPH OF SELECTED DRYER VARIABLES", { 240, 40, 400, 380 }, false, light_grey, false),
        row(W::DryerPic, "DRYER_PIC_WINDOW", " SYSTEM STATUS", { 0, 0, 240, 420 }, false, light_grey, true),
        row(W::BatchDrying, "BATCH_DRYING_WINDOW", " BATCH DRYING TIMERS", { 240, 40, 400, 205 }, true, black, false),
    };
    return rows;
}

}

std::span<const WindowLayoutRow> window_layout() { return table(); }

// id must be below Count; the array holds exactly Count rows.
const WindowLayoutRow& window_row(PanelWindowId id) { return table()[static_cast<std::size_t>(id)]; }

}
