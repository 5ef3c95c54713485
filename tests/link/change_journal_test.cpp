/*
 * Tests ChangeJournalQueue, a ring of JournalEvents that stamps each event with the clock's local
 * time when it is posted. It also tests the events a LinkState produces once a queue is attached
 * to it. post reports whether the reader needs waking, take copies waiting events into a caller's
 * batch and returns how many it copied, and take_lost returns the count of events a full ring
 * dropped. The fixture drives LinkState through change requests, request frame assembly and
 * one-second ticks, and checks which kinds of event reach the queue and in what order.
 */
#include "link/change_journal.h"
#include "link/link_state.h"

#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace halcyr::link {
namespace {

// A Requested event for one row, with its other fields left at their defaults.
JournalEvent requested(std::uint8_t row)
{
    JournalEvent e;
    e.kind = JournalEventKind::Requested;
    e.row = row;
    return e;
}

// Drains the queue with repeated takes until a take returns zero. The batch of 7 means more than 7
// waiting events need several takes, so draining across calls is exercised too.
std::vector<JournalEvent> take_all(ChangeJournalQueue& queue)
{
    std::vector<JournalEvent> out;
    std::array<JournalEvent, 7> batch {};
    while (std::size_t n = queue.take(batch))
        out.insert(out.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// post returns true only for the first event since the reader last emptied the queue.
TEST(ChangeJournalQueue, WakesTheReaderOnlyForTheFirstEventItHasNotSeen)
{
    testing::ManualClock clock;
    ChangeJournalQueue queue(clock);
    EXPECT_TRUE(queue.post(requested(1)));
    EXPECT_FALSE(queue.post(requested(2))) << "the reader is already woken";
    EXPECT_EQ(take_all(queue).size(), 2u);
    EXPECT_TRUE(queue.post(requested(3))) << "after the reader emptied it";
}

// Posting kSlots + 3 events keeps the first kSlots in posting order and counts the last 3 as lost.
// Rows repeat every 81 posts, so the check compares each event with its posting index modulo 81.
TEST(ChangeJournalQueue, KeepsTheOrderAndCountsWhatAFullRingDrops)
{
    testing::ManualClock clock;
    ChangeJournalQueue queue(clock);
    for (std::size_t i = 0; i < ChangeJournalQueue::kSlots + 3; ++i)
        queue.post(requested(static_cast<std::uint8_t>(i % 81)));
    std::vector<JournalEvent> events = take_all(queue);
    ASSERT_EQ(events.size(), ChangeJournalQueue::kSlots);
    for (std::size_t i = 0; i < events.size(); ++i)
        ASSERT_EQ(events[i].row, i % 81) << i;
    // take_lost hands over the count and resets it, so a second call returns 0.
    EXPECT_EQ(queue.take_lost(), 3u);
    EXPECT_EQ(queue.take_lost(), 0u);
    // A ManualClock that nobody advances still shows the time at which the events were posted.
    EXPECT_EQ(events.front().at, clock.local_time()) << "stamped when posted";
}

// The constructor attaches the queue, so every event the LinkState journals lands in m_queue.
// m_clock is declared before m_queue, so the clock is built before the queue that takes it.
class JournalHook : public ::testing::Test {
protected:
    JournalHook() { m_link.attach_journal(&m_queue); }

    // Drains the queue and keeps only each event's kind, for comparing sequences.
    std::vector<JournalEventKind> kinds()
    {
        std::vector<JournalEventKind> out;
        for (const JournalEvent& e : take_all(m_queue))
            out.push_back(e.kind);
        return out;
    }

    testing::ManualClock m_clock;
    ChangeJournalQueue m_queue { m_clock };
    LinkState m_link;
    std::array<std::uint8_t, kRequestBufferSize> m_frame {};
};

// A request is journaled as Requested at once. A frame assembled during the reconnect hold-off
// returns 0 and journals nothing. The first frame that carries the change journals Sent.
TEST_F(JournalHook, AFrameKeptOffTheWireIsNotSent)
{
    const std::array<std::uint8_t, 2> value { 190, 0 };
    ASSERT_TRUE(m_link.request_change(row::plenum_1_setpoint, value));
    EXPECT_EQ(kinds(), std::vector { JournalEventKind::Requested });

    // The reconnect hold-off sends the idle frame instead.
    EXPECT_EQ(m_link.assemble_request_frame(m_frame, true), 0u);
    EXPECT_TRUE(kinds().empty());

    EXPECT_GT(m_link.assemble_request_frame(m_frame, false), 0u);
    EXPECT_EQ(kinds(), std::vector { JournalEventKind::Sent });
    EXPECT_GT(m_link.assemble_request_frame(m_frame, false), 0u);
    EXPECT_TRUE(kinds().empty()) << "only the first sending counts";
}

// Fifteen ticks pass with frames assembled but no replies. Only LinkLost appears, so neither the
// panel clock's writes nor the later ticks add events.
TEST_F(JournalHook, ThePanelClockAndTheWatchdogAfterTheLossStayOut)
{
    for (int i = 0; i < 15; ++i) {
        m_link.one_second_tick(m_clock.local_time());
        m_link.assemble_request_frame(m_frame, false);
    }
    // Ten ticks ran the watchdog out: one loss, not one per tick after it.
    EXPECT_EQ(kinds(), std::vector { JournalEventKind::LinkLost });
}

TEST_F(JournalHook, ChangesRequestedTogetherAreEachJournaled)
{
    // Each RowBytes gives a row, its bytes and how many of them are used.
    const RowBytes changes[] = { { row::plenum_1_setpoint, { 190, 0 }, 2 }, { row::dry_timer_setpoint, { 2, 5 }, 2 } };
    ASSERT_TRUE(m_link.request_changes(changes));
    std::vector<JournalEvent> events = take_all(m_queue);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].row, row::plenum_1_setpoint);
    EXPECT_EQ(events[1].row, row::dry_timer_setpoint);
}

// before holds what the board last reported at the row, still zero on a fresh LinkState. value
// holds the requested bytes, and count how many of them apply.
TEST_F(JournalHook, ARequestCarriesTheReportedAndTheRequestedBytes)
{
    const std::array<std::uint8_t, 2> value { 0x02, 0x05 };
    ASSERT_TRUE(m_link.request_change(row::dry_timer_setpoint, value));
    std::vector<JournalEvent> events = take_all(m_queue);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].row, row::dry_timer_setpoint);
    EXPECT_EQ(events[0].count, 2u);
    EXPECT_EQ(events[0].before[0], 0u);
    EXPECT_EQ(events[0].value[0], 0x02);
    EXPECT_EQ(events[0].value[1], 0x05);
}

}
}
