#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halcyr::exporter {

// One line of the DryerShutdownHistory.txt the panel copies to the card:
// "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mar 05, 2007;3:07 PM;".
// The text keeps no ids: they come from the code at the start of the
// warning text, when there is one.
struct HistoryTextRow {
    std::string text;      // UTF-8
    std::string node_name; // UTF-8
    platform::LocalTime time;
    std::optional<std::uint8_t> node_id;
    std::optional<std::uint8_t> warning_id;
};

// The line without its line end; nothing for a line that is not one.
std::optional<HistoryTextRow> parse_history_line(std::string_view line);

// "Mar 05, 2007" and "3:07 PM", as the panel writes them.
std::optional<platform::LocalTime> parse_history_date_time(std::string_view date, std::string_view time);

}
