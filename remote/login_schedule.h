#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace halcyr::remote {

// When a password may be checked. Wrong passwords slow further checks
// down rather than lock anyone out: from one address, each check after the
// first few failures waits longer, up to a couple of seconds; from all
// addresses together, many failures within a minute space every check out,
// up to a second. Waiting attempts go in order of how much their address
// tried lately (attempts within a minute, refused ones too, and failures),
// least first, among equals the newest first, and each address's own in
// the order they came: the owner on a quiet address is checked next however
// many guesses wait, and one who shares the guesser's address still gets a
// turn within a few seconds. At most a few checks run at once. A right
// password forgets its address's failures, never the count from all.
// Times are milliseconds of a steady clock, given by the caller; not
// thread-safe (LoginGate locks it).
class LoginSchedule {
public:
    using Ms = std::int64_t;

    static constexpr int kFreeFailuresPerAddress = 3;
    static constexpr Ms kFirstAddressDelay = 250;
    static constexpr Ms kMostAddressDelay = 2000;
    // An address's failures are forgotten after this long without one.
    static constexpr Ms kAddressMemory = 15 * 60 * 1000;
    static constexpr int kFreeFailuresInAll = 5;
    static constexpr Ms kDelayStepInAll = 200;
    static constexpr Ms kMostDelayInAll = 1000;
    static constexpr Ms kWindowInAll = 60 * 1000;
    static constexpr int kMostAtOnce = 2;
    static constexpr std::size_t kMostWaiting = 16;
    static constexpr std::size_t kMostWaitingPerAddress = 4;
    static constexpr std::size_t kMaxAddresses = 4096;
    // A burst of failures from one address is logged at most this often.
    static constexpr Ms kLogEvery = 10 * 1000;

    enum class Outcome { Right, Wrong, NotChecked };

    // What the log should say after a finished check; each fires once per burst.
    struct Notice {
        int wrong_to_log = 0;           // failures from the address not logged yet
        bool address_limit_reached = false;
        bool limit_in_all_reached = false;
    };

    enum class Turn { Wait, Go, Refused };

    // A new attempt from `address`: its ticket, or nothing when too many
    // wait already (it is refused at once). When the queue is full, a
    // newcomer takes the place of the longest waiting attempt of an address
    // that tried as much or more, which is refused.
    std::optional<std::uint64_t> arrive(const std::string& address, Ms now);
    // Lets in what may start at `now`; whether `ticket` may run its check.
    Turn may_start(std::uint64_t ticket, Ms now);
    // When another attempt may be let in (a time in the past: now).
    Ms next_look(Ms now) const;
    // The attempt gave up waiting (no check ran).
    void give_up(std::uint64_t ticket);
    Notice finish(std::uint64_t ticket, Outcome outcome, Ms now);

    int failures(const std::string& address, Ms now);
    // The order of waiting attempts: the address's failures and its attempts within a minute.
    int busyness(const std::string& address, Ms now);
    Ms address_delay(const std::string& address, Ms now);
    Ms delay_in_all(Ms now);
    std::size_t waiting() const;

private:
    struct Address {
        int failures = 0;
        Ms last_failure = 0;
        Ms next_start = 0;
        Ms logged_at = -kLogEvery;
        int unlogged = 0;
        bool limit_noted = false;
        std::deque<Ms> attempts; // within kWindowInAll, at most kMostCounted
    };
    static constexpr std::size_t kMostCounted = 256;
    struct Attempt {
        std::uint64_t ticket;
        std::string address;
        bool started = false;
    };

    Address& address_entry(const std::string& address, Ms now);
    void forget_old(Ms now);
    static Ms delay_for(int failures);

    std::map<std::string, Address> m_addresses;
    std::deque<Ms> m_failures_in_all;
    std::deque<Attempt> m_attempts; // in order of arrival
    std::uint64_t m_next_ticket = 1;
    int m_running = 0;
    Ms m_next_start_in_all = 0;
    bool m_limit_in_all_noted = false;
};

}
