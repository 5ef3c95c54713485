/*
 * Reads systemd unit files and environment settings the way the packaging tests need them, and
 * turns an Exec line into the argument vector the service manager would run. parse_unit_file fills
 * UnitFile's section, key and value-list map line by line, joining backslash continuations and
 * letting an empty assignment clear a key's list; value() and values() read that map back without
 * changing it. add_environment_assignments and add_environment_file write into one Environment map
 * where a later name replaces an earlier one, so calling them in the unit's order gives the
 * manager's precedence. expand_exec_line strips exec prefixes, splits words with split_words,
 * expands %-specifiers through expand_specifiers, then replaces $-variables from that Environment.
 */
#include "packaging/unit_file.h"

#include <cctype>
#include <sstream>

namespace halcyr::testing {

namespace {

std::string trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    // Each byte is passed to isspace as unsigned char, because a negative char is undefined
    // behaviour there; an all-blank string trims to empty.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Only space, tab and newline separate words; other control characters stay inside a word.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Words of a line: blanks split, double or single quotes keep them, a
// backslash escapes the next character. `quoted` says which words had quotes.
std::optional<std::vector<std::string>> split_words(const std::string& line, std::vector<bool>* quoted = nullptr)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && blank(line[i]))
            ++i;
        // Blanks at the end, or an empty line, return the words found so far, so an empty line
        // gives an empty vector rather than nullopt.
        if (i == line.size())
            return words;
        std::string word;
        bool had_quotes = false;
        while (i < line.size() && !blank(line[i])) {
            const char c = line[i];
            // A quoted part may sit inside a word and joins its neighbours, e.g. a'b c'd is the
            // one word ab cd; no backslash escapes are read between quotes.
            if (c == '"' || c == '\'') {
                had_quotes = true;
                const std::size_t end = line.find(c, i + 1);
                // An opening quote with no closing one makes the whole line unreadable.
                if (end == std::string::npos)
                    return std::nullopt;
                word += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else if (c == '\\' && i + 1 < line.size()) {
                word += line[i + 1];
                i += 2;
            } else {
                word += c;
                ++i;
            }
        }
        words.push_back(word);
        if (quoted)
            quoted->push_back(had_quotes);
    }
}

}

std::string UnitFile::value(const std::string& section, const std::string& key) const
{
    const auto all = values(section, key);
    return all.empty() ? std::string() : all.back();
}

std::vector<std::string> UnitFile::values(const std::string& section, const std::string& key) const
{
    // find is used instead of operator[], so asking for a missing section or key never inserts an
    // entry.
    const auto s = sections.find(section);
    if (s == sections.end())
        return {};
    const auto k = s->second.find(key);
    return k == s->second.end() ? std::vector<std::string> {} : k->second;
}

UnitFile parse_unit_file(const std::string& text)
{
    UnitFile unit;
    std::istringstream in(text);
    std::string line, section, pending;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        // Blank and comment lines are skipped only outside a continuation; while one is pending, a
        // blank line ends it and a # or ; line is joined as text.
        if (pending.empty() && (t.empty() || t[0] == '#' || t[0] == ';'))
            continue;
        if (!t.empty() && t.back() == '\\') {
            // The backslash becomes a space, e.g. "ExecStart=/bin/prog \" then "--flag value"
            // gives "/bin/prog  --flag value" with two spaces, the one before the backslash kept.
            pending += t.substr(0, t.size() - 1) + " ";
            continue;
        }
        t = pending + t;
        pending.clear();
        // t is never empty here: empty lines were skipped above and a pending continuation always
        // adds text.
        if (t.front() == '[' && t.back() == ']') {
            section = t.substr(1, t.size() - 2);
            continue;
        }
        const std::size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        // Keys before any header go under the empty section name; spaces around the key are
        // trimmed.
        auto& values = unit.sections[section][trim(t.substr(0, eq))];
        const std::string v = trim(t.substr(eq + 1));
        // An empty assignment resets the list.
        if (v.empty())
            values.clear();
        else
            values.push_back(v);
    }
    return unit;
}

