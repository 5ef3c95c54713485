/*
 * Implements LinkState. Every locked operation holds the one mutex for its whole run over the live
 * copy, the requested bytes, the pending flags and the decoder state, and hands out copies. Most
 * request operations go through requesting(). It takes the row's pending flag and value before the
 * change and posts a Requested journal event only when the row is left asking for something new.
 * decode() and assemble_request_frame() compare pending flags and packed rows to post Confirmed
 * and Sent events, and m_journal_sent limits Sent to once per request. The journal's reader is
 * woken only after the lock is released.
 */
#include "link/link_state.h"

#include <algorithm>
#include <utility>

namespace halcyr::link {

namespace {

// The row's bytes in the requested buffer, or nullptr for a row that sends
// live bytes or does not exist.
const ParameterRow* requested_row(std::size_t row)
{
    if (row >= kParameterRowCount)
        return nullptr;
    const ParameterRow& r = kParameterRows[row];
    return r.source == ValueSource::Requested ? &r : nullptr;
}

// The reported bytes as a request starts from them: without command bits.
std::array<std::uint8_t, 5> reported_request(const ImageBytes& live, std::size_t row, const ParameterRow& r)
{
    std::array<std::uint8_t, 5> out {};
    // r.id is the row's position in the reported image, while the requested buffer keeps the row
    // at source_offset.
    std::copy_n(live.begin() + r.id, r.count, out.begin());
    // Only the first byte is masked. For example, with a reported byte of 0x85 and command bits of
    // 0x80, out[0] becomes 0x05.
    out[0] &= static_cast<std::uint8_t>(~command_bits(row));
    return out;
}

}

LinkState::LinkState(std::uint32_t watchdog_seconds)
    : m_watchdog_reload(std::max<std::uint32_t>(watchdog_seconds, 1))
    , m_watchdog(m_watchdog_reload)
{
}

void LinkState::attach_journal(ChangeJournalQueue* journal)
{
    std::lock_guard lock(m_mutex);
    m_journal = journal;
    // Clearing the sent marks means a newly attached journal sees a Sent event at each row's next
    // sending.
    m_journal_sent.fill(0);
}

std::array<std::uint8_t, 5> LinkState::row_value(std::size_t row) const
{
    std::array<std::uint8_t, 5> value {};
    if (row >= kParameterRowCount)
        return value;
    const ParameterRow& r = kParameterRows[row];
    // Requested rows read from the requested buffer and the others from the live copy, both at
    // source_offset.
    const ImageBytes& from = r.source == ValueSource::Requested ? m_data.params.requested : m_data.live;
    std::copy_n(from.begin() + r.source_offset, r.count, value.begin());
    return value;
}

bool LinkState::journal_request(std::size_t row, bool was_pending, const std::array<std::uint8_t, 5>& was_value)
{
    // Without a journal, for a row not journaled, or when the operation left the row not pending,
    // nothing is posted.
    if (!m_journal || !journaled_row(row) || !m_data.params.pending[row])
        return false;
    const std::array<std::uint8_t, 5> value = row_value(row);
    // The same value asked for again while it is still on its way is no new change.
    if (was_pending && value == was_value)
        return false;
    const ParameterRow& r = kParameterRows[row];
    JournalEvent e;
    e.kind = JournalEventKind::Requested;
    e.row = static_cast<std::uint8_t>(row);
    e.count = r.count;
    // before holds the reported bytes at the row's image position, that is, the value the change
    // would replace.
    std::copy_n(m_data.live.begin() + r.id, r.count, e.before.begin());
    e.value = value;
    e.link_down = !link_is_up();
    // A new request must be reported as sent again, so the mark is cleared for the next frame that
    // packs the row.
    m_journal_sent[row] = 0;
    return m_journal->post(e);
}

template <typename Op>
bool LinkState::requesting(std::size_t row, Op&& op)
{
    bool result = false;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        const bool was_pending = row < kParameterRowCount && m_data.params.pending[row];
        // The before state is read in the same hold as op, so a decode cannot change the row in
        // between.
        const std::array<std::uint8_t, 5> was_value = row_value(row);
        result = op();
        wake = journal_request(row, was_pending, was_value);
    }
    wake_journal(wake);
    return result;
}

void LinkState::wake_journal(bool wake)
{
    if (wake && m_journal)
        m_journal->wake();
}

