#pragma once

#include <cstdint>

namespace halcyr::shell {

// Which right-hand views the home screen shows, from the drying mode and
// the view selection bit (bit 6 of user_settings).
struct HomeLayout {
    bool status_chart = false; // AVERAGE_VALUES_WINDOW
    bool plenums_view = false; // CUSTOM_VIEW_WINDOW
    bool batch_timers = false; // BATCH_DRYING_WINDOW
    bool graph = false;        // GRAPH_WINDOW and its drawing window
    bool operator==(const HomeLayout&) const = default;
};

HomeLayout home_layout(std::uint8_t drying_mode, bool view_selection_bit);

}
