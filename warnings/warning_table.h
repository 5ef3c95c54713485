#pragma once

#include <string>

namespace halcyr::warnings {

constexpr unsigned kWarningNodes = 16;  // node ids 0..15
constexpr unsigned kWarningSlots = 30;  // warning ids 0..29

// The display text of a warning, as the warning screen and the shutdown
// history show it: "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED". A pair
// the table has no text for (an empty slot, a node above 15, a warning
// above 29) gives its code and " - UNKNOWN WARNING", so the operator still
// sees what the board sent.
std::string warning_text(unsigned node_id, unsigned warning_id);

// Node then warning as upper-case hexadecimal, two digits each: "0E05".
std::string warning_code(unsigned node_id, unsigned warning_id);

// True when the pair has a row and column in the table.
constexpr bool in_warning_table(unsigned node_id, unsigned warning_id)
{
    return node_id < kWarningNodes && warning_id < kWarningSlots;
}

}
