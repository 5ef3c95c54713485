/*
 * Reads the command-line options that the panel and the bootloader share, one word at a time under
 * the caller's index.
 */
#include "platform/command_line.h"

#include <cstdlib>

namespace halcyr::platform {

OptionWord split_option_word(std::string_view arg)
{
    // Only words starting with "--" are split: "--a=b" gives name "--a" and value "b", while
    // "-a=b" stays whole.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos)
        return { arg.substr(0, eq), arg.substr(eq + 1) };
    return { arg, std::nullopt };
}

std::optional<std::string_view> option_value(const OptionWord& word, std::span<const std::string_view> args, std::size_t& i)
{
    if (word.inline_value)
        return word.inline_value;
    if (i + 1 < args.size())
        return args[++i];
    return std::nullopt;
}

OptionTaken take_common_option(const std::vector<std::string>& args, std::size_t& i, CommonOptions& o, std::string& error)
{
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
        o.help = true;
        return OptionTaken::Yes;
    }
    if (a == "--report-first-paint") {
        o.report_first_paint = true;
        return OptionTaken::Yes;
    }
    // Only the separate-word form is matched here: "--port=/dev/ttyS1" equals none of these names
    // and comes back NotOurs.
    if (a != "--port" && a != "--root" && a != "--automation" && a != "--screenshot" && a != "--screenshot-delay")
        return OptionTaken::NotOurs;
    // An empty next word counts as no value, so "--root" followed by an empty argument is refused
    // instead of setting an empty root.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = a + " needs a value";
        return OptionTaken::Error;
    }
    const std::string& v = args[++i];
    if (a == "--port") {
        o.port = v;
    } else if (a == "--root") {
        o.root = v;
    } else if (a == "--automation") {
        o.automation_socket = v;
    } else if (a == "--screenshot") {
        o.screenshot = v;
    } else {
        char* end = nullptr;
        double seconds = std::strtod(v.c_str(), &end);
        // Written so that NaN fails too.
        if (end == v.c_str() || *end != '\0' || !(seconds >= 0 && seconds <= 3600)) {
            error = "--screenshot-delay takes seconds from 0 to 3600";
            return OptionTaken::Error;
        }
        o.screenshot_delay_ms = static_cast<int>(seconds * 1000);
    }
    return OptionTaken::Yes;
}

}
