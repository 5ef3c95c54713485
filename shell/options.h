#pragma once

#include "platform/command_line.h"

#include <optional>
#include <string>
#include <vector>

namespace halcyr::shell {

struct Options : platform::CommonOptions {
    std::optional<std::string> usb; // the flash card folder
    bool fullscreen = false;
    // Seconds without a good reply before the link counts as lost; shorter
    // only for tests and demos of the link-lost screen.
    unsigned link_watchdog_seconds = 10;
    // Set Time / Date sets only the panel's clock, never the machine's.
    bool keep_machine_clock = false;
};

// Parses the command line (arguments after the program name). On a bad
// argument returns nullopt and says why in `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

const char* usage_text();

}
