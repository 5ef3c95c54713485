#pragma once

#include "link/link_state.h"
#include "platform/prompts.h"

#include <cstddef>
#include <span>

// What every setup editor shares: how a request starts from the reported
// value, how an accepted value becomes a pending change, and the one
// message an out-of-range entry gets.
namespace halcyr::setup {

inline constexpr const char* kOutOfRangeText = "The value entered is out of range.";
inline constexpr const char* kOutOfRangeCaption = "WARNING!";

enum class AcceptOutcome {
    Stored,     // the value is requested and its pending flag set
    OutOfRange, // the operator was told; nothing changed
};

// The reported bytes of the row's parameter become its requested bytes, so
// an edit starts from the dryer's current value. The pending flag is left as
// it is. False for a row that takes its value from elsewhere.
bool load_reported_into_request(link::LinkState& link_state, std::size_t row);

// The requested bytes of the row as they stand.
std::size_t requested_bytes(const link::LinkState& link_state, std::size_t row, std::span<std::uint8_t> out);

// Tells the operator an entry was refused.
void tell_out_of_range(platform::Prompts& prompts);

}
