#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <optional>

namespace halcyr::exporter {

// Dates for records that carry only part of one. Both walk the records in
// file order twice: once to count (count()), then, after the anchor, to
// date (date()) the same records in the same order.

// Long-term records carry only the time of day. A record starts the next
// day when its time of day falls back by more than the largest step a
// clock makes on its own (daylight saving's hour) from the record before;
// a smaller fall-back (saving time ending, a clock set back a little) stays
// on the same day. The file's end (the moment it was copied, or its
// modification time) follows the last record by the same rule, so the last
// day is that moment's day, or the one before.
class LongTermDays {
public:
    static constexpr int kLargestClockStep = 3600;
    static bool next_day(int previous_tod, int tod) { return previous_tod - tod > kLargestClockStep; }

    void count(int tod);
    void anchor_end(const platform::LocalTime& end);
    platform::LocalTime date(int hour, int minute, int second);

private:
    std::int64_t m_steps = 0;
    std::optional<int> m_last;
    std::int64_t m_day = 0; // naive seconds of the current record's midnight
    std::optional<int> m_previous;
};

// Short-term and graph records carry month and day but no year. Each
// record takes the year that puts it nearest (within half a year) to the
// record before it: a log that runs over New Year moves to the next year,
// a clock set back a day or a month stays in the same one. The first record
// is nearest to the moment in the file's name, or, when the file is dated
// by its modification time, the last record is nearest to that.
class SampleYears {
public:
    void count(int month, int day);
    void anchor_start(const platform::LocalTime& named);
    void anchor_end(const platform::LocalTime& modified);
    int year(int month, int day);

private:
    // -1, 0 or +1: the year of a record at `day_of_year` after one at `previous`.
    static int year_step(int previous, int day_of_year);
    static int day_of_year(int month, int day);

    std::int64_t m_steps = 0;
    std::optional<int> m_first;
    std::optional<int> m_last;
    int m_year = 0;
    std::optional<int> m_previous;
};

}
