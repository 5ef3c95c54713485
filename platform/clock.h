#pragma once

#include <cstdint>
#include <ctime>

namespace halcyr::platform {

struct LocalTime {
    int year = 2000; // full year
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const LocalTime&) const = default;
};

// The panel's one source of time, so tests can set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime local_time() const = 0;
};

class SystemClock final : public Clock {
public:
    LocalTime local_time() const override;
};

// Local times as a count of seconds, for ordering and for stepping by
// seconds or days. The count is naive (no time zone, no daylight saving),
// as the panel's records are.
std::int64_t naive_seconds(const LocalTime& t);
LocalTime from_naive_seconds(std::int64_t seconds);

// The machine's time for a local time, by the zone's rules (daylight
// saving included); -1 when the machine cannot represent it.
std::time_t machine_time(const LocalTime& t);

// True when the fields name a real date and time of day.
bool valid_local_time(const LocalTime& t);

}
