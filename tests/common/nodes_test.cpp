/*
 * Tests the node-id lookup tables, where each id gives a display name, a kind and a unit number.
 * Ids 2 to 7 are fan/heaters and ids 8 to 13 are their interfaces, both numbered as units 1 to 6.
 * Id 0 is None and ids from 16 are Unknown, both with an empty name and unit 0.
 */
#include "common/nodes.h"

#include <gtest/gtest.h>

namespace halcyr {
namespace {

TEST(Nodes, NamesKindsAndNumbers)
{
    struct Case {
        unsigned id;
        std::string_view name;
        NodeKind kind;
        int unit;
    };
    const Case cases[] = {
        { 0, "", NodeKind::None, 0 },
        { 1, "DISPLAY I/O", NodeKind::DisplayIo, 0 },
        { 2, "FAN/HEATER #1", NodeKind::FanHeater, 1 },
        { 7, "FAN/HEATER #6", NodeKind::FanHeater, 6 },
        { 8, "FAN/HEATER INT #1", NodeKind::FanHeaterInterface, 1 },
        { 13, "FAN/HEATER INT #6", NodeKind::FanHeaterInterface, 6 },
        { 14, "MAIN I/O", NodeKind::MainIo, 0 },
        { 15, "MOISTURE CONT", NodeKind::MoistureControl, 0 },
        { 16, "", NodeKind::Unknown, 0 },
        { 255, "", NodeKind::Unknown, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node_name(c.id), c.name) << c.id;
        EXPECT_EQ(node_kind(c.id), c.kind) << c.id;
        EXPECT_EQ(node_unit_number(c.id), c.unit) << c.id;
    }
}

}
}
