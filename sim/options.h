#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::sim {

struct Options {
    std::string pty_link;       // --pty LINK
    std::string device;         // --device PATH
    std::string control_socket; // --control PATH
    std::string scenario_file;  // --scenario FILE
    std::string log_frames;     // --log-frames FILE
    std::string state_file;     // --state FILE
    std::string node_images;    // --node-images DIR
    double speed = 1;
    bool pace = false;
    bool help = false;
    // Configuration options, as the commands they stand for ("config fans 3").
    std::vector<std::string> startup_commands;
};

struct OptionsResult {
    std::optional<Options> options; // nullopt: see error
    std::string error;
};

// The arguments after the program name.
OptionsResult parse_options(std::span<const std::string_view> args);

std::string usage_text();

}
