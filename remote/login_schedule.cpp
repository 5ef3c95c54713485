#include "remote/login_schedule.h"

#include <algorithm>
#include <limits>

namespace halcyr::remote {

LoginSchedule::Ms LoginSchedule::delay_for(int failures)
{
    if (failures < kFreeFailuresPerAddress)
        return 0;
    const int doublings = std::min(failures - kFreeFailuresPerAddress, 16);
    return std::min(kFirstAddressDelay << doublings, kMostAddressDelay);
}

void LoginSchedule::forget_old(Ms now)
{
    while (!m_failures_in_all.empty() && m_failures_in_all.front() <= now - kWindowInAll)
        m_failures_in_all.pop_front();
    if (static_cast<int>(m_failures_in_all.size()) < kFreeFailuresInAll)
        m_limit_in_all_noted = false;
}

LoginSchedule::Address& LoginSchedule::address_entry(const std::string& address, Ms now)
{
    auto it = m_addresses.find(address);
    if (it != m_addresses.end()) {
        if (it->second.failures > 0 && now - it->second.last_failure >= kAddressMemory)
            it->second = Address {};
        return it->second;
    }
    if (m_addresses.size() >= kMaxAddresses) {
        // The longest quiet address without a waiting attempt goes.
        auto oldest = m_addresses.end();
        for (auto a = m_addresses.begin(); a != m_addresses.end(); ++a) {
            const bool waits = std::any_of(m_attempts.begin(), m_attempts.end(), [&](const Attempt& x) { return x.address == a->first; });
            if (!waits && (oldest == m_addresses.end() || a->second.last_failure < oldest->second.last_failure))
                oldest = a;
        }
        if (oldest != m_addresses.end())
            m_addresses.erase(oldest);
    }
    return m_addresses[address];
}

int LoginSchedule::failures(const std::string& address, Ms now) { return address_entry(address, now).failures; }

int LoginSchedule::busyness(const std::string& address, Ms now)
{
    Address& entry = address_entry(address, now);
    while (!entry.attempts.empty() && entry.attempts.front() <= now - kWindowInAll)
        entry.attempts.pop_front();
    return entry.failures + static_cast<int>(entry.attempts.size());
}

LoginSchedule::Ms LoginSchedule::address_delay(const std::string& address, Ms now) { return delay_for(failures(address, now)); }

LoginSchedule::Ms LoginSchedule::delay_in_all(Ms now)
{
    forget_old(now);
    const int over = static_cast<int>(m_failures_in_all.size()) - kFreeFailuresInAll + 1;
    return over <= 0 ? 0 : std::min<Ms>(over * kDelayStepInAll, kMostDelayInAll);
}

std::size_t LoginSchedule::waiting() const
{
    return static_cast<std::size_t>(std::count_if(m_attempts.begin(), m_attempts.end(), [](const Attempt& a) { return !a.started; }));
}

std::optional<std::uint64_t> LoginSchedule::arrive(const std::string& address, Ms now)
{
    // Refused attempts count too: a flood's address goes last.
    Address& entry = address_entry(address, now);
    entry.attempts.push_back(now);
    if (entry.attempts.size() > kMostCounted)
        entry.attempts.pop_front();
    const auto same = std::count_if(m_attempts.begin(), m_attempts.end(), [&](const Attempt& a) { return !a.started && a.address == address; });
    if (static_cast<std::size_t>(same) >= kMostWaitingPerAddress)
        return std::nullopt;
    const int mine = busyness(address, now);
    if (waiting() >= kMostWaiting) {
        // The one that waited longest of those whose address tried most,
        // if that is no less than the newcomer's own.
        auto worst = m_attempts.end();
        int worst_busyness = mine - 1;
        for (auto a = m_attempts.begin(); a != m_attempts.end(); ++a) {
            const int busy = a->started || a->address == address ? -1 : busyness(a->address, now);
            if (busy > worst_busyness) {
                worst = a;
                worst_busyness = busy;
            }
        }
        if (worst == m_attempts.end())
            return std::nullopt;
        m_attempts.erase(worst);
    }
    m_attempts.push_back({ m_next_ticket, address, false });
    return m_next_ticket++;
}

LoginSchedule::Turn LoginSchedule::may_start(std::uint64_t ticket, Ms now)
{
    while (m_running < kMostAtOnce && now >= m_next_start_in_all) {
        // Each address's attempts go in the order they came. Of the
        // addresses that may go now, the one that tried least; among equals
        // the one whose attempt came last: one who waits long is more likely
        // a flood than one who just came.
        Attempt* best = nullptr;
        int best_busyness = 0;
        for (auto it = m_attempts.begin(); it != m_attempts.end(); ++it) {
            Attempt& a = *it;
            if (a.started || address_entry(a.address, now).next_start > now)
                continue;
            if (std::any_of(m_attempts.begin(), it, [&](const Attempt& b) { return !b.started && b.address == a.address; }))
                continue;
            const int busy = busyness(a.address, now);
            if (!best || busy <= best_busyness) {
                best = &a;
                best_busyness = busy;
            }
        }
        if (!best)
            break;
        best->started = true;
        ++m_running;
        // An address's checks are spaced from the last answer too (finish()).
        Address& entry = address_entry(best->address, now);
        entry.next_start = now + delay_for(entry.failures);
        m_next_start_in_all = now + delay_in_all(now);
    }
    const auto it = std::find_if(m_attempts.begin(), m_attempts.end(), [&](const Attempt& a) { return a.ticket == ticket; });
    if (it == m_attempts.end())
        return Turn::Refused; // its place went to an address that failed less
    return it->started ? Turn::Go : Turn::Wait;
}

LoginSchedule::Ms LoginSchedule::next_look(Ms now) const
{
    if (m_running >= kMostAtOnce)
        return std::numeric_limits<Ms>::max(); // a finished check wakes the waiters
    Ms soonest = std::numeric_limits<Ms>::max();
    for (const Attempt& a : m_attempts) {
        if (a.started)
            continue;
        const auto entry = m_addresses.find(a.address);
        const Ms at = entry == m_addresses.end() ? now : entry->second.next_start;
        soonest = std::min(soonest, std::max(at, m_next_start_in_all));
    }
    return soonest;
}

void LoginSchedule::give_up(std::uint64_t ticket)
{
    const auto it = std::find_if(m_attempts.begin(), m_attempts.end(), [&](const Attempt& a) { return a.ticket == ticket; });
    if (it == m_attempts.end())
        return;
    if (it->started)
        --m_running;
    m_attempts.erase(it);
}

LoginSchedule::Notice LoginSchedule::finish(std::uint64_t ticket, Outcome outcome, Ms now)
{
    Notice notice;
    const auto it = std::find_if(m_attempts.begin(), m_attempts.end(), [&](const Attempt& a) { return a.ticket == ticket; });
    if (it == m_attempts.end())
        return notice;
    const std::string address = it->address;
    if (it->started)
        --m_running;
    m_attempts.erase(it);

    Address& entry = address_entry(address, now);
    if (outcome == Outcome::Right) {
        // The owner is in: this address starts afresh. The count from all
        // addresses stays, or a guesser who also knows one password could
        // clear it.
        entry = Address {};
        return notice;
    }
    if (outcome != Outcome::Wrong)
        return notice;
    ++entry.failures;
    entry.last_failure = now;
    // The pause runs from the answer, however long the check took.
    entry.next_start = std::max(entry.next_start, now + delay_for(entry.failures));
    ++entry.unlogged;
    if (now - entry.logged_at >= kLogEvery) {
        notice.wrong_to_log = entry.unlogged;
        entry.unlogged = 0;
        entry.logged_at = now;
    }
    if (delay_for(entry.failures) >= kMostAddressDelay && !entry.limit_noted) {
        entry.limit_noted = true;
        notice.address_limit_reached = true;
    }
    // From all addresses the checks are spaced from each other's start
    // only: a slow check does not slow the owner's turn as well.
    m_failures_in_all.push_back(now);
    if (delay_in_all(now) >= kMostDelayInAll && !m_limit_in_all_noted) {
        m_limit_in_all_noted = true;
        notice.limit_in_all_reached = true;
    }
    return notice;
}

}
