#pragma once

#include <optional>
#include <string>
#include <vector>

namespace halcyr::shell {

struct Options {
    std::string port = "/dev/ttyS0";
    std::string root;                 // empty: the default panel root
    std::optional<std::string> usb;   // the flash card folder
    bool fullscreen = false;
    std::optional<std::string> automation_socket;
    std::optional<std::string> screenshot;
    int screenshot_delay_ms = 4000;
    bool help = false;
};

// Parses the command line (arguments after the program name). On a bad
// argument returns nullopt and says why in `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

const char* usage_text();

}
