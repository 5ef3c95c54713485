#include "shell/options.h"

#include <charconv>

namespace halcyr::shell {

const char* usage_text()
{
    return "Usage: HalcyrDryer [options]\n"
           "\n"
           "The operator panel of the grain dryer.\n"
           "\n"
           "  --port PATH           serial device of the Display I/O board (default /dev/ttyS0)\n"
           "  --root DIR            panel root folder holding \"Hard Disk\" (default\n"
           "                        $XDG_DATA_HOME/halcyr-dryer or ~/.local/share/halcyr-dryer)\n"
           "  --usb DIR             folder of the USB flash card (default ROOT/Hard Disk2)\n"
           "  --fullscreen          fill the screen (also on the eglfs and linuxfb platforms)\n"
           "  --automation SOCKET   accept test and demo commands on this Unix socket (mode 0600)\n"
           "  --screenshot FILE     save a PNG of the screen after start-up, then quit\n"
           "  --screenshot-delay S  seconds to wait before the screenshot (default 4)\n"
           "  --link-watchdog S     seconds without a reply before the link shows as lost\n"
           "                        (default 10; shorter only for tests and demos)\n"
           "  --keep-machine-clock  Set Time / Date sets only the panel's own clock (kept\n"
           "                        as an offset in the panel settings), never the machine's\n"
           "  --help                this text\n"
           "\n"
           "SIGTERM and SIGINT end the panel cleanly. A root where no lock file can be\n"
           "made does not stop the start; settings changes then last for that run only.\n"
           "Set Time / Date sets the machine's clock where the panel may; where it may not\n"
           "the panel keeps its own time apart from the machine's.\n";
}

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const platform::OptionTaken taken = platform::take_common_option(args, i, o, error);
        if (taken == platform::OptionTaken::Error)
            return std::nullopt;
        if (taken == platform::OptionTaken::Yes)
            continue;
        const std::string& a = args[i];
        if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--keep-machine-clock") {
            o.keep_machine_clock = true;
        } else if (a == "--link-watchdog") {
            int seconds = 0;
            const std::string v = i + 1 < args.size() ? args[i + 1] : std::string();
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            if (v.empty() || ec != std::errc {} || end != v.data() + v.size() || seconds < 1 || seconds > 3600) {
                error = "--link-watchdog takes whole seconds from 1 to 3600";
                return std::nullopt;
            }
            o.link_watchdog_seconds = static_cast<unsigned>(seconds);
            ++i;
        } else if (a == "--usb") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            o.usb = args[++i];
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

}
