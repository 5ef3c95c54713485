/*
 * Checks the warning table's two lookups: warning_code writes a node and a warning id as two
 * uppercase hex digits each, and warning_text returns a line that starts with that code. The tests
 * pin sample texts and count the filled slots on each node. They also show that an empty slot, or
 * a pair outside the table, gives its code followed by " - UNKNOWN WARNING". Pair (0, 0) is the
 * one text that does not start with its code.
 */
#include "warnings/warning_table.h"

#include <gtest/gtest.h>

#include <string>

namespace halcyr::warnings {
namespace {

// One expected lookup: the pair passed to warning_text and the whole text it must return.
struct TextCase {
    unsigned node;
    unsigned id;
    const char* text;
};

TEST(WarningTable, TextsOfThePairsTheBoardSends)
{
    // Several cases pair a node's last filled slot with the empty slot after it. For example, node
    // 1 id 10 is filled and id 11 is not, and node 14 id 25 is filled and id 26 is not. A row
    // gained or lost at a node's end fails here.
    static constexpr TextCase kCases[] = {
        { 14, 5, "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED" },
        { 5, 10, "050A - BURNER #4 LOST FLAME DETECTION" },
        { 2, 20, "0214 - J4-02 GAS PRESSURE LOW LIMIT" },
        { 3, 20, "0314 - UNKNOWN WARNING" }, // the gas pressure low limit is Fan/Heater #1's alone
        { 5, 7, "0507 - FAN #4 LOST AIRFLOW" },
        { 7, 19, "0713 - FAN #6 NETWORK CONNECTION FAILED" },
        { 2, 18, "0212 - FAN #1 HAD AIRLFOW BEFORE FAN POWER" },
        { 4, 13, "040D - PLENUM #3 TEMPERATURE SENSOR SHORTED" },
        { 6, 0, "0600 - BEGIN FAN/HEATER #5 WARNINGS" },
        { 3, 16, "0310 - GRAIN #2 TEMPERATURE SENSOR OPEN" },
        { 11, 0, "0B00 - BEGIN FH #4 INTERFACE WARNINGS" },
        { 11, 1, "0B01 - UNKNOWN WARNING" },
        { 1, 10, "010A - STAGED BATCH DRY AND COOL SHUTDOWN" },
        { 1, 11, "010B - UNKNOWN WARNING" },
        { 14, 25, "0E19 - MAIN I/O CYCLED SAMPLER BLOWER OVERLOAD" },
        { 14, 26, "0E1A - UNKNOWN WARNING" },
        { 15, 3, "0F03 - MAX GRAIN TEMPERATURE EXCEEDED" },
        { 15, 4, "0F04 - UNKNOWN WARNING" },
        { 0, 0, "PLACE HOLDER MESSAGE" },
        { 0, 1, "0001 - UNKNOWN WARNING" },
    };
    // The node and id ride along in each failure message, so the failing pair is named.
    for (const TextCase& c : kCases)
        EXPECT_EQ(warning_text(c.node, c.id), c.text) << "node " << c.node << " warning " << c.id;
}

TEST(WarningTable, CodesAreTwoHexDigitsEach)
{
    // 14 is 0E and 5 is 05, so the code is "0E05".
    EXPECT_EQ(warning_code(14, 5), "0E05");
    EXPECT_EQ(warning_code(5, 10), "050A");
    EXPECT_EQ(warning_code(0, 0), "0000");
    // 255 is the largest byte on both sides and still fits two digits per side.
    EXPECT_EQ(warning_code(255, 255), "FFFF");
}

// Every text begins with its own code, so a text in the wrong slot or a
// template filled with the wrong node shows up here; the counts catch a
// missing or extra row. An empty slot reads as an unknown warning.
TEST(WarningTable, EveryTextStartsWithItsOwnCodeAndEachNodeHasItsRows)
{
    // Filled slots per node 0..15.
    static constexpr int kFilled[kWarningNodes] = { 1, 11, 21, 20, 20, 20, 20, 20, 1, 1, 1, 1, 1, 1, 26, 4 };
    // Walks every slot of every node, including the empty ones.
    for (unsigned node = 0; node < kWarningNodes; ++node) {
        int filled = 0;
        for (unsigned id = 0; id < kWarningSlots; ++id) {
            const std::string text = warning_text(node, id);
            // Each text, filled or unknown, must stay under 100 characters.
            EXPECT_LT(text.size(), 100u) << text;
            // Only the placeholder at (0, 0) carries no code.
            if (node != 0 || id != 0) {
                EXPECT_EQ(text.substr(0, 7), warning_code(node, id) + " - ") << text;
            }
            // The placeholder counts as filled, which is why node 0's count is 1.
            if (!text.ends_with(" - UNKNOWN WARNING"))
                ++filled;
        }
        EXPECT_EQ(filled, kFilled[node]) << "node " << node;
    }
}

// Pairs outside the table: id 30 on nodes 15 and 0, node 16 past the last node 15, and 255/255.
// Each one still gets its own code in front of the unknown text.
TEST(WarningTable, PairsOutsideTheTableGiveTheirCodeAndAnUnknownTextAsEmptySlotsDo)
{
    static constexpr TextCase kCases[] = {
        { 15, 30, "0F1E - UNKNOWN WARNING" },
        { 0, 30, "001E - UNKNOWN WARNING" },
        { 16, 0, "1000 - UNKNOWN WARNING" },
        { 255, 255, "FFFF - UNKNOWN WARNING" },
    };
    for (const TextCase& c : kCases)
        EXPECT_EQ(warning_text(c.node, c.id), c.text) << "node " << c.node << " warning " << c.id;
}

}
}
