#pragma once

#include "platform/prompts.h"

#include <cstddef>
#include <span>

// What every setup editor shares besides the SetupEdit it loads from and
// requests through: the one message an out-of-range entry gets.
namespace halcyr::setup {

inline constexpr const char* kOutOfRangeText = "The value entered is out of range.";
inline constexpr const char* kOutOfRangeCaption = "WARNING!";

enum class AcceptOutcome {
    Stored,     // the value is requested and its pending flag set
    OutOfRange, // nothing changed; the screen tells the operator
};

// What the operator is told when an entry is refused.
platform::Question out_of_range_question();

}
