/*
 * Holds the bootloader's help text and turns its command-line arguments into Options. Each
 * argument is first offered to the shared take_common_option. Whatever that leaves must be
 * --exit-only, is refused as an unknown option, or becomes the single problem word.
 */
#include "bootloader/options.h"

#include <cstdlib>

namespace halcyr::boot {

const char* usage_text()
{
    return "Usage: bootloader [options] [PROBLEM_WORD]\n"
           "\n"
           "Scans the dryer's node network, uploads node firmware from a program folder\n"
           "and installs the panel programs.\n"
           "\n"
           "  --port PATH           serial device of the Display I/O board (default /dev/ttyS0)\n"
           "  --root DIR            panel root folder holding \"Hard Disk\" (default\n"
           "                        $XDG_DATA_HOME/halcyr-dryer or ~/.local/share/halcyr-dryer)\n"
           "  --automation SOCKET   accept test and demo commands on this Unix socket (mode 0600)\n"
           "  --screenshot FILE     save a PNG of the screen after start-up, then quit\n"
           "  --screenshot-delay S  seconds to wait before the screenshot (default 3)\n"
           "  --report-first-paint  print \"first paint\" once the screen is first drawn\n"
           "  --exit-only           EXIT TO DRYER ends the bootloader without starting a dryer\n"
           "                        program (under a service manager, which starts the panel)\n"
           "  --help                this text\n"
           "\n"
           "PROBLEM_WORD is one of MAIN_IO_MISSING, DISPLAY_IO_MISSING, NO_FAN_HEATER_PRESENT,\n"
           "INVALID_FH_ADDRESS, CONFLICTING_FH_ADDRESS, DIFFERING_SW_VERSIONS: the scan dialog\n"
           "opens at once, explains the problem and scans. Any other word is ignored.\n";
}

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    bool have_word = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An error from the shared parser ends parsing at once with nullopt, leaving `error` as
        // that parser set it.
        const platform::OptionTaken taken = platform::take_common_option(args, i, o, error);
        if (taken == platform::OptionTaken::Error)
            return std::nullopt;
        if (taken == platform::OptionTaken::Yes)
            continue;
        const std::string& a = args[i];
        if (a == "--exit-only") {
            o.exit_only = true;
        } else if (a.starts_with("--")) {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        } else if (have_word) {
            error = "only one problem word may be given";
            return std::nullopt;
        } else {
            // The word is stored as given; whether it names a known problem is not checked here.
            o.problem_word = a;
            have_word = true;
        }
    }
    // With no arguments the defaults come back, including the 3000 ms screenshot delay set by the
    // Options constructor.
    return o;
}

}