DecodeResult LinkState::decode(std::span<const std::uint8_t, kImageSize> reported)
{
    DecodeResult result;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        // Copied before the decode so each flag can be compared with what the decode left. A flag
        // it cleared is the board's echo (Confirmed), and a flag it set is a request of the
        // decoder's own.
        const std::array<std::uint8_t, kParameterRowCount> was_pending = m_data.params.pending;
        result = decode_status_image(reported, m_data.live, m_data.params, m_data.decoder);
        if (m_journal) {
            for (std::size_t r = 0; r < kParameterRowCount; ++r) {
                const bool now_pending = m_data.params.pending[r] != 0;
                if (was_pending[r] && !now_pending && journaled_row(r)) {
                    JournalEvent e;
                    e.kind = JournalEventKind::Confirmed;
                    e.row = static_cast<std::uint8_t>(r);
                    wake |= m_journal->post(e);
                } else if (!was_pending[r] && now_pending) {
                    // The decoder's own requests (the metering speeds when
                    // automatic moisture control ends).
                    wake |= journal_request(r, false, {});
                }
            }
        }
    }
    wake_journal(wake);
    return result;
}

std::size_t LinkState::assemble_request_frame(std::span<std::uint8_t, kRequestBufferSize> frame, bool held_off)
{
    std::size_t length = 0;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        AssembledRequest request = assemble_request(m_data.params, m_data.live, frame);
        // Returning before the commit keeps the rows pending, so a held-off or unusable frame
        // loses no change; they go out with a later frame.
        if (!request.usable() || held_off)
            return 0;
        commit_sent_request(m_data.params, request);
        length = request.length;
        if (m_journal) {
            for (std::size_t r = 0; r < kParameterRowCount; ++r) {
                // Only rows packed into this frame and not yet marked since their last request
                // post Sent, so a row packed into several frames while still pending posts it
                // once.
                if (!request.packed[r] || m_journal_sent[r] || !journaled_row(r))
                    continue;
                m_journal_sent[r] = 1;
                JournalEvent e;
                e.kind = JournalEventKind::Sent;
                e.row = static_cast<std::uint8_t>(r);
                wake |= m_journal->post(e);
            }
        }
    }
    wake_journal(wake);
    return length;
}

StatusImage LinkState::live_image() const
{
    std::lock_guard lock(m_mutex);
    return StatusImage(m_data.live);
}

bool LinkState::request_change(std::size_t row, std::span<const std::uint8_t> bytes)
{
    return requesting(row, [&] { return link::request_change(m_data.params, row, bytes); });
}

bool LinkState::request_change(std::uint16_t parameter_id, std::span<const std::uint8_t> bytes)
{
    return request_change(find_parameter_row(parameter_id, bytes.size()), bytes);
}

bool LinkState::request_change_if_different(std::size_t row, std::span<const std::uint8_t> bytes)
{
    const ParameterRow* r = requested_row(row);
    // The byte count must match the row exactly; begin_edit, by contrast, cuts the copy to the
    // buffer's size.
    if (!r || bytes.size() != r->count)
        return false;
    return requesting(row, [&] {
        // The bytes are written even when they equal the report. The flag is only ever set here,
        // never cleared, so a row that is already pending stays pending and the return is true.
        std::copy(bytes.begin(), bytes.end(), m_data.params.requested.begin() + r->source_offset);
        const auto reported = reported_request(m_data.live, row, *r);
        // Compared against the report without its command bits, so a command bit the board still
        // reports does not count as a difference.
        if (!std::equal(bytes.begin(), bytes.end(), reported.begin()))
            m_data.params.pending[row] = 1;
        return m_data.params.pending[row] != 0;
    });
}

bool LinkState::request_reported_copy(std::size_t row, std::size_t from_offset)
{
    const ParameterRow* r = requested_row(row);
    // The copied range must lie inside the image. For example, a 4-byte row may start at
    // kImageSize - 4 at most.
    if (!r || from_offset + r->count > kImageSize)
        return false;
    return requesting(row, [&] {
        // A view into the live copy, read in the same hold that writes the request.
        std::span<const std::uint8_t> reported(m_data.live.data() + from_offset, r->count);
        return link::request_change(m_data.params, row, reported);
    });
}

bool LinkState::request_reported_with_bit(std::size_t row, int bit, bool set)
{
    const ParameterRow* r = requested_row(row);
    // Only one-byte rows and bits 0 to 7 are accepted.
    if (!r || r->count != 1 || bit < 0 || bit > 7)
        return false;
    return requesting(row, [&] {
        const auto mask = static_cast<std::uint8_t>(1u << bit);
        const std::uint8_t reported = reported_request(m_data.live, row, *r)[0];
        // The base has no command bits. For example, a reported 0x05 with bit 3 set becomes 0x0D,
        // and a reported 0x0D with bit 3 cleared becomes 0x05.
        const std::array<std::uint8_t, 1> value { static_cast<std::uint8_t>(set ? reported | mask : reported & ~mask) };
        return link::request_change(m_data.params, row, value);
    });
}

