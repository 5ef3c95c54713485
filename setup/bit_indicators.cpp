/*
 * Marks each indicator in the table when its bit, read through byte_at, equals when_set; a bit
 * number of 8 or more reads as clear.
 */
#include "setup/bit_indicators.h"

namespace halcyr::setup {

void mark_bit_indicators(ControlStates& states, std::span<const BitIndicator> table,
    const std::function<std::uint8_t(std::size_t offset)>& byte_at)
{
    for (const BitIndicator& b : table) {
        const bool set = b.bit < 8 && ((byte_at(b.offset) >> b.bit) & 1);
        states.check(b.indicator, set == b.when_set);
    }
}

}
