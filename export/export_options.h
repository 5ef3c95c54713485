#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::exporter {

enum class Kind { History, LongTerm, ShortTerm, Graph, Journal };

const char* kind_name(Kind kind); // "history", "long-term", ...
std::optional<Kind> kind_from_name(std::string_view name);

struct Options {
    Kind kind = Kind::History;
    std::string root;               // --root DIR; empty: the default panel root
    std::vector<std::string> files; // FILE...: instead of the panel root
    bool json = false;              // JSON lines instead of CSV
    std::string out;                // --out FILE; empty: standard output
    bool help = false;
    // A store the panel has not made yet exports as its header alone
    // instead of failing (the remote view's downloads; no option sets it).
    bool absent_is_empty = false;
};

struct OptionsResult {
    std::optional<Options> options; // nullopt: see error
    std::string error;
};

// The arguments after the program name.
OptionsResult parse_options(std::span<const std::string_view> args);

std::string usage_text();

}
