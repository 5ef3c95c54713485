#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halcyr::testing {

// What a test needs of a systemd unit file: each key's values in order,
// per section, with line continuations joined and comments left out.
struct UnitFile {
    std::map<std::string, std::map<std::string, std::vector<std::string>>> sections;

    // The last value of `key` in `section`, or empty.
    std::string value(const std::string& section, const std::string& key) const;
    std::vector<std::string> values(const std::string& section, const std::string& key) const;
};

UnitFile parse_unit_file(const std::string& text);

using Environment = std::map<std::string, std::string>;

// The assignments of one Environment= value: VAR=VALUE words, each may be quoted.
void add_environment_assignments(const std::string& value, Environment& env);
// An EnvironmentFile=: VAR=VALUE lines, # and ; comments, quoted values.
void add_environment_file(const std::string& text, Environment& env);

// `text` with its %-specifiers replaced from `specifiers`; nothing, with
// `error` set, for a specifier not in the table.
std::optional<std::string> expand_specifiers(const std::string& text, const std::map<char, std::string>& specifiers, std::string& error);

// An Exec line as the service manager runs it: words split at blanks
// (quotes keep blanks), %-specifiers replaced from `specifiers`, ${VAR}
// replaced within its word, $VAR as a word of its own split at blanks into
// zero or more words. Nothing, with `error` set, for what it cannot read.
std::optional<std::vector<std::string>> expand_exec_line(const std::string& line, const Environment& env,
    const std::map<char, std::string>& specifiers, std::string& error);

}
