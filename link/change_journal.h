#pragma once

#include "link/parameters.h"
#include "platform/clock.h"
#include "platform/wake_fd.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace halcyr::link {

// What happened to a requested change, as the journal records it.
enum class JournalEventKind : std::uint8_t {
    Requested, // a screen, a timer or the decoder asked for a new value
    Sent,      // the row went out on the wire for the first time since it was requested
    Confirmed, // the board's echo ended the request
    LinkLost,  // the watchdog ran out; concerns every open request
};

struct JournalEvent {
    JournalEventKind kind = JournalEventKind::Requested;
    std::uint8_t row = 0;   // parameter row; unused for LinkLost
    std::uint8_t count = 0; // bytes in `before` and `value`
    std::array<std::uint8_t, 5> before {}; // Requested: the bytes the board reported at the parameter's place
    std::array<std::uint8_t, 5> value {};  // Requested: the bytes asked for
    bool link_down = false;                // Requested: the link was already lost
    platform::LocalTime at;
};

// Carries journal events from the link lock's holder to the thread that
// writes them to disk, without allocating or waiting: a fixed ring, and an
// eventfd written only by the first post after the reader emptied the ring.
// Events are posted only under the link lock, so there is one poster at a
// time whichever thread holds it; one reader. A full ring counts the events
// it drops.
class ChangeJournalQueue {
public:
    static constexpr std::size_t kSlots = 512;

    // The clock stamps every event; it must not allocate once warmed up
    // (the constructor reads it once for that).
    explicit ChangeJournalQueue(const platform::Clock& clock);

    ChangeJournalQueue(const ChangeJournalQueue&) = delete;
    ChangeJournalQueue& operator=(const ChangeJournalQueue&) = delete;

    // Link lock held. Stamps the event. True when the reader has to be woken
    // (call wake() once the lock is released).
    bool post(JournalEvent event);
    void wake() { m_wake.signal(); }

    // Reader: the oldest waiting events, at most out.size(). The wake-up is
    // re-armed before anything is taken, so a post that comes later wakes
    // again; the reader takes until it gets none.
    std::size_t take(std::span<JournalEvent> out);
    // Events dropped on a full ring since the last call.
    std::uint32_t take_lost() { return m_lost.exchange(0); }

    // Readable when events wait; the reader polls it.
    int wake_fd() const { return m_wake.fd(); }
    void drain_wake() { m_wake.drain(); }

private:
    const platform::Clock& m_clock;
    std::array<JournalEvent, kSlots> m_ring {};
    std::atomic<std::size_t> m_head { 0 }; // advanced by the poster
    std::atomic<std::size_t> m_tail { 0 }; // advanced by the reader
    std::atomic<std::uint32_t> m_lost { 0 };
    std::atomic<bool> m_wake_pending { false };
    platform::WakeFd m_wake;
};

// Rows the journal leaves out: the panel clock goes to the board every
// second and is no one's change.
constexpr bool journaled_row(std::size_t row) { return row < kParameterRowCount && row != row::panel_clock; }

}
