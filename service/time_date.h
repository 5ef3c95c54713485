#pragma once

#include "platform/clock.h"

#include <string>
#include <string_view>

// Set Time / Date (dialog 199): the panel's clock as the operator steps it,
// with the hour held as 1 to 12 and AM / PM.
namespace halcyr::service {

enum class TimeField { Month, Day, Year, Weekday, Hour, Minute };

struct TimeDateEdit {
    static constexpr int kFirstYear = 2000;
    static constexpr int kLastYear = 2050;

    int month = 1;   // 1..12
    int day = 1;     // 1..31, whatever the month
    int year = kFirstYear;
    int weekday = 0; // 0 Sunday .. 6 Saturday
    int hour = 12;   // 1..12
    int minute = 0;  // 0..59
    bool pm = false;
    int second = 0;  // as read at opening; set with the rest

    // The working copy of `now`: 0:xx is 12 AM, 12:xx is 12 PM. A year
    // outside 2000..2050 starts at the nearer end.
    static TimeDateEdit from(const platform::LocalTime& now);

    // UP and DOWN: each field wraps at its ends.
    void up(TimeField field);
    void down(TimeField field);

    // ACCEPT: back to a 24-hour time, with the day pulled back to the
    // month's last (31 February is 28 or 29 February). The day of the week
    // follows from the date; the machine's clock keeps no other.
    platform::LocalTime to_local_time() const;
};

// What a field's box shows: " MARCH", " 14", " 2024", " THURSDAY", " 7", " 5".
std::string field_text(const TimeDateEdit& edit, TimeField field);
// "AM" or "PM".
std::string_view am_pm_text(bool pm);

// 0 Sunday .. 6 Saturday.
int day_of_week(const platform::LocalTime& t);
// " SUNDAY" .. " SATURDAY" and " JANUARY" .. " DECEMBER"; empty when out of range.
std::string_view day_name(int weekday);
std::string_view month_name(int month);

}
