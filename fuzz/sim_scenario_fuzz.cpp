// dryer-sim's scenario files: a file is checked whole before anything runs;
// one that passes is played to its end, its steps in time order.
#include "fuzz_input.h"
#include "sim/scenario.h"
#include "sim/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace halcyr::sim;
    ScenarioResult result = parse_scenario(halcyr::fuzz::as_text({ data, size }));
    FUZZ_CHECK(result.scenario.has_value() != !result.error.empty());
    if (!result.scenario)
        return 0;
    const auto& steps = result.scenario->steps;
    FUZZ_CHECK(std::is_sorted(steps.begin(), steps.end(), [](const ScenarioStep& a, const ScenarioStep& b) { return a.at < b.at; }));

    Simulator sim([](const std::string&) { });
    sim.set_scenario(*result.scenario);
    for (const ScenarioStep& step : steps) {
        sim.advance(step.at);
        if (sim.quit_requested())
            break;
    }
    return 0;
}
