/*
 * Maps a control-network node number to its kind, its fan/heater unit number and its display name;
 * the unit number is worked out from the kind.
 */
#include "common/nodes.h"

#include <array>

namespace halcyr {

NodeKind node_kind(unsigned node_id)
{
    if (node_id == node::kNone)
        return NodeKind::None;
    if (node_id == node::kDisplayIo)
        return NodeKind::DisplayIo;
    // Numbers 0 and 1 are already handled above, so this test catches 2 to 7 and the next one
    // catches 8 to 13.
    if (node_id <= node::kLastFanHeater)
        return NodeKind::FanHeater;
    if (node_id <= node::kLastFanHeaterInterface)
        return NodeKind::FanHeaterInterface;
    if (node_id == node::kMainIo)
        return NodeKind::MainIo;
    if (node_id == node::kMoistureControl)
        return NodeKind::MoistureControl;
    return NodeKind::Unknown;
}

int node_unit_number(unsigned node_id)
{
    switch (node_kind(node_id)) {
    case NodeKind::FanHeater:
        // Node 4 gives 4 - 2 + 1 = 3, and interface node 10 gives 10 - 8 + 1 = 3.
        return static_cast<int>(node_id) - node::kFirstFanHeater + 1;
    case NodeKind::FanHeaterInterface:
        return static_cast<int>(node_id) - node::kFirstFanHeaterInterface + 1;
    default:
        return 0;
    }
}

std::string_view node_name(unsigned node_id)
{
    static constexpr std::array<std::string_view, node::kHighest + 1> kNames {
        "",
        "DISPLAY I/O",
        "FAN/HEATER #1",
        "FAN/HEATER #2",
        "FAN/HEATER #3",
        "FAN/HEATER #4",
        "FAN/HEATER #5",
        "FAN/HEATER #6",
        "FAN/HEATER INT #1",
        "FAN/HEATER INT #2",
        "FAN/HEATER INT #3",
        "FAN/HEATER INT #4",
        "FAN/HEATER INT #5",
        "FAN/HEATER INT #6",
        "MAIN I/O",
        "MOISTURE CONT",
    };
    // The table has 16 entries, so ids 16 and up get an empty view instead of a read past its end.
    if (node_id >= kNames.size())
        return {};
    return kNames[node_id];
}

}
