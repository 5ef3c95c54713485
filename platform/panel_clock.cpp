/*
 * Keeps the panel's time as the machine's time plus an offset in seconds. The constructor loads
 * the offset from the settings once, and local_time() adds it on each read. set_local_time() first
 * tries the machine's clock in SystemWherePermitted mode, and otherwise stores and saves a new
 * offset. The offset is atomic, so a reader on another thread sees either the old or the new value
 * without a lock.
 */
#include "platform/panel_clock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace halcyr::platform {

LocalTime HostSystemTime::now() const { return SystemClock().local_time(); }

bool HostSystemTime::set(const LocalTime& t, std::string& reason)
{
    const std::time_t when = machine_time(t);
    // A result of -1 is taken as a time the machine cannot hold.
    if (when == static_cast<std::time_t>(-1)) {
        reason = "the machine cannot represent that time";
        return false;
    }
    const timespec ts { when, 0 };
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
        // EPERM gets a reason in plain words; any other error gets the system's text.
        reason = errno == EPERM ? "this program may not set the machine's clock" : std::strerror(errno);
        return false;
    }
    return true;
}

PanelClock::PanelClock(SystemTime& system, SettingsStore* store, SetMode mode)
    : m_system(system)
    , m_store(store)
    , m_mode(mode)
{
    if (!m_store)
        return;
    if (std::optional<std::int64_t> saved = m_store->number(kOffsetSetting)) {
        // A value beyond the bound is logged and the offset stays zero.
        if (*saved >= -kMaxOffsetSeconds && *saved <= kMaxOffsetSeconds)
            m_offset.store(*saved);
        else
            std::fprintf(stderr, "panel clock: ignoring the saved offset of %lld seconds\n", static_cast<long long>(*saved));
    }
}

LocalTime PanelClock::local_time() const
{
    const std::int64_t offset = m_offset.load();
    const LocalTime now = m_system.now();
    // A zero offset returns the machine's time unchanged, skipping the round trip through naive
    // seconds.
    return offset == 0 ? now : from_naive_seconds(naive_seconds(now) + offset);
}

bool PanelClock::save_offset(std::int64_t offset)
{
    m_offset.store(offset);
    return !m_store || m_store->save_number(kOffsetSetting, offset);
}

PanelClock::SetResult PanelClock::set_local_time(const LocalTime& wanted)
{
    if (!valid_local_time(wanted))
        return { Outcome::Refused, "that is no date and time of day" };

    std::string why_not_system = "the panel keeps its own time";
    // In OffsetOnly mode, or when set() fails, why_not_system holds the reason shown with the
    // Offset outcome.
    if (m_mode == SetMode::SystemWherePermitted && m_system.set(wanted, why_not_system)) {
        // save_offset() has already put 0 in memory, so on failure the panel shows the right time
        // now, but the saved old offset comes back after a restart.
        if (m_offset.load() != 0 && !save_offset(0))
            return { Outcome::NotSaved, "the panel settings could not be written" };
        m_offset.store(0);
        return { Outcome::SystemClock, {} };
    }

    // Example: the machine says 10:00:00, and 10:05:00 on the same day is wanted, so the offset is
    // 300.
    const std::int64_t offset = naive_seconds(wanted) - naive_seconds(m_system.now());
    // This is the same bound the constructor applies, so an offset saved here always loads again.
    if (offset < -kMaxOffsetSeconds || offset > kMaxOffsetSeconds)
        return { Outcome::Refused, "that is too far from the machine's clock" };
    std::fprintf(stderr, "panel clock: the machine's clock is left as it is (%s); the panel runs %lld seconds apart from it\n",
        why_not_system.c_str(), static_cast<long long>(offset));
    // The new offset is in use even when saving fails, hence NotSaved rather than Refused.
    if (!save_offset(offset))
        return { Outcome::NotSaved, "the panel settings could not be written" };
    return { Outcome::Offset, why_not_system };
}

std::string set_time_problem(const PanelClock::SetResult& result)
{
    switch (result.outcome) {
    case PanelClock::Outcome::SystemClock:
    case PanelClock::Outcome::Offset:
        return {};
    case PanelClock::Outcome::NotSaved:
        return "The time and date are set for now, but could not be saved (" + result.detail
            + "). After a restart the panel's clock will be wrong: set it again.";
    case PanelClock::Outcome::Refused:
        return "The time and date were NOT set: " + result.detail + ".";
    }
    return {};
}

}
