#pragma once

#include "link/change_journal.h"
#include "link/decoder.h"
#include "link/parameters.h"
#include "link/status_image.h"
#include "platform/clock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

namespace halcyr::link {

// The link lock
//
// One mutex guards everything the link thread shares with the user-interface
// thread that is more than one word: the live copy, the requested bytes and
// pending flags, and the decoder's state (SharedLinkData). Only LinkState
// takes it, and each of its operations holds it for the whole operation and
// no longer. That gives the rules the rest of the panel relies on:
//
// - A decode and a request assembly each run whole under the lock (link
//   thread), so the user-interface thread never sees half an image or half a
//   frame's bookkeeping.
// - A change is requested by writing all of its bytes and then its pending
//   flag in one operation; the link thread cannot pack a row whose bytes are
//   half written.
// - Operations that derive a request from the reported value (a reload from
//   the setpoint, the reported byte with one bit changed) read and write in
//   one hold, so a decode cannot slip in between.
// - A request built from the reported value leaves out the command bits
//   (the save and restore of user_settings), so a command the board still
//   reports is never sent again; ACCEPT compares without them too.
// - Reads hand out copies, never references into the shared state.
// - Nothing that can block, ask a question, paint or call back runs under the
//   lock. Callers cannot run their own code under it: there is no public way
//   to take it.
//
// The watchdog counter and the reconnect request are single words and atomic,
// outside the lock.
//
// With a change journal attached, every operation that leaves a row asking
// for a new value, every first sending of it and every end of it by the
// board's echo posts an event to the journal's queue under the same hold,
// so the journal sees them in the order the link did. Posting neither
// allocates nor waits; the journal's reader is woken after the lock is
// released.

// One parameter row's value bytes, as a value a screen can keep.
struct RowBytes {
    std::size_t row = 0;
    std::array<std::uint8_t, 5> bytes {};
    std::uint8_t count = 0;

    std::span<const std::uint8_t> value() const { return { bytes.data(), count }; }
};

struct SharedLinkData {
    ImageBytes live = initial_live_copy();
    ParameterState params;
    DecoderState decoder;
};

class LinkState {
public:
    static constexpr std::uint32_t kWatchdogReload = 10;

    // Seconds without a good reply before the link counts as lost; tests
    // and demos may shorten it.
    explicit LinkState(std::uint32_t watchdog_seconds = kWatchdogReload);

    // From now on changes, their sending and their confirmation go to
    // `journal` (nullptr: to none). Attach before the link thread starts.
    void attach_journal(ChangeJournalQueue* journal);

    // --- Link thread -------------------------------------------------------

    // Takes a good status image over into the live copy (see decoder.h).
    DecodeResult decode(std::span<const std::uint8_t, kImageSize> reported);

    // Packs the pending rows into `frame`. Returns the frame's length when it
    // is to be written, and only then ends the one-shot rows it carries; 0
    // when nothing is pending or `held_off`, and the idle frame goes instead.
    std::size_t assemble_request_frame(std::span<std::uint8_t, kRequestBufferSize> frame, bool held_off);

    // --- Views and screens (user-interface thread) -------------------------

    // A copy of the live image for one paint or one decision.
    StatusImage live_image() const;

    // Writes the row's bytes, then sets its pending flag. False for a wrong
    // row or byte count; rows that send live bytes take an empty span.
    bool request_change(std::size_t row, std::span<const std::uint8_t> bytes);
    bool request_change(std::uint16_t parameter_id, std::span<const std::uint8_t> bytes);

    // Writes the row's bytes and sets its pending flag only when they differ
    // from the reported bytes (an ACCEPT that changed nothing sends nothing).
    // True when the row is pending afterwards.
    bool request_change_if_different(std::size_t row, std::span<const std::uint8_t> bytes);

    // The row's requested bytes become the reported bytes at `from_offset`,
    // then the flag: a batch timer reloaded from its setpoint.
    bool request_reported_copy(std::size_t row, std::size_t from_offset);

    // A one-byte row requested as its reported byte with `bit` set or cleared.
    bool request_reported_with_bit(std::size_t row, int bit, bool set);

    // A one-byte row requested with only the bits of `mask` replaced by
    // those of `bits`. The other bits are the pending request's while the
    // row is pending (a command on its way, such as the bushel counter
    // clear, goes on), else the reported byte's.
    bool request_masked(std::size_t row, std::uint8_t mask, std::uint8_t bits);

    // Several rows requested in one hold, so that they all go out in the
    // same request frame (a print request with the settings it prints by).
    // False, and nothing requested, when any row or byte count is wrong.
    bool request_changes(std::span<const RowBytes> changes);

