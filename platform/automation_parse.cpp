/*
 * Takes one line of the automation protocol apart into a verb and its words, or into the refusal
 * text to send back, and formats answers and quoted text for reply lines. parse_automation_line
 * matches the first word against kForms, which fixes how many words each command takes. It then
 * splits the rest with words_of or, for a form marked -1, keeps it whole.
 */
#include "platform/automation_parse.h"

#include <climits>

namespace halcyr::platform {

namespace {

struct Form {
    std::string_view command;
    AutomationVerb verb;
    int words; // -1: the rest of the line
    std::string_view usage;
};

constexpr Form kForms[] = {
    { "click", AutomationVerb::Click, 1, "click ID" },
    { "press", AutomationVerb::Press, 1, "press ID" },
    { "release", AutomationVerb::Release, 1, "release ID" },
    { "scroll", AutomationVerb::Scroll, 2, "scroll ID line-|line+|page-|page+|first|last" },
    { "answer", AutomationVerb::Answer, 1, "answer yes|no|ok|cancel|retry" },
    { "key", AutomationVerb::Key, 1, "key escape" },
    { "text", AutomationVerb::Text, 1, "text ID" },
    { "texts", AutomationVerb::Texts, 1, "texts WINDOW" },
    { "windows", AutomationVerb::Windows, 0, "windows" },
    { "prompt", AutomationVerb::Prompt, 0, "prompt" },
    { "shot", AutomationVerb::Shot, -1, "shot PATH" },
    { "hang", AutomationVerb::Hang, 1, "hang MS" },
    { "help", AutomationVerb::Help, 0, "help" },
};

// Splits on single spaces and skips empty pieces, so runs of spaces collapse: "5  line+" gives "5"
// and "line+". Tabs are not separators.
std::vector<std::string> words_of(std::string_view text)
{
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

}

std::string automation_answer_line(std::string_view answer)
{
    std::string line;
    line.reserve(answer.size() + 1);
    for (char c : answer) {
        if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    line += '\n';
    return line;
}

std::string automation_usage(std::string_view form) { return "error usage: " + std::string(form); }

ParsedAutomationLine parse_automation_line(std::string_view line)
{
    const std::size_t space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    ParsedAutomationLine out;
    for (const Form& form : kForms) {
        if (form.command != command)
            continue;
        // The rest is kept verbatim, spaces included, so "shot /tmp/a b.png" takes the one path
        // "/tmp/a b.png".
        if (form.words < 0) {
            if (rest.empty())
                out.refusal = automation_usage(form.usage);
            else
                out.call = AutomationCall { form.verb, { std::string(rest) } };
            return out;
        }
        std::vector<std::string> words = words_of(rest);
        // The word count must match exactly: "click" with no id and "click 5 6" both get the usage
        // line.
        if (words.size() == static_cast<std::size_t>(form.words))
            out.call = AutomationCall { form.verb, std::move(words) };
        else
            out.refusal = automation_usage(form.usage);
        return out;
    }
    // An empty line gives an empty command, which matches no form.
    out.refusal = "error unknown command " + automation_quoted(command);
    return out;
}

std::optional<int> parse_control_id(std::string_view text)
{
    // Example: "0x1F" is hex with digits "1F" and gives 31; "0x" alone leaves no digits and fails.
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = text.substr(hex ? 2 : 0);
    // The caps on digit count keep value within unsigned long long while it is built, so the
    // INT_MAX test below sees the true value.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return std::nullopt;
    unsigned long long value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
    }
    // Zero, written either way, is refused, as is anything above INT_MAX, such as "4294967295".
    if (value == 0 || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::string automation_quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
    return out;
}

}
