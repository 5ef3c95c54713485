/*
 * Converts between the panel's LocalTime fields, the machine's clock and a naive count of seconds.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace halcyr::platform {

LocalTime SystemClock::local_time() const
{
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    // struct tm counts years from 1900 and months from 0; both are shifted here to a full year and
    // 1..12.
    return { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec };
}

std::time_t machine_time(const LocalTime& t)
{
    std::tm tm {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1; // the zone's rules decide
    // mktime also normalises out-of-range fields, so day 32 of January comes out as 1 February.
    return std::mktime(&tm);
}

std::int64_t naive_seconds(const LocalTime& t)
{
    using namespace std::chrono;
    const sys_days day = year { t.year } / month { static_cast<unsigned>(t.month) } / static_cast<unsigned>(t.day);
    // Days since 1970-01-01 times 86400, plus the time of day: 1970-01-02 00:00:01 gives 86401.
    return static_cast<std::int64_t>(day.time_since_epoch().count()) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

LocalTime from_naive_seconds(std::int64_t seconds)
{
    using namespace std::chrono;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Integer division truncates toward zero, so a negative rest is moved into the previous day:
    // -1 gives day -1 and rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const year_month_day ymd { sys_days { std::chrono::days { days } } };
    return { static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
        static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
        static_cast<int>(rest % 60) };
}

bool valid_local_time(const LocalTime& t)
{
    using namespace std::chrono;
    // Checked first so the casts to unsigned below never wrap a negative month or day; ok() then
    // catches days such as 30 February.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31)
        return false;
    const year_month_day ymd { year { t.year }, month { static_cast<unsigned>(t.month) }, day { static_cast<unsigned>(t.day) } };
    return ymd.ok() && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60;
}

}
