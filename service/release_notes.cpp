/*
 * Splits the built-in notes text into views of its lines, accepting LF or CRLF ends. Empty lines
 * at the end are dropped.
 */
#include "service/release_notes.h"

namespace halcyr::service {

std::vector<std::string_view> release_note_lines()
{
    std::vector<std::string_view> lines;
    std::string_view text = release_notes_text();
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    // For example, "a\n\n" yields "a" and "", and the empty one is removed.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

}
