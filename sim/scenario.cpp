/*
 * Reads scenario text into timed steps. Each non-blank line must read "at TIME COMMAND": the time
 * is parsed into milliseconds and the command with parse_command. The first bad line aborts with
 * its line number. Steps are then ordered by time, and load_scenario reads the file and prefixes
 * errors with its path.
 */
#include "sim/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace halcyr::sim {

std::optional<Millis> parse_scenario_time(std::string_view text)
{
    double scale = 0;
    // "ms" is tested before "s" because "250ms" also ends in "s". E.g. "1.5s" gives 1500 and
    // "250ms" gives 250; a number with no unit is refused.
    if (text.ends_with("ms")) {
        scale = 1;
        text.remove_suffix(2);
    } else if (text.ends_with("s")) {
        scale = 1000;
        text.remove_suffix(1);
    } else {
        return std::nullopt;
    }
    auto value = parse_decimal(text);
    if (!value)
        return std::nullopt;
    // Rounded to the nearest millisecond, so "0.0004s" becomes 0.
    return Millis { std::llround(*value * scale) };
}

ScenarioResult parse_scenario(std::string_view content)
{
    Scenario scenario;
    int number = 0;
    while (!content.empty()) {
        std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // The last line may lack a newline. number counts every line, blank ones included, so
        // errors name the file's own line.
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        ++number;
        if (is_blank_line(line))
            continue;

        auto fail = [&](const std::string& why) { return ScenarioResult { std::nullopt, "line " + std::to_string(number) + ": " + why }; };
        std::size_t start = line.find_first_not_of(" \t");
        line.remove_prefix(start);
        // Everything after '#' is dropped, including a '#' inside the command text.
        if (auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        // Trailing '\r' is trimmed so files with CRLF line ends parse.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);

        if (!line.starts_with("at ") && !line.starts_with("at\t"))
            return fail("expected \"at TIME COMMAND\", got \"" + std::string(line) + "\"");
        line.remove_prefix(3);
        // min guards against npos when nothing follows "at ".
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
        // With nothing after the time, time_end is the line's size and command_text comes out
        // empty, which is caught below.
        std::size_t time_end = std::min(line.size(), line.find_first_of(" \t"));
        std::string_view time_text = line.substr(0, time_end);
        auto at = parse_scenario_time(time_text);
        if (!at)
            return fail("bad time \"" + std::string(time_text) + "\" (use e.g. 5s, 1.5s or 250ms)");
        std::string_view command_text = line.substr(time_end);
        command_text.remove_prefix(std::min(command_text.size(), command_text.find_first_not_of(" \t")));
        if (command_text.empty())
            return fail("no command after \"at " + std::string(time_text) + "\"");
        ParsedCommand parsed = parse_command(command_text);
        if (!parsed.command)
            return fail(parsed.error);
        scenario.steps.push_back({ *at, number, std::string(command_text), *parsed.command });
    }
    // stable_sort keeps steps with equal times in file order, and Simulator::advance runs them
    // front to back.
    std::stable_sort(scenario.steps.begin(), scenario.steps.end(), [](const ScenarioStep& a, const ScenarioStep& b) { return a.at < b.at; });
    return { std::move(scenario), {} };
}

ScenarioResult load_scenario(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return { std::nullopt, "cannot read " + path };
    std::ostringstream content;
    content << in.rdbuf();
    ScenarioResult result = parse_scenario(content.str());
    if (!result.scenario)
        result.error = path + " " + result.error;
    return result;
}

}
