#pragma once

#include <cstdint>
#include <span>

namespace halcyr::warnings {

// The bytes of a new, empty shutdown history file, made by SQLite at build
// time (make_empty_history.cpp).
std::span<const std::uint8_t> empty_history_file();

}
