/*
 * Checks how LongTermDays and SampleYears fill in the missing part of each record's date from the
 * order of the records and one anchor time. Each case first feeds every record to count, then
 * anchors once, then asks for each record's full date or year. LongTermDays takes each record's
 * time of day in seconds and is anchored to the file's end time. SampleYears takes each record's
 * month and day and is anchored to a start time taken from the file's name or, failing that, to an
 * end time from its modification time. Each case names itself with SCOPED_TRACE, so a failure says
 * which one.
 */
#include "export/record_dates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::exporter {
namespace {

using platform::LocalTime;

// A record's time of day as the record stores it, with no date.
struct Tod {
    int hour, minute, second;
};

// Formats a time as "YYYY-MM-DD hh:mm:ss" so that whole lists of dates compare as strings and a
// failure prints readable dates.
std::string text(const LocalTime& t)
{
    char s[32];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return s;
}

// The expected dates show the rule. A drop in the time of day of 40 minutes, or of just under an
// hour when daylight saving ends, stays on the same day. A larger drop, such as 16:00 to 06:00,
// starts a new day. Days are then counted back from the end time, so records 22:00, 03:00, 23:00
// and 01:00 ending 2011-08-03 run from 08-01 to 08-03.
TEST(LongTermDays, EachRecordsDayFollowsTheTimesOfDayInFileOrder)
{
    struct Case {
        const char* what;
        std::vector<Tod> records;
        LocalTime end; // when the file was copied or last written
        std::vector<std::string> dates;
    };
    // In "over midnight", 23:58 then 00:05 is a new day, so 00:05 takes the end's date 2007-03-06
    // and 23:58 the day before. In "copied just after midnight", 23:55 lies after the end's 00:10,
    // so it falls on the day before.
    const Case cases[] = {
        { "over midnight", { { 23, 58, 0 }, { 0, 5, 0 } }, { 2007, 3, 6, 0, 10, 0 }, { "2007-03-05 23:58:00", "2007-03-06 00:05:00" } },
        { "daylight saving ends: the hour repeats on the same day",
            { { 0, 50, 0 }, { 1, 30, 0 }, { 1, 59, 50 }, { 1, 0, 10 }, { 1, 30, 0 }, { 2, 0, 0 } }, { 2024, 11, 3, 2, 10, 0 },
            { "2024-11-03 00:50:00", "2024-11-03 01:30:00", "2024-11-03 01:59:50", "2024-11-03 01:00:10", "2024-11-03 01:30:00",
                "2024-11-03 02:00:00" } },
        { "a clock set back 40 minutes stays on its day", { { 10, 0, 0 }, { 10, 30, 0 }, { 9, 50, 0 } }, { 2024, 5, 3, 12, 0, 0 },
            { "2024-05-03 10:00:00", "2024-05-03 10:30:00", "2024-05-03 09:50:00" } },
        { "idle overnight", { { 16, 0, 0 }, { 6, 0, 0 }, { 7, 0, 0 } }, { 2024, 5, 3, 12, 0, 0 },
            { "2024-05-02 16:00:00", "2024-05-03 06:00:00", "2024-05-03 07:00:00" } },
        { "copied just after midnight: the last record is the day before", { { 23, 0, 0 }, { 23, 55, 0 } }, { 2007, 3, 6, 0, 10, 0 },
            { "2007-03-05 23:00:00", "2007-03-05 23:55:00" } },
        { "the file ends within the hour the clock went back", { { 1, 50, 0 } }, { 2024, 11, 3, 1, 20, 0 }, { "2024-11-03 01:50:00" } },
        { "several days", { { 22, 0, 0 }, { 3, 0, 0 }, { 23, 0, 0 }, { 1, 0, 0 } }, { 2011, 8, 3, 6, 0, 0 },
            { "2011-08-01 22:00:00", "2011-08-02 03:00:00", "2011-08-02 23:00:00", "2011-08-03 01:00:00" } },
        { "over the end of February in a leap year", { { 23, 0, 0 }, { 1, 0, 0 }, { 23, 0, 0 }, { 1, 0, 0 } }, { 2024, 3, 1, 2, 0, 0 },
            { "2024-02-28 23:00:00", "2024-02-29 01:00:00", "2024-02-29 23:00:00", "2024-03-01 01:00:00" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LongTermDays days;
        // The time of day in seconds since midnight, e.g. 23:58:00 gives 23*3600 + 58*60 = 86280.
        for (const Tod& t : c.records)
            days.count(t.hour * 3600 + t.minute * 60 + t.second);
        // Every record is counted before the anchor is set, and no date is asked before it, the
        // order each case keeps.
        days.anchor_end(c.end);
        std::vector<std::string> dates;
        for (const Tod& t : c.records)
            dates.push_back(text(days.date(t.hour, t.minute, t.second)));
        EXPECT_EQ(dates, c.dates);
    }
}

// A year is chosen per record so that it lands nearest the record before it. For example, 12-31
// then 01-01 named 2007-12-31 give 2007 then 2008. A clock set back over New Year gives 01-01,
// 12-31, 01-01 → 2025, 2024, 2025 from the anchor 2025-01-01.
TEST(SampleYears, EachRecordTakesTheYearNearestTheOneBefore)
{
    struct Day {
        int month, day;
    };
    struct Case {
        const char* what;
        std::vector<Day> records;
        std::optional<LocalTime> named;    // the file's name, when it dates the file
        std::optional<LocalTime> modified; // otherwise its modification time
        std::vector<int> years;
    };
    const Case cases[] = {
        { "over New Year", { { 12, 31 }, { 1, 1 } }, LocalTime { 2007, 12, 31, 23, 50, 0 }, {}, { 2007, 2008 } },
        { "a clock set back a day before the first record", { { 3, 4 }, { 3, 5 } }, LocalTime { 2024, 3, 5, 10, 0, 0 }, {}, { 2024, 2024 } },
        { "a clock set back a day in the file", { { 3, 5 }, { 3, 6 }, { 3, 5 } }, LocalTime { 2024, 3, 5, 10, 0, 0 }, {}, { 2024, 2024, 2024 } },
        { "a clock set back over New Year", { { 1, 1 }, { 12, 31 }, { 1, 1 } }, LocalTime { 2025, 1, 1, 0, 0, 0 }, {}, { 2025, 2024, 2025 } },
        { "a file started just before New Year", { { 1, 1 } }, LocalTime { 2007, 12, 31, 23, 59, 59 }, {}, { 2008 } },
        { "dated from its modification time over New Year", { { 12, 30 }, { 1, 2 } }, {}, LocalTime { 2009, 1, 3, 0, 0, 0 }, { 2008, 2009 } },
        { "modified just after New Year", { { 12, 31 } }, {}, LocalTime { 2009, 1, 1, 0, 5, 0 }, { 2008 } },
        { "February 29", { { 2, 28 }, { 2, 29 }, { 3, 1 } }, LocalTime { 2024, 2, 28, 0, 0, 0 }, {}, { 2024, 2024, 2024 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleYears years;
        for (const Day& d : c.records)
            years.count(d.month, d.day);
        // A name anchors the first record's date, while a modification time anchors the last. From
        // 2009-01-03, the last record 01-02 takes 2009 and the 12-30 before it takes 2008.
        if (c.named)
            years.anchor_start(*c.named);
        else
            years.anchor_end(*c.modified);
        std::vector<int> got;
        for (const Day& d : c.records)
            got.push_back(years.year(d.month, d.day));
        EXPECT_EQ(got, c.years);
    }
}

}
}
