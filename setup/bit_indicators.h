#pragma once

#include "setup/control_states.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Indicators that each show one bit of a byte: the lamp outputs and switch
// inputs of the test screens, an option shown as ENABLED / DISABLED.
namespace halcyr::setup {

struct BitIndicator {
    std::uint16_t offset; // the byte, by its offset in the status image
    std::uint8_t bit;     // 0..7
    int indicator;        // the control marked
    bool when_set = true; // marked while the bit is set (false: while it is clear)
};

// Marks every indicator of the table from the bytes `byte_at` gives by offset.
void mark_bit_indicators(ControlStates& states, std::span<const BitIndicator> table,
    const std::function<std::uint8_t(std::size_t offset)>& byte_at);

}
