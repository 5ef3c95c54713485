#pragma once

#include "link/status_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::sim {

struct ValueRange {
    std::int64_t min = 0;
    std::int64_t max = 0;
};

// The values an entry of the field can hold; min:sec fields in seconds.
ValueRange value_range(const link::Field& field);

// A place in the image that a command names: one entry of a field, or a
// plain byte given by its offset.
struct FieldTarget {
    const link::Field* field = nullptr; // null: a plain byte
    std::size_t at = 0;
    std::string label; // as written, for messages
};

// Accepts a field name, NAME[n] for an array field (per-fan/heater arrays
// numbered 1..6 as the fan/heater, other arrays from 0), or an offset 0..299.
// On failure returns nullopt and says why.
std::optional<FieldTarget> resolve_target(std::string_view field_text, std::string* error);

// Parses a value for the target: a decimal number (signed where the field
// is), 0x followed by hex digits, or M:SS for a min:sec field. Refuses what
// the target cannot hold.
std::optional<std::int64_t> parse_value(std::string_view text, const FieldTarget& target, std::string* error);

std::int64_t read_target(const link::ImageBytes& image, const FieldTarget& target);
void write_target(link::ImageBytes& image, const FieldTarget& target, std::int64_t value); // value already checked

// The words of a command line, separated by blanks, tabs or carriage returns
// (a line typed on a terminal or sent from another system may carry them).
std::vector<std::string_view> split_words(std::string_view line);

// A whole decimal number with an optional sign, nothing else.
std::optional<std::int64_t> parse_integer(std::string_view text);
// A decimal number with an optional fraction, not negative.
std::optional<double> parse_decimal(std::string_view text);

}
