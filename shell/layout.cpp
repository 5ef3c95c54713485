#include "shell/layout.h"

namespace halcyr::shell {

HomeLayout home_layout(std::uint8_t drying_mode, bool view_selection_bit)
{
    HomeLayout l;
    // Mode 0 shows the graph alone or the chart with plenums; any other mode shows plenums with
    // batch timers.
    if (drying_mode == 0) {
        if (view_selection_bit)
            l.graph = true;
        else
            l.status_chart = l.plenums_view = true;
    } else {
        l.plenums_view = l.batch_timers = true;
    }
    return l;
}

}
