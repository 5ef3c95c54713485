/*
 * Keeps the Set Time / Date working copy. from() reads a LocalTime into a 12-hour TimeDateEdit.
 * up() and down() step one field within its range, wrapping at the ends. to_local_time() returns a
 * 24-hour LocalTime with the day fitted to the month. range_of and value_of map a TimeField to its
 * bounds and to its member, and must cover the same fields. The name tables and field_text give
 * the strings the dialog's boxes show.
 */
#include "service/time_date.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace halcyr::service {

namespace {

constexpr std::array<std::string_view, 7> kDayNames { " SUNDAY", " MONDAY", " TUESDAY", " WEDNESDAY", " THURSDAY", " FRIDAY", " SATURDAY" };
constexpr std::array<std::string_view, 12> kMonthNames { " JANUARY", " FEBRUARY", " MARCH", " APRIL", " MAY", " JUNE", " JULY",
    " AUGUST", " SEPTEMBER", " OCTOBER", " NOVEMBER", " DECEMBER" };

// One step of `value` within first..last, going round at the ends.
int step(int value, int first, int last, int by)
{
    const int span = last - first + 1;
    // Adding span before the second modulo keeps stepping down non-negative. Minute 0 down gives
    // ((0 - 1) % 60 + 60) % 60 = 59. Hour 12 up in 1..12 gives (12 % 12 + 12) % 12 = 0, so 1 + 0 =
    // 1.
    return first + (((value - first + by) % span) + span) % span;
}

struct Range {
    int first;
    int last;
};

Range range_of(TimeField field)
{
    switch (field) {
    case TimeField::Month: return { 1, 12 };
    case TimeField::Day: return { 1, 31 };
    case TimeField::Year: return { TimeDateEdit::kFirstYear, TimeDateEdit::kLastYear };
    case TimeField::Weekday: return { 0, 6 };
    case TimeField::Hour: return { 1, 12 };
    case TimeField::Minute: return { 0, 59 };
    }
    // Reached only for a value outside the enumerators; value_of's fallback below likewise.
    return { 0, 0 };
}

int& value_of(TimeDateEdit& edit, TimeField field)
{
    switch (field) {
    case TimeField::Month: return edit.month;
    case TimeField::Day: return edit.day;
    case TimeField::Year: return edit.year;
    case TimeField::Weekday: return edit.weekday;
    case TimeField::Hour: return edit.hour;
    case TimeField::Minute: return edit.minute;
    }
    return edit.minute;
}

int days_in_month(int year, int month)
{
    // year_month_day_last gives the month's last day, counting leap years: February 2024 gives 29,
    // February 2023 gives 28.
    const std::chrono::year_month_day_last last { std::chrono::year { year },
        std::chrono::month_day_last { std::chrono::month { static_cast<unsigned>(month) } } };
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

}

TimeDateEdit TimeDateEdit::from(const platform::LocalTime& now)
{
    TimeDateEdit e;
    // Each part is clamped, so a bad time still gives values in range. The weekday is computed
    // from the date, not read.
    e.month = std::clamp(now.month, 1, 12);
    e.day = std::clamp(now.day, 1, 31);
    e.year = std::clamp(now.year, kFirstYear, kLastYear);
    e.weekday = day_of_week(now);
    const int hour = std::clamp(now.hour, 0, 23);
    e.pm = hour >= 12;
    // 0:xx becomes 12 AM, 12:xx 12 PM, and 15:xx 3 PM.
    e.hour = hour % 12 == 0 ? 12 : hour % 12;
    e.minute = std::clamp(now.minute, 0, 59);
    e.second = std::clamp(now.second, 0, 59);
    return e;
}

void TimeDateEdit::up(TimeField field)
{
    const Range r = range_of(field);
    int& v = value_of(*this, field);
    // Clamping first makes an out-of-range value step from the nearer end. Day 40 counts as 31, so
    // UP gives 1.
    v = step(std::clamp(v, r.first, r.last), r.first, r.last, 1);
}

void TimeDateEdit::down(TimeField field)
{
    const Range r = range_of(field);
    int& v = value_of(*this, field);
    v = step(std::clamp(v, r.first, r.last), r.first, r.last, -1);
}

platform::LocalTime TimeDateEdit::to_local_time() const
{
    // 12 AM becomes hour 0, 12 PM 12, and 3 PM 15.
    const int hour12 = std::clamp(hour, 1, 12) % 12; // 12 counts as 0
    const int m = std::clamp(month, 1, 12);
    // The weekday is not carried over. The day is pulled back after the year and month, so 31
    // February 2023 becomes 28 February.
    return { year, m, std::clamp(day, 1, days_in_month(year, m)), pm ? hour12 + 12 : hour12, std::clamp(minute, 0, 59),
        std::clamp(second, 0, 59) };
}

std::string field_text(const TimeDateEdit& edit, TimeField field)
{
    switch (field) {
    case TimeField::Month: return std::string(month_name(edit.month));
    case TimeField::Weekday: return std::string(day_name(edit.weekday));
    // Numbers get a leading space to match the space-led names, with no zero padding: minute 5
    // shows as " 5".
    case TimeField::Day: return " " + std::to_string(edit.day);
    case TimeField::Year: return " " + std::to_string(edit.year);
    case TimeField::Hour: return " " + std::to_string(edit.hour);
    case TimeField::Minute: return " " + std::to_string(edit.minute);
    }
    return {};
}

std::string_view am_pm_text(bool pm) { return pm ? "PM" : "AM"; }

int day_of_week(const platform::LocalTime& t)
{
    using namespace std::chrono;
    // An invalid time gives Sunday (0) rather than being converted as a date.
    if (!platform::valid_local_time(t))
        return 0;
    const weekday wd { sys_days { std::chrono::year { t.year } / t.month / t.day } };
    // c_encoding counts Sunday as 0, matching TimeDateEdit::weekday and the name tables.
    return static_cast<int>(wd.c_encoding());
}

std::string_view day_name(int weekday) { return weekday >= 0 && weekday < 7 ? kDayNames[static_cast<std::size_t>(weekday)] : ""; }

std::string_view month_name(int month) { return month >= 1 && month <= 12 ? kMonthNames[static_cast<std::size_t>(month - 1)] : ""; }

}
