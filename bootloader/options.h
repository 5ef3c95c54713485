#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halcyr::boot {

struct Options {
    std::string port = "/dev/ttyS0";
    std::string root; // empty: the default panel root
    std::optional<std::string> automation_socket;
    std::optional<std::string> screenshot;
    int screenshot_delay_ms = 3000;
    std::string problem_word; // the one argument that is not an option
    bool help = false;
};

// The arguments after the program name. On a bad one returns nullopt and
// says why in `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

const char* usage_text();

}
