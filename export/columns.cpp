/*
 * Holds the column list of each export kind and the writers of the date and time cells. columns_of
 * picks a kind's list, and short-term and graph share one. write_date_time always fills two cells
 * and write_moment one, so a row keeps its column count whether or not its time is known.
 */
#include "export/columns.h"

#include "export/source.h"

#include <cstdio>

namespace halcyr::exporter {

namespace {

const Column kHistoryColumns[] {
    { "date", false }, { "time", false }, { "code", false }, { "node_id", true }, { "warning_id", true }, { "node_name", false }, { "warning_text", false },
};
const Column kJournalColumns[] {
    { "date", false }, { "time", false }, { "parameter_id", true }, { "parameter", false }, { "before", false }, { "requested", false },
    { "before_bytes", false }, { "requested_bytes", false }, { "first_sent_at", false }, { "confirmed_at", false }, { "link_lost_at", false },
    { "ended_at", false }, { "outcome", false },
};
const Column kLongTermColumns[] {
    { "date", false }, { "time", false }, { "dryer_grain_temp_F", true }, { "incoming_grain_temp_F", true }, { "incoming_moisture_pct", true },
    { "discharge_grain_temp_F", true }, { "discharge_moisture_pct", true }, { "meter_roll_speed_rpm", true }, { "printer_bin_number", true },
};
const Column kSampleColumns[] {
    { "date", false }, { "time", false }, { "dryer_grain_temp_F", true }, { "incoming_grain_temp_F", true }, { "incoming_moisture_pct", true },
    { "discharge_grain_temp_F", true }, { "discharge_moisture_pct", true }, { "meter_roll_output_pct", true },
};

}

std::span<const Column> columns_of(Kind kind)
{
    // Every enumerator is listed and there is no default; any other value falls through to the
    // sample columns.
    switch (kind) {
    case Kind::History: return kHistoryColumns;
    case Kind::Journal: return kJournalColumns;
    case Kind::LongTerm: return kLongTermColumns;
    case Kind::ShortTerm:
    case Kind::Graph: break;
    }
    return kSampleColumns;
}

void write_date_time(TableWriter& writer, const std::optional<platform::LocalTime>& when)
{
    if (!when) {
        writer.null();
        writer.null();
        return;
    }
    // Written digit by digit: a full long-term log has 327,680 rows.
    const platform::LocalTime& t = *when;
    // Writes the last two digits of v: 7 gives "07" and 123 gives "23".
    auto two = [](char* at, int v) {
        at[0] = static_cast<char>('0' + v / 10 % 10);
        at[1] = static_cast<char>('0' + v % 10);
    };
    char date[16];
    // A year from 0 to 9999 is written as two pairs, 2024 as "20" then "24"; any other year goes
    // through snprintf.
    if (t.year >= 0 && t.year <= 9999) {
        two(date, t.year / 100);
        two(date + 2, t.year % 100);
        date[4] = '-';
        two(date + 5, t.month);
        date[7] = '-';
        two(date + 8, t.day);
        date[10] = 0;
    } else {
        std::snprintf(date, sizeof date, "%d-%02d-%02d", t.year, t.month, t.day);
    }
    // Eight characters of HH:MM:SS and a terminator, with the colons already in place.
    char time[9] = { 0, 0, ':', 0, 0, ':', 0, 0, 0 };
    two(time, t.hour);
    two(time + 3, t.minute);
    two(time + 6, t.second);
    writer.cell(date);
    writer.cell(time);
}

void write_moment(TableWriter& writer, const std::optional<platform::LocalTime>& when)
{
    if (!when) {
        // An empty text cell here, where write_date_time writes nulls.
        writer.cell("");
        return;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when->year, when->month, when->day, when->hour, when->minute, when->second);
    writer.cell(text);
}

}
