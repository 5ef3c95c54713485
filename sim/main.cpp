/*
 * Parses the command-line arguments after the program name, prints the usage for help, and
 * otherwise runs the simulator and returns its exit status.
 */
#include "sim/event_loop.h"
#include "sim/options.h"

#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    halcyr::sim::OptionsResult parsed = halcyr::sim::parse_options(args);
    if (!parsed.options) {
        std::fprintf(stderr, "dryer-sim: %s\n(dryer-sim --help lists the options)\n", parsed.error.c_str());
        // Exit status 2 marks unusable options.
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(halcyr::sim::usage_text().c_str(), stdout);
        return 0;
    }
    return halcyr::sim::run_simulator(*parsed.options);
}