bool LinkState::request_masked(std::size_t row, std::uint8_t mask, std::uint8_t bits)
{
    const ParameterRow* r = requested_row(row);
    if (!r || r->count != 1)
        return false;
    std::lock_guard lock(m_mutex);
    // For example, with mask 0x0C, bits 0x04 and a base of 0xF3, the result is (0xF3 & 0xF3) |
    // 0x04 = 0xF7.
    const std::uint8_t base = m_data.params.pending[row] ? m_data.params.requested[r->source_offset] : m_data.live[r->id];
    const std::array<std::uint8_t, 1> value { static_cast<std::uint8_t>((base & ~mask) | (bits & mask)) };
    return link::request_change(m_data.params, row, value);
}

bool LinkState::request_changes(std::span<const RowBytes> changes)
{
    // Every entry is checked before the lock is taken, so one bad entry leaves every row
    // unrequested.
    for (const RowBytes& c : changes) {
        const ParameterRow* r = requested_row(c.row);
        if (!r || c.count != r->count)
            return false;
    }
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        for (const RowBytes& c : changes) {
            const bool was_pending = m_data.params.pending[c.row] != 0;
            const std::array<std::uint8_t, 5> was_value = row_value(c.row);
            link::request_change(m_data.params, c.row, c.value());
            wake |= journal_request(c.row, was_pending, was_value);
        }
    }
    wake_journal(wake);
    return true;
}

RowBytes LinkState::requested_or_reported(std::size_t row) const
{
    // count stays 0 for a bad row or one that sends live bytes, so value() is then an empty span.
    RowBytes out { row, {}, 0 };
    const ParameterRow* r = requested_row(row);
    if (!r)
        return out;
    std::lock_guard lock(m_mutex);
    const std::uint8_t* from
        = m_data.params.pending[row] ? m_data.params.requested.data() + r->source_offset : m_data.live.data() + r->id;
    out.count = r->count;
    std::copy_n(from, r->count, out.bytes.begin());
    return out;
}

RowBytes LinkState::begin_edit(std::size_t row)
{
    RowBytes out { row, {}, 0 };
    // The narrowing cast cannot lose anything, since at most 5 bytes fit into out.bytes.
    out.count = static_cast<std::uint8_t>(begin_edit(row, out.bytes));
    return out;
}

std::size_t LinkState::begin_edit(std::size_t row, std::span<std::uint8_t> out)
{
    const ParameterRow* r = requested_row(row);
    if (!r)
        return 0;
    std::lock_guard lock(m_mutex);
    auto requested = m_data.params.requested.begin() + r->source_offset;
    // Only a row that is not pending is refilled from the report, without its command bits; a
    // pending row keeps the change that is on its way.
    if (!m_data.params.pending[row])
        std::copy_n(reported_request(m_data.live, row, *r).begin(), r->count, requested);
    // The copy is cut to the size of out, and the number returned is the count actually written.
    std::size_t n = std::min<std::size_t>(r->count, out.size());
    std::copy_n(requested, n, out.begin());
    return n;
}

void LinkState::reset_request_to_reported(std::size_t row)
{
    const ParameterRow* r = requested_row(row);
    if (!r)
        return;
    // A row still pending now asks for the reported value: for the journal
    // that replaces the change on its way.
    requesting(row, [&] {
        std::copy_n(reported_request(m_data.live, row, *r).begin(), r->count, m_data.params.requested.begin() + r->source_offset);
        // The result is not used. requesting() is there only so that a row still pending is
        // journaled with its new value.
        return true;
    });
}

bool LinkState::pending(std::size_t row) const
{
    std::lock_guard lock(m_mutex);
    return row < kParameterRowCount && m_data.params.pending[row];
}

std::uint32_t LinkState::previous_load_time() const
{
    std::lock_guard lock(m_mutex);
    return m_data.decoder.previous_load_time;
}

bool LinkState::time_criterion_batch() const
{
    std::lock_guard lock(m_mutex);
    return m_data.decoder.time_criterion_batch;
}

bool LinkState::take_open_metering_roll_screen()
{
    std::lock_guard lock(m_mutex);
    // exchange hands the command out once; a second take returns false until the decoder sets it
    // again.
    return std::exchange(m_data.decoder.open_metering_roll_screen, false);
}

bool LinkState::take_open_defaults_switch_prompt()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_data.decoder.open_defaults_switch_prompt, false);
}

bool LinkState::take_switches_changed()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_data.decoder.switches_changed, false);
}

void LinkState::set_relayout_on_mode_change(bool follows)
{
    std::lock_guard lock(m_mutex);
    m_data.decoder.relayout_on_mode_change = follows;
}

void LinkState::set_metering_roll_screen_open(bool open)
{
    std::lock_guard lock(m_mutex);
    m_data.decoder.metering_roll_screen_open = open;
}

bool LinkState::metering_roll_screen_open() const
{
    std::lock_guard lock(m_mutex);
    return m_data.decoder.metering_roll_screen_open;
}

