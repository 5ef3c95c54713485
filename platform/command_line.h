#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace halcyr::platform {

// The options the panel and the bootloader share.
struct CommonOptions {
    std::string port = "/dev/ttyS0";
    std::string root; // empty: the default panel root
    std::optional<std::string> automation_socket;
    std::optional<std::string> screenshot;
    int screenshot_delay_ms = 4000;
    // Print "first paint" on standard output after the first paint (start-up benchmarks).
    bool report_first_paint = false;
    bool help = false;
};

enum class OptionTaken { Yes, NotOurs, Error };

// Looks at args[i]: when it is one of the shared options, takes it (and its
// value, moving i past it) into `options`. Error sets `error`.
OptionTaken take_common_option(const std::vector<std::string>& args, std::size_t& i, CommonOptions& options, std::string& error);

}
