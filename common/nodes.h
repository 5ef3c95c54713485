#pragma once

#include <cstdint>
#include <string_view>

namespace halcyr {

// Numbers of the nodes of the dryer's control network, as the warnings and
// the node programming protocol name them.
namespace node {
constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kDisplayIo = 1;
constexpr std::uint8_t kFirstFanHeater = 2;          // Fan/Heater #1; #n is n + 1
constexpr std::uint8_t kLastFanHeater = 7;           // Fan/Heater #6
constexpr std::uint8_t kFirstFanHeaterInterface = 8; // Fan/Heater Interface #1; #n is n + 7
constexpr std::uint8_t kLastFanHeaterInterface = 13;
constexpr std::uint8_t kMainIo = 14;
constexpr std::uint8_t kMoistureControl = 15;
constexpr std::uint8_t kHighest = 15;
constexpr int kFanHeaterCount = 6;
}

enum class NodeKind : std::uint8_t {
    None,
    DisplayIo,
    FanHeater,
    FanHeaterInterface,
    MainIo,
    MoistureControl,
    Unknown, // above 15: the board is not expected to send these
};

NodeKind node_kind(unsigned node_id);

// The fan/heater number 1..6 of a Fan/Heater or Fan/Heater Interface node, 0 otherwise.
int node_unit_number(unsigned node_id);

// The node's name as the shutdown history shows it ("FAN/HEATER #3");
// empty for 0 and for ids above 15.
std::string_view node_name(unsigned node_id);

}