void LinkState::dismiss_defaults_switch_prompt()
{
    std::lock_guard lock(m_mutex);
    m_data.decoder.defaults_prompt_dismissed = true;
    // Also drops a prompt command the decoder has set but the user-interface thread has not yet
    // taken.
    m_data.decoder.open_defaults_switch_prompt = false;
}

KnobBlock LinkState::knob_block_request() const
{
    std::lock_guard lock(m_mutex);
    const auto& r = m_data.params.requested;
    constexpr std::size_t at = offset::meter_roll_knob;
    // Four bytes from meter_roll_knob, in the order selector, high, normal, low.
    return { r[at], r[at + 1], r[at + 2], r[at + 3] };
}

void LinkState::set_knob_block_request(const KnobBlock& block)
{
    std::lock_guard lock(m_mutex);
    auto& r = m_data.params.requested;
    constexpr std::size_t at = offset::meter_roll_knob;
    r[at] = block.selector;
    r[at + 1] = block.high;
    r[at + 2] = block.normal;
    r[at + 3] = block.low;
}

KnobBlock LinkState::open_knob_block(bool five_speed)
{
    {
        std::lock_guard lock(m_mutex);
        auto& r = m_data.params.requested;
        const auto& live = m_data.live;
        constexpr std::size_t at = offset::meter_roll_knob;
        r[offset::meter_roll_speed_select] = live[offset::meter_roll_speed_select];
        r[at + 1] = live[offset::meter_roll_high_speed];
        // For example, with five_speed the normal speed comes from speed_offset (byte 230), else
        // from the reported medium speed.
        r[at + 2] = five_speed ? live[offset::speed_offset] : live[offset::meter_roll_med_speed];
        r[at + 3] = live[offset::meter_roll_low_speed];
        m_data.params.pending[row::knob_state] = 0;
        // Only the 5 speed schemes keep their normal speed in byte 230; in
        // the others it would land on the normal speed being adjusted.
        if (five_speed)
            m_data.params.pending[row::knob_speed_161] = 1;
    }
    // Read in a second hold once the first one has ended, because knob_block_request takes the
    // mutex itself and std::mutex is not recursive.
    return knob_block_request();
}

void LinkState::accept_touch_screen_selector()
{
    std::lock_guard lock(m_mutex);
    m_data.params.pending[row::knob_block_knob] = 1;
    // Screens that read the live copy therefore show the accepted selector straight away.
    m_data.live[offset::meter_roll_knob] = m_data.params.requested[offset::meter_roll_knob];
}

bool LinkState::speed_by_touch_screen() const
{
    std::lock_guard lock(m_mutex);
    return m_data.params.speed_by_touch_screen != 0;
}

void LinkState::set_speed_by_touch_screen(bool touch)
{
    std::lock_guard lock(m_mutex);
    const std::uint8_t value = touch ? 1 : 0;
    // Setting the same value again returns early, so the two knob block flags are left as they
    // are.
    if (m_data.params.speed_by_touch_screen == value)
        return;
    m_data.params.speed_by_touch_screen = value;
    m_data.params.pending[row::knob_block_knob] = 0;
    m_data.params.pending[row::knob_block_screen] = 0;
}

void LinkState::link_watchdog_tick()
{
    // The link thread may refill it at the same moment; never count below 0.
    std::uint32_t v = m_watchdog.load();
    // On failure, compare_exchange_weak reloads v with the current count and the loop retries. At
    // 0 it stops without storing, so v is the count this tick found.
    while (v > 0 && !m_watchdog.compare_exchange_weak(v, v - 1)) { }
    // Only the tick that takes the counter from 1 to 0 posts LinkLost; later ticks find 0 and post
    // nothing until refresh_watchdog refills the counter.
    if (v != 1)
        return;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_journal) {
            JournalEvent e;
            e.kind = JournalEventKind::LinkLost;
            wake = m_journal->post(e);
        }
    }
    wake_journal(wake);
}

void LinkState::one_second_tick(const platform::LocalTime& now)
{
    // Built before the lock is taken, since it needs none of the shared state.
    auto clock = panel_clock_bytes(now);
    {
        std::lock_guard lock(m_mutex);
        // The clock row is requested again every second, and the result is not used.
        link::request_change(m_data.params, row::panel_clock, clock);
        m_data.decoder.warnings.tick();
    }
    // Called after the hold ends, because it takes the mutex itself when it posts LinkLost.
    link_watchdog_tick();
}

std::array<std::uint8_t, 5> panel_clock_bytes(const platform::LocalTime& now)
{
    auto b = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    // Each field is cut to its low byte. The year is kept within 0 to 99 even when negative: -5 %
    // 100 is -5, plus 100 gives 95, and 95 % 100 is 95.
    return { b(now.minute), b(now.hour), b(now.day), b(now.month), b(((now.year % 100) + 100) % 100) };
}

}
