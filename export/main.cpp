/*
 * Parses the arguments after the program name and exits with status 2 on a bad option. For --help
 * it prints the usage text; otherwise it runs the export to standard output, with messages to
 * standard error, and returns that status.
 */
#include "export/export_options.h"
#include "export/export_run.h"

#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    halcyr::exporter::OptionsResult parsed = halcyr::exporter::parse_options(args);
    if (!parsed.options) {
        std::fprintf(stderr, "halcyr-export: %s\n(halcyr-export --help explains the options)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(halcyr::exporter::usage_text().c_str(), stdout);
        return 0;
    }
    // Unsyncing makes std::cout faster; the C stdio writes above all happen before this, and only
    // streams are used after it.
    std::ios::sync_with_stdio(false);
    return halcyr::exporter::run_export(*parsed.options, std::cout, std::cerr);
}
