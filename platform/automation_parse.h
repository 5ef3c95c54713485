#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::platform {

// One line of the automation socket taken apart, before any widget is
// looked at: the command and its space-separated words, or the answer that
// refuses it. Texts are UTF-8.
enum class AutomationVerb { Click, Press, Release, Scroll, Answer, Key, Text, Texts, Windows, Prompt, Shot, Hang, Help };

struct AutomationCall {
    AutomationVerb verb = AutomationVerb::Help;
    // The words after the command, never empty and without spaces; shot
    // has one: the rest of the line, spaces and all.
    std::vector<std::string> args;
};

struct ParsedAutomationLine {
    std::optional<AutomationCall> call;
    std::string refusal; // "error usage: click ID", when there is no call
};

ParsedAutomationLine parse_automation_line(std::string_view line);

// The command lines of one client as its bytes come: each whole line,
// without its line end (LF or CR LF), in order. A line longer than
// `longest` bytes, finished or not, refuses the client.
class AutomationLines {
public:
    explicit AutomationLines(std::size_t longest)
        : m_longest(longest)
    {
    }

    enum class Added { Read, Stopped, TooLong };

    // Hands `line` each line `bytes` completes until it returns false
    // (Stopped: the rest is dropped). After TooLong or Stopped nothing is
    // kept.
    template <typename Line>
    Added add(std::string_view bytes, Line&& line)
    {
        m_buffer += bytes;
        std::size_t start = 0;
        for (std::size_t end; (end = m_buffer.find('\n', start)) != std::string::npos; start = end + 1) {
            if (end - start > m_longest)
                return drop(Added::TooLong);
            std::string_view text(m_buffer.data() + start, end - start);
            if (text.ends_with('\r'))
                text.remove_suffix(1);
            if (!line(text))
                return drop(Added::Stopped);
        }
        m_buffer.erase(0, start);
        return m_buffer.size() > m_longest ? drop(Added::TooLong) : Added::Read;
    }

private:
    Added drop(Added why)
    {
        m_buffer.clear();
        return why;
    }

    std::size_t m_longest;
    std::string m_buffer;
};

// The line that carries `answer`: a newline inside it written as \n, so
// every command gets exactly one line.
std::string automation_answer_line(std::string_view answer);

// "error usage: FORM".
std::string automation_usage(std::string_view form);

// A control id: decimal, or hexadecimal after 0x. Zero is no control's id.
std::optional<int> parse_control_id(std::string_view text);

// `text` in double quotes, with backslash, quote, newline, carriage return
// and tab written as \\ \" \n \r \t.
std::string automation_quoted(std::string_view text);

}