void add_environment_assignments(const std::string& value, Environment& env)
{
    const auto words = split_words(value);
    // A value with unbalanced quotes adds nothing at all; specifiers are not expanded here, so the
    // caller expands them first.
    if (!words)
        return;
    for (const std::string& w : *words) {
        const std::size_t eq = w.find('=');
        // A word with no = or starting with = names no variable and is skipped.
        if (eq != std::string::npos && eq > 0)
            env[w.substr(0, eq)] = w.substr(eq + 1);
    }
}

void add_environment_file(const std::string& text, Environment& env)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';')
            continue;
        const std::size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        std::string v = trim(t.substr(eq + 1));
        // One pair of matching quotes around the whole value is removed, e.g. "quoted value"
        // becomes quoted value; a value with a single or mismatched quote stays as written.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        env[trim(t.substr(0, eq))] = v;
    }
}

std::optional<std::string> expand_specifiers(const std::string& text, const std::map<char, std::string>& specifiers, std::string& error)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % as the last character has no specifier letter and is copied as it is.
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char s = text[++i];
        // %% gives one literal %, e.g. 100%% becomes 100%.
        if (s == '%') {
            out += '%';
            continue;
        }
        const auto found = specifiers.find(s);
        if (found == specifiers.end()) {
            error = std::string("unknown specifier %") + s;
            return std::nullopt;
        }
        out += found->second;
    }
    return out;
}

std::optional<std::vector<std::string>> expand_exec_line(const std::string& line, const Environment& env,
    const std::map<char, std::string>& specifiers, std::string& error)
{
    // Exec prefixes (-, @, +, !, :) change how the command runs, not what runs.
    std::string text = trim(line);
    // Stacked prefixes are all removed, e.g. -@/usr/bin/prog becomes /usr/bin/prog before
    // splitting.
    while (!text.empty() && std::string("-@+!:").find(text.front()) != std::string::npos)
        text.erase(0, 1);
    std::vector<bool> quoted;
    const auto words = split_words(text, &quoted);
    if (!words) {
        error = "unbalanced quotes in \"" + line + "\"";
        return std::nullopt;
    }
    auto lookup = [&env](const std::string& name) {
        const auto found = env.find(name);
        return found == env.end() ? std::string() : found->second;
    };
    std::vector<std::string> out;
    for (std::size_t w = 0; w < words->size(); ++w) {
        const std::string& word = (*words)[w];
        // From the second word on, an unquoted $NAME is replaced by its value split at blanks,
        // e.g. "--web x  --fullscreen" gives three words; an empty or unset variable gives none.
        if (w > 0 && !quoted[w] && word.size() > 1 && word[0] == '$' && word[1] != '{') {
            // $VAR alone: its value split at blanks, zero or more words.
            if (const auto parts = split_words(lookup(word.substr(1))))
                out.insert(out.end(), parts->begin(), parts->end());
            continue;
        }
        // Specifiers are expanded before variables, so a % inside a variable's value is never read
        // as a specifier.
        const auto specified = expand_specifiers(word, specifiers, error);
        if (!specified)
            return std::nullopt;
        std::string expanded;
        for (std::size_t i = 0; i < specified->size(); ++i) {
            const std::string& from = *specified;
            if (from[i] == '$' && i + 1 < from.size() && from[i + 1] == '{') {
                // The search starts at the $, so the first } after it closes the name and ${A}${B}
                // makes two lookups.
                const std::size_t end = from.find('}', i);
                if (end == std::string::npos) {
                    error = "unclosed ${ in \"" + word + "\"";
                    return std::nullopt;
                }
                // An unset name expands to an empty string, which still leaves a word of its own.
                expanded += lookup(from.substr(i + 2, end - i - 2));
                i = end;
            } else {
                expanded += from[i];
            }
        }
        out.push_back(expanded);
    }
    // The first word is always kept, so only a line with no words at all gives an empty result.
    if (out.empty())
        error = "no command in \"" + line + "\"";
    return out.empty() ? std::nullopt : std::optional(out);
}

}
