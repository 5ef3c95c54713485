/*
 * Tests LoginSchedule, which admits password checks from addresses. arrive hands out a ticket or
 * refuses; may_start answers Go, Refused or wait for a ticket; finish reports the outcome and
 * returns notices. A Simulation drives many clients through that cycle in 10 ms steps, so delays,
 * queueing and the cap on concurrent checks can be measured over simulated minutes. Direct tests
 * cover per-address and overall delays, their fading, queue eviction, once-per-burst notices and
 * the bound on remembered addresses.
 */
#include "remote/login_schedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halcyr::remote {
namespace {

using Ms = LoginSchedule::Ms;
using Outcome = LoginSchedule::Outcome;

// Clients that send a password, wait for their answer and send again after
// a pause, against one schedule, in 10 ms steps. A check takes `check_ms`.
struct Client {
    std::string address;
    Ms pause = 200;
    bool right = false;
    // What happened to it.
    std::optional<std::uint64_t> ticket;
    // Reset at every arrive, so each entry in waits is measured from the latest try, not the
    // first.
    Ms arrived_at = -1;
    // Holds -1 while no check runs; otherwise it is the step at which run_until calls finish for
    // this client.
    Ms running_until = -1;
    // This is the earliest step at which the client arrives again. A right password sets it to the
    // run's end, so a right client logs in once per run.
    Ms next_at = 0;
    int checks = 0;
    // Counts refusals both from arrive and from may_start.
    int refused = 0;
    std::vector<Ms> waits; // from arrival to the start of its check
};

// Owns one LoginSchedule and all clients. m_now only moves forward, so a second run_until
// continues the same timeline.
class Simulation {
public:
    explicit Simulation(Ms check_ms = 100)
        : m_check_ms(check_ms)
    {
    }

    // Returns a reference into m_clients, so reserve must be called first with the full count.
    // Otherwise a later emplace_back may reallocate and leave earlier references dangling.
    Client& add(const std::string& address, Ms pause, bool right = false, Ms first_at = 0)
    {
        Client& c = m_clients.emplace_back();
        c.address = address;
        c.pause = pause;
        c.right = right;
        c.next_at = first_at;
        return c;
    }

    void run_until(Ms end)
    {
        // Each step runs in two passes. The first finishes checks whose time is up and lets idle
        // clients arrive. The second asks may_start for every waiting ticket, so a slot freed this
        // step is already free when the next check asks to start.
        for (; m_now < end; m_now += 10) {
            for (Client& c : m_clients) {
                if (c.running_until >= 0 && m_now >= c.running_until) {
                    // The outcome follows the client's right flag, and the ticket is released
                    // before the client may arrive again.
                    m_schedule.finish(*c.ticket, c.right ? Outcome::Right : Outcome::Wrong, m_now);
                    c.ticket.reset();
                    c.running_until = -1;
                    c.next_at = c.right ? end : m_now + c.pause;
                }
                // arrive may return no ticket. The client then counts a refusal and retries after
                // its pause.
                if (!c.ticket && c.running_until < 0 && m_now >= c.next_at) {
                    c.ticket = m_schedule.arrive(c.address, m_now);
                    c.arrived_at = m_now;
                    if (!c.ticket) {
                        ++c.refused;
                        c.next_at = m_now + c.pause;
                    }
                }
            }
            for (Client& c : m_clients) {
                if (!c.ticket || c.running_until >= 0)
                    continue;
                // A wait answer leaves the ticket held, so it is asked again next step. Go starts
                // a check lasting m_check_ms. Refused drops the ticket and schedules a retry after
                // the pause.
                const LoginSchedule::Turn turn = m_schedule.may_start(*c.ticket, m_now);
                if (turn == LoginSchedule::Turn::Go) {
                    c.running_until = m_now + m_check_ms;
                    // The wait includes every step spent waiting between arrive and Go.
                    c.waits.push_back(m_now - c.arrived_at);
                    ++c.checks;
                } else if (turn == LoginSchedule::Turn::Refused) {
                    c.ticket.reset();
                    ++c.refused;
                    c.next_at = m_now + c.pause;
                }
            }
        }
    }