    // The bytes an editor starts from: the requested bytes while the row is
    // pending, so a change on its way is not overwritten by opening a screen;
    // else the reported bytes, which also become the requested ones so that
    // bytes the operator does not touch keep their reported value. Returns
    // the number of bytes written to `out` (0 for a row that sends live bytes).
    std::size_t begin_edit(std::size_t row, std::span<std::uint8_t> out);
    RowBytes begin_edit(std::size_t row);

    // What a screen shows for a row: the requested bytes while the row is
    // pending, else the reported ones. Changes nothing.
    RowBytes requested_or_reported(std::size_t row) const;

    // An edit left without accepting: the row's requested bytes go back to
    // the reported ones. The pending flag is left as it is.
    void reset_request_to_reported(std::size_t row);

    bool pending(std::size_t row) const;

    // The decoder's findings.
    std::uint32_t previous_load_time() const; // seconds, the last completed fill
    bool time_criterion_batch() const;

    // The two screens the decoder asks the main window to open; each is
    // handed out once.
    bool take_open_metering_roll_screen();
    bool take_open_defaults_switch_prompt();

    // The switch inputs changed since the metering roll screen last looked.
    bool take_switches_changed();

    // What the user-interface thread tells the decoder.
    void set_relayout_on_mode_change(bool follows); // off while the setup menus are open
    void set_metering_roll_screen_open(bool open);  // a knob push does not open it twice
    bool metering_roll_screen_open() const;
    void dismiss_defaults_switch_prompt();          // EXIT: the switch no longer opens it this run

    // The metering roll screen works on the requested bytes of the knob
    // block, which the knob also moves while the speeds are set with it
    // (the decoder copies the board's selector and working speeds in).
    KnobBlock knob_block_request() const;
    // The working values change; nothing is flagged: ACCEPT or a block row sends them.
    void set_knob_block_request(const KnobBlock& block);
    // The screen opens: the working speeds become the reported setpoints
    // (the normal speed the 5 speed setpoint, byte 230, when `five_speed`),
    // the selector row ends, and with `five_speed` parameter 161 is sent
    // from byte 230. Returns the block as it now stands.
    KnobBlock open_knob_block(bool five_speed);
    // ACCEPT on the touch screen: the block goes out from the live speeds
    // and the live selector byte takes the requested one, the one byte of
    // the live copy a screen writes.
    void accept_touch_screen_selector();

    // Whether the metering speeds are set on the touch screen (else with the knob).
    bool speed_by_touch_screen() const;
    // A change also ends the two knob block rows: each is confirmed under
    // one of the settings only, and would stay pending for ever under the other.
    void set_speed_by_touch_screen(bool touch);

    // --- Either thread: single words, no lock -------------------------------

    // The link is up while the watchdog is above 0. It starts full, so the
    // link counts as up for the first seconds before any reply. The tick
    // that runs it out tells the journal.
    bool link_is_up() const { return m_watchdog.load() != 0; }
    std::uint32_t link_watchdog_counter() const { return m_watchdog.load(); }
    std::uint32_t watchdog_reload() const { return m_watchdog_reload; }
    void link_watchdog_tick();
    void refresh_watchdog() { m_watchdog.store(m_watchdog_reload); }

    // Asks the link thread to send a reconnect frame.
    void request_reconnect() { m_reconnect.store(true); }
    bool take_reconnect_request() { return m_reconnect.exchange(false); }
    bool reconnect_requested() const { return m_reconnect.load(); }

    // The link's part of the 1 s timer: the panel clock goes to the board,
    // the warning history hold-off and the watchdog count down.
    void one_second_tick(const platform::LocalTime& now);

private:
    // Tests set up and inspect the shared state directly through this.
    friend class LinkStateTestAccess;

    // Link lock held. The bytes a row asks for now.
    std::array<std::uint8_t, 5> row_value(std::size_t row) const;
    // Link lock held. Posts a request of `row` when it left the row pending
    // with a value other than before. True when the journal must be woken.
    bool journal_request(std::size_t row, bool was_pending, const std::array<std::uint8_t, 5>& was_value);
    // Runs a request operation on `row` under the lock and journals it.
    template <typename Op>
    bool requesting(std::size_t row, Op&& op);
    void wake_journal(bool wake);

    mutable std::mutex m_mutex;
    SharedLinkData m_data;
    ChangeJournalQueue* m_journal = nullptr;
    // Rows that went out since they were last requested (journal only).
    std::array<std::uint8_t, kParameterRowCount> m_journal_sent {};
    const std::uint32_t m_watchdog_reload;
    std::atomic<std::uint32_t> m_watchdog;
    std::atomic<bool> m_reconnect { false };
};

// The five clock bytes of parameter 53: minute, hour, day, month, year mod 100.
std::array<std::uint8_t, 5> panel_clock_bytes(const platform::LocalTime& now);

}
