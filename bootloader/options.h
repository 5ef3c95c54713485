#pragma once

#include "platform/command_line.h"

#include <optional>
#include <string>
#include <vector>

namespace halcyr::boot {

struct Options : platform::CommonOptions {
    Options() { screenshot_delay_ms = 3000; }
    std::string problem_word; // the one argument that is not an option
    // Leaving starts no dryer program: the service manager that runs the
    // bootloader starts the panel once the bootloader has ended.
    bool exit_only = false;
};

// The arguments after the program name. On a bad one returns nullopt and
// says why in `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

const char* usage_text();

}
