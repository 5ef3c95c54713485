#pragma once

#include "platform/clock.h"

namespace halcyr::testing {

// A clock the test sets and moves on by hand.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(platform::LocalTime start = { 2007, 3, 5, 15, 7, 42 }) : m_now(start) { }

    platform::LocalTime local_time() const override { return m_now; }
    void set(const platform::LocalTime& t) { m_now = t; }
    void advance(long long seconds) { m_now = platform::from_naive_seconds(platform::naive_seconds(m_now) + seconds); }

private:
    platform::LocalTime m_now;
};

}
