/*
 * Requests the view bit in user_settings for the chosen view, then returns the batch-drying
 * refusal text, or null when the view may switch.
 */
#include "logging/view_selection.h"

namespace halcyr::logging {

const char* choose_main_view(link::LinkState& link_state, MainView view)
{
    const bool graph = view == MainView::Graph;
    link_state.request_reported_with_bit(link::row::user_settings, kViewSelectionBit, graph);
    if (link_state.live_image().drying_mode() != 0)
        return graph ? kGraphNotInBatchText : kChartNotInBatchText;
    return nullptr;
}

}
