// A file given to halcyr-export as the shutdown history copied to a card as
// text, one warning a line. A line the reader accepts round-trips: written
// again from its fields ("text;node;Mar 05, 2007;3:07 PM;") it reads back
// as the same row.
#include "export/history_text.h"
#include "export_checks.h"

#include <cstdio>

namespace {

std::string line_of(const halcyr::exporter::HistoryTextRow& row)
{
    static constexpr const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const halcyr::platform::LocalTime& t = row.time;
    char when[64];
    std::snprintf(when, sizeof when, "%s %02d, %04d;%d:%02d %s;", kMonths[t.month - 1], t.day, t.year, t.hour % 12 == 0 ? 12 : t.hour % 12, t.minute,
                  t.hour < 12 ? "AM" : "PM");
    return row.text + ";" + row.node_name + ";" + when;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using halcyr::exporter::parse_history_line;
    halcyr::fuzz::check_export(halcyr::exporter::Kind::History, { data, size });

    halcyr::fuzz::FuzzInput in(data, size);
    while (!in.empty()) {
        std::string_view line = in.line();
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const auto row = parse_history_line(line);
        if (!row)
            continue;
        FUZZ_CHECK(halcyr::exporter::valid_utf8(row->text) && halcyr::exporter::valid_utf8(row->node_name));
        FUZZ_CHECK(row->time.month >= 1 && row->time.month <= 12 && row->time.second == 0);
        const auto again = parse_history_line(line_of(*row));
        FUZZ_CHECK(again && again->text == row->text && again->node_name == row->node_name && again->node_id == row->node_id
                   && again->warning_id == row->warning_id);
        FUZZ_CHECK(again->time.year == row->time.year && again->time.month == row->time.month && again->time.day == row->time.day
                   && again->time.hour == row->time.hour && again->time.minute == row->time.minute);
    }
    return 0;
}
