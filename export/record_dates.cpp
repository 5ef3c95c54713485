/*
 * Implements the two-pass dating. count() adds up the day or year steps over all records, and an
 * anchor turns a known end or start moment into the first record's day or year. date() and year()
 * then replay the same steps record by record. m_previous is cleared at each anchor so that the
 * replay starts fresh.
 */
#include "export/record_dates.h"

namespace halcyr::exporter {

namespace {

constexpr std::int64_t kDay = 86400;

int tod_seconds(int hour, int minute, int second) { return hour * 3600 + minute * 60 + second; }

}

void LongTermDays::count(int tod)
{
    // 23:50 (85800) followed by 00:10 (600) falls back 85200 seconds, more than 3600, so it is one
    // more day.
    if (m_last && next_day(*m_last, tod))
        ++m_steps;
    m_last = tod;
}

void LongTermDays::anchor_end(const platform::LocalTime& end)
{
    std::int64_t steps = m_steps;
    // The end itself can step: a last record at 23:50 and an end at 00:30 put the last record on
    // the day before the end's day.
    if (m_last && next_day(*m_last, tod_seconds(end.hour, end.minute, end.second)))
        ++steps;
    // Example: three steps counted, with the end on the 5th: the first record's midnight is that
    // of the 2nd.
    m_day = platform::naive_seconds({ end.year, end.month, end.day, 0, 0, 0 }) - steps * kDay;
    m_previous.reset();
}

platform::LocalTime LongTermDays::date(int hour, int minute, int second)
{
    const int tod = tod_seconds(hour, minute, second);
    if (m_previous && next_day(*m_previous, tod))
        m_day += kDay;
    m_previous = tod;
    // The record's moment is its day's midnight plus its time of day, in naive seconds.
    return platform::from_naive_seconds(m_day + tod);
}

int SampleYears::day_of_year(int month, int day)
{
    // Counted in a leap year, so that February 29 has its place.
    static constexpr int kBefore[] = { 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335 };
    // March 1 gives 60 + 0 = 60; the % 12 keeps the index inside the table.
    return kBefore[(month - 1) % 12] + day - 1;
}

int SampleYears::year_step(int previous, int day_of_year)
{
    constexpr int kHalfYear = 183;
    // Previous Dec 31 (365) and then Jan 1 (0): 365 > 183, so the year moves forward by one; the
    // reverse order moves it back.
    if (previous - day_of_year > kHalfYear)
        return 1;
    if (day_of_year - previous > kHalfYear)
        return -1;
    return 0;
}

void SampleYears::count(int month, int day)
{
    const int d = day_of_year(month, day);
    if (m_last)
        m_steps += year_step(*m_last, d);
    else
        m_first = d;
    m_last = d;
}

void SampleYears::anchor_start(const platform::LocalTime& named)
{
    // A name on Dec 31 with a first record on Jan 2 gives +1, the next year; a name on Jan 2 with
    // a first record on Dec 30 gives -1.
    m_year = named.year + (m_first ? year_step(day_of_year(named.month, named.day), *m_first) : 0);
    m_previous.reset();
}

void SampleYears::anchor_end(const platform::LocalTime& modified)
{
    // With no records counted, the year is simply the modification time's year.
    if (!m_last) {
        m_year = modified.year;
    } else {
        // The year of the last record, then back over the steps between.
        const int last_year = modified.year - year_step(*m_last, day_of_year(modified.month, modified.day));
        m_year = static_cast<int>(last_year - m_steps);
    }
    m_previous.reset();
}

int SampleYears::year(int month, int day)
{
    const int d = day_of_year(month, day);
    if (m_previous)
        m_year += year_step(*m_previous, d);
    m_previous = d;
    return m_year;
}

}
