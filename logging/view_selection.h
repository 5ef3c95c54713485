#pragma once

#include "link/link_state.h"

// The view selection window's choices without its widgets.
namespace halcyr::logging {

// What the right-hand side of the home screen shows in continuous flow.
enum class MainView {
    StatusChart, // the status chart over the plenums view
    Graph,
};

inline constexpr const char* kGraphNotInBatchText = "Graph is not available in Batch Drying.";
inline constexpr const char* kChartNotInBatchText = "Status Chart is not available in Batch Drying.";
inline constexpr const char* kNotPermittedCaption = " REQUESTED FUNCTION NOT PERMITTED";

inline constexpr const char* kManualsPanelPath = "\\hard disk\\manuals";
inline constexpr const char* kManualsFailedText = " Trying to Open Manuals";
inline constexpr const char* kManualsFailedCaption = " Could not execute Explorer Program!";

// The view bit of user_settings (bit 6) as the choice of the home screen.
constexpr int kViewSelectionBit = 6;

// A view button: the board is asked for the view bit from the reported
// user_settings byte, whatever the drying mode. Returns the refusal to
// show in batch drying, where the layout stays; null when the view may
// switch.
const char* choose_main_view(link::LinkState& link_state, MainView view);

}
