#pragma once

#include "sim/commands.h"
#include "sim/frame_receiver.h"

#include <string>
#include <string_view>
#include <vector>

namespace halcyr::sim {

// One timed line of a scenario file: "at 5s COMMAND ARGS".
struct ScenarioStep {
    Millis at { 0 }; // from the simulator's start
    int line = 0;
    std::string text; // the command as written
    Command command;
};

struct Scenario {
    std::vector<ScenarioStep> steps; // in time order; steps at the same time in file order
};

struct ScenarioResult {
    std::optional<Scenario> scenario; // nullopt: see error
    std::string error;                // "line N: ..."
};

// Checks every line before anything runs, so a typo near the end of a demo
// does not surface minutes into it.
ScenarioResult parse_scenario(std::string_view content);
ScenarioResult load_scenario(const std::string& path);

// "5s", "1.5s", "250ms".
std::optional<Millis> parse_scenario_time(std::string_view text);

}
