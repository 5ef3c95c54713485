/*
 * Parses the lines of the panel's text copy of the shutdown history. parse_history_line splits a
 * line into its four fields, and parse_history_date_time reads the panel's date and time.
 * ids_from_code takes the node and warning ids from the code that starts the warning text.
 */
#include "export/history_text.h"

#include "export/text_utf8.h"

#include <array>

namespace halcyr::exporter {

namespace {

std::optional<int> parse_number(std::string_view text)
{
    // At most six digits, so the value stays far below int's limit.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Only capital letters are hex digits here, so "0e05" gives no ids.
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Node and warning id from "0E05 - ..." at the start of a warning text.
void ids_from_code(std::string_view text, HistoryTextRow& row)
{
    // The code is four hex digits, either the whole text or followed by " - ". For example, "0E05
    // - ..." gives node 0x0E = 14 and warning 5.
    if (text.size() < 4 || (text.size() > 4 && text.substr(4, 3) != " - "))
        return;
    int d[4];
    for (std::size_t i = 0; i < 4; ++i)
        if ((d[i] = hex_digit(text[i])) < 0)
            return;
    row.node_id = static_cast<std::uint8_t>(d[0] * 16 + d[1]);
    row.warning_id = static_cast<std::uint8_t>(d[2] * 16 + d[3]);
}

}

std::optional<platform::LocalTime> parse_history_date_time(std::string_view date, std::string_view time)
{
    static constexpr std::array<std::string_view, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // In "Mar 05, 2007" the blank is at 3 and ", " at 6. The day is the two characters at 4 and
    // the year is everything from 8, so "Mar 5, 2007" fails.
    if (date.size() < 10 || date[3] != ' ' || date.substr(6, 2) != ", ")
        return std::nullopt;
    platform::LocalTime t;
    t.month = 0;
    for (std::size_t m = 0; m < kMonths.size(); ++m)
        if (date.substr(0, 3) == kMonths[m])
            t.month = static_cast<int>(m) + 1;
    std::optional<int> day = parse_number(date.substr(4, 2));
    std::optional<int> year = parse_number(date.substr(8));
    const std::size_t colon = time.find(':');
    const std::size_t blank = time.find(' ');
    // The blank must come three places after the colon, so the minute is always two characters.
    if (t.month == 0 || !day || !year || colon == std::string_view::npos || blank != colon + 3)
        return std::nullopt;
    std::optional<int> hour = parse_number(time.substr(0, colon));
    std::optional<int> minute = parse_number(time.substr(colon + 1, 2));
    const std::string_view marker = time.substr(blank + 1);
    if (!hour || !minute || *hour < 1 || *hour > 12 || (marker != "AM" && marker != "PM"))
        return std::nullopt;
    t.day = *day;
    t.year = *year;
    // 12 AM becomes hour 0 and 12 PM stays 12; "3:07 PM" gives 15:07.
    t.hour = *hour % 12 + (marker == "PM" ? 12 : 0);
    t.minute = *minute;
    t.second = 0;
    if (!platform::valid_local_time(t))
        return std::nullopt;
    return t;
}

std::optional<HistoryTextRow> parse_history_line(std::string_view line)
{
    // text;node;date;time; - the text is taken as the rest, from the right,
    // as it may hold semicolons itself.
    if (line.empty() || line.back() != ';')
        return std::nullopt;
    std::array<std::size_t, 4> cut {};
    // Four semicolons are found from the right: cut[3] is the last character and cut[0] ends the
    // text. So "A;B;NODE;Mar 05, 2007;3:07 PM;" keeps "A;B" as the text.
    std::size_t from = line.size();
    for (int i = 3; i >= 0; --i) {
        // from == 0 would make from - 1 wrap around, so it counts as no semicolon left.
        const std::size_t p = from == 0 ? std::string_view::npos : line.rfind(';', from - 1);
        if (p == std::string_view::npos)
            return std::nullopt;
        cut[static_cast<std::size_t>(i)] = p;
        from = p;
    }
    std::optional<platform::LocalTime> when
        = parse_history_date_time(line.substr(cut[1] + 1, cut[2] - cut[1] - 1), line.substr(cut[2] + 1, cut[3] - cut[2] - 1));
    if (!when)
        return std::nullopt;
    HistoryTextRow row;
    row.text = text_as_utf8(line.substr(0, cut[0]));
    row.node_name = text_as_utf8(line.substr(cut[0] + 1, cut[1] - cut[0] - 1));
    row.time = *when;
    // The ids stay empty when the text does not start with a code.
    ids_from_code(row.text, row);
    return row;
}

}
