#pragma once

#include "link/link_state.h"
#include "platform/prompts.h"

#include <cstddef>
#include <span>

// What every setup editor shares besides the LinkState operations it starts
// from (begin_edit) and requests through: the one message an out-of-range
// entry gets.
namespace halcyr::setup {

inline constexpr const char* kOutOfRangeText = "The value entered is out of range.";
inline constexpr const char* kOutOfRangeCaption = "WARNING!";

enum class AcceptOutcome {
    Stored,     // the value is requested and its pending flag set
    OutOfRange, // the operator was told; nothing changed
};

// Tells the operator an entry was refused.
void tell_out_of_range(platform::Prompts& prompts);

}
