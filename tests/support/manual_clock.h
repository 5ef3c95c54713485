#pragma once

#include "platform/clock.h"
#include "platform/panel_clock.h"

#include <string>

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

// The machine's clock for a PanelClock: set by hand, and settable by the
// panel only when the test says it may be.
class ManualSystemTime final : public platform::SystemTime {
public:
    explicit ManualSystemTime(platform::LocalTime start = { 2007, 3, 5, 15, 7, 42 }) : m_clock(start) { }

    platform::LocalTime now() const override { return m_clock.local_time(); }
    bool set(const platform::LocalTime& t, std::string& reason) override
    {
        ++m_set_attempts;
        if (!m_permitted) {
            reason = "not permitted";
            return false;
        }
        m_clock.set(t);
        return true;
    }

    void permit(bool permitted) { m_permitted = permitted; }
    void advance(long long seconds) { m_clock.advance(seconds); }
    int set_attempts() const { return m_set_attempts; }

private:
    ManualClock m_clock;
    bool m_permitted = false;
    int m_set_attempts = 0;
};

}