    Client& client(std::size_t i) { return m_clients[i]; }
    int checks_in_all() const
    {
        int n = 0;
        for (const Client& c : m_clients)
            n += c.checks;
        return n;
    }
    LoginSchedule& schedule() { return m_schedule; }
    Ms now() const { return m_now; }

private:
    Ms m_check_ms;
    Ms m_now = 0;
    LoginSchedule m_schedule;
    std::vector<Client> m_clients; // reserved: references stay valid
public:
    void reserve(std::size_t n) { m_clients.reserve(n); }
};

TEST(LoginSchedule, TheOwnerOnTheGuessersOwnAddressGetsInWithinSeconds)
{
    Simulation sim;
    sim.reserve(2);
    // The guesser retries 200 ms after each answer. The owner shares its address, never pauses and
    // first arrives at 30 s, halfway through the run.
    Client& guesser = sim.add("10.0.0.7", 200);
    Client& owner = sim.add("10.0.0.7", 0, true, 30'000);
    sim.run_until(60'000);
    ASSERT_EQ(owner.checks, 1) << "the right password was checked";
    EXPECT_LE(owner.waits[0], 4'000) << "within a few seconds, while the guessing goes on";
    // Without a delay the guesser would have had about 200 checks: about
    // one in 2 s, and the free ones twice (the owner's login starts the
    // address afresh).
    EXPECT_LE(guesser.checks, 60 / 2 + 2 * (LoginSchedule::kFreeFailuresPerAddress + 4));
    EXPECT_GE(guesser.checks, 20) << "slowed, not locked out";
}

TEST(LoginSchedule, AFloodFromManyAddressesIsSlowedAndTheOwnerGoesFirst)
{
    Simulation sim;
    sim.reserve(21);
    for (int i = 2; i <= 21; ++i)
        sim.add("127.0.0." + std::to_string(i), 0);
    Client& owner = sim.add("127.0.0.1", 0, true, 20'000);
    sim.run_until(30'000);
    ASSERT_EQ(owner.checks, 1);
    // The owner's wait is bounded by one overall spacing, one 100 ms check already running, and
    // one 10 ms simulation step.
    EXPECT_LE(owner.waits[0], LoginSchedule::kMostDelayInAll + 100 + 10) << "one spacing and one running check at most";
    // One check a second once the flood is on, after the free ones and a
    // short ramp: about 35 in 30 s (unpaced, 300 at 2 at once).
    EXPECT_LE(sim.checks_in_all(), 30 + LoginSchedule::kFreeFailuresInAll + 5);
    // After 10 s of the owner's turn and the ongoing flood, the overall delay must sit at its
    // ceiling.
    EXPECT_EQ(sim.schedule().delay_in_all(sim.now()), LoginSchedule::kMostDelayInAll);
}

TEST(LoginSchedule, ARightPasswordForgetsItsAddressButNotTheCountFromAll)
{
    LoginSchedule s;
    Ms now = 0;
    // attempt arrives, then advances now to next_look until may_start gives Go, and only then
    // finishes with the given outcome.
    auto attempt = [&](const std::string& address, Outcome outcome) {
        const auto ticket = s.arrive(address, now);
        ASSERT_TRUE(ticket);
        while (s.may_start(*ticket, now) != LoginSchedule::Turn::Go)
            now = std::max(now + 1, s.next_look(now));
        s.finish(*ticket, outcome, now);
    };
    for (int i = 0; i < 12; ++i)
        attempt("10.0.0.9", Outcome::Wrong);
    EXPECT_EQ(s.failures("10.0.0.9", now), 12);
    // Twelve failures are already enough to reach the per-address ceiling.
    EXPECT_EQ(s.address_delay("10.0.0.9", now), LoginSchedule::kMostAddressDelay);
    // The overall delay is recorded here to show that the right password below leaves it
    // unchanged.
    const Ms in_all = s.delay_in_all(now);
    EXPECT_GT(in_all, 0);

    attempt("10.0.0.9", Outcome::Right);
    EXPECT_EQ(s.failures("10.0.0.9", now), 0);
    EXPECT_EQ(s.address_delay("10.0.0.9", now), 0);
    EXPECT_EQ(s.delay_in_all(now), in_all) << "a guesser who knows one password cannot clear the count from all";

    attempt("10.0.0.9", Outcome::NotChecked);
    EXPECT_EQ(s.failures("10.0.0.9", now), 0) << "a refused request is no wrong password";
}

TEST(LoginSchedule, DelaysGrowWithTheFailuresAndFade)
{
    struct Case {
        int failures;
        Ms address_delay;
    };
    // Two failures are free. From the third on, the delay starts at 250 ms and doubles with each
    // failure (250, 500, 1000), capping at 2000 from the sixth, so 40 failures still give 2000.
    for (const Case& c : std::vector<Case> { { 0, 0 }, { 2, 0 }, { 3, 250 }, { 4, 500 }, { 5, 1000 }, { 6, 2000 }, { 40, 2000 } }) {
        LoginSchedule s;
        Ms now = 0;
        // 3000 ms between failures is more than the largest delay, so every attempt gets Go at
        // once. This isolates growth from waiting.
        for (int i = 0; i < c.failures; ++i, now += 3000) {
            const auto t = s.arrive("a", now);
            ASSERT_TRUE(t && s.may_start(*t, now) == LoginSchedule::Turn::Go) << "failures spread out never wait";
            s.finish(*t, Outcome::Wrong, now);
        }
        EXPECT_EQ(s.address_delay("a", now), c.address_delay) << c.failures << " failures";
        EXPECT_EQ(s.address_delay("a", now + LoginSchedule::kAddressMemory), 0) << "forgotten after a quiet while";
    }
}

TEST(LoginSchedule, FewChecksRunAtOnceAndFewWait)
{
    LoginSchedule s;
    std::vector<std::uint64_t> tickets;
    // Each ticket comes from its own address, so the per-address limit plays no part and the queue
    // fills exactly.
    for (std::size_t i = 0; i < LoginSchedule::kMostWaiting; ++i) {
        const auto t = s.arrive("10.1.0." + std::to_string(i), 0);
        ASSERT_TRUE(t) << i;
        tickets.push_back(*t);
    }
    // The queue is full: a newcomer takes the place of the longest waiting
    // of those that tried as much; one from an address that tried more is
    // refused at once.
    const auto newcomer = s.arrive("10.1.1.1", 0);
    // The newcomer is admitted by evicting the first ticket, which may_start then refuses.
    ASSERT_TRUE(newcomer);
    EXPECT_FALSE(s.arrive("10.1.1.1", 0)) << "an address that tried more than all that wait";
    EXPECT_EQ(s.waiting(), LoginSchedule::kMostWaiting);
    EXPECT_EQ(s.may_start(tickets[0], 0), LoginSchedule::Turn::Refused);

    // Dropping the evicted ticket and appending the newcomer leaves tickets listing the queue in
    // arrival order.
    tickets.erase(tickets.begin());
    tickets.push_back(*newcomer);
    int started = 0;
    std::vector<std::uint64_t> running;
    // All tickets are asked at time 0, and only kMostAtOnce of them may get Go.
    for (std::uint64_t t : tickets)
        if (s.may_start(t, 0) == LoginSchedule::Turn::Go)
            running.push_back(t);
    EXPECT_EQ(running.size(), static_cast<std::size_t>(LoginSchedule::kMostAtOnce));
    // Among equals the newest go first; 10.1.1.1 tried twice by now.
    EXPECT_EQ(running, (std::vector<std::uint64_t> { tickets[tickets.size() - 3], tickets[tickets.size() - 2] }));
    s.finish(running[0], Outcome::Wrong, 50);
    // Once one check finishes at 50, asking all tickets again must give exactly kMostAtOnce Go
    // answers.
    for (std::uint64_t t : tickets)
        started += s.may_start(t, 50) == LoginSchedule::Turn::Go;
    EXPECT_EQ(started, LoginSchedule::kMostAtOnce) << "a finished check lets the next one in";

    // On a fresh schedule, one address can hold only kMostWaitingPerAddress tickets while another
    // address is still admitted.
    LoginSchedule one;
    for (std::size_t i = 0; i < LoginSchedule::kMostWaitingPerAddress; ++i)
        EXPECT_TRUE(one.arrive("10.2.0.1", 0));
    EXPECT_FALSE(one.arrive("10.2.0.1", 0)) << "one address cannot fill the queue";
    EXPECT_TRUE(one.arrive("10.2.0.2", 0));
}

TEST(LoginSchedule, NoticesComeOncePerBurst)
{
    LoginSchedule s;
    Ms now = 0;
    int logged = 0;
    int address_limits = 0;
    int limits_in_all = 0;
    // Forty wrong passwords alternate between two addresses, each one waited out through
    // next_look.
    for (int i = 0; i < 40; ++i) {
        const std::string address = "10.3.0." + std::to_string(i % 2);
        const auto t = s.arrive(address, now);
        ASSERT_TRUE(t);
        while (s.may_start(*t, now) != LoginSchedule::Turn::Go)
            now = std::max(now + 1, s.next_look(now));
        const LoginSchedule::Notice n = s.finish(*t, Outcome::Wrong, now);
        logged += n.wrong_to_log;
        address_limits += n.address_limit_reached;
        limits_in_all += n.limit_in_all_reached;
    }
    // Each address's limit notice comes once, and the overall limit notice once. wrong_to_log is
    // set for some failures but not all.
    EXPECT_EQ(address_limits, 2) << "once for each address";
    EXPECT_EQ(limits_in_all, 1);
    EXPECT_LT(logged, 40) << "a burst is not logged line by line";
    EXPECT_GT(logged, 0);
}

TEST(LoginSchedule, KeepsABoundedNumberOfAddresses)
{
    LoginSchedule s;
    Ms now = 0;
    // Ten more addresses than kMaxAddresses each fail once, so the ten oldest must be dropped.
    for (std::size_t i = 0; i < LoginSchedule::kMaxAddresses + 10; ++i) {
        const auto t = s.arrive("10.4." + std::to_string(i), now);
        ASSERT_TRUE(t);
        while (s.may_start(*t, now) != LoginSchedule::Turn::Go)
            now = std::max(now + 1, s.next_look(now));
        s.finish(*t, Outcome::Wrong, now);
    }
    EXPECT_EQ(s.failures("10.4." + std::to_string(LoginSchedule::kMaxAddresses + 9), now), 1) << "the newest are kept";
    EXPECT_EQ(s.failures("10.4.0", now), 0) << "the oldest went";
}

}
}
