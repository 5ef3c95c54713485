#pragma once

#include <cstdint>

namespace halcyr::platform {

struct LocalTime {
    int year = 2000; // full year
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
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

}
