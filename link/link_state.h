#pragma once

#include "link/decoder.h"
#include "link/parameters.h"
#include "link/status_image.h"
#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

namespace halcyr::link {

// Everything the link thread shares with the user-interface thread that is
// more than one word: guarded together by one lock, held for a whole
// decode, a whole request assembly and each screen's write of one change.
struct SharedLinkData {
    ImageBytes live = initial_live_copy();
    ParameterState params;
    DecoderState decoder;
};

class LinkState {
public:
    static constexpr std::uint32_t kWatchdogReload = 10;

    // A copy of the live image for one paint.
    StatusImage live_image() const;

    // Write the parameter's requested bytes, then flag it.
    bool request_change(std::size_t row_index, std::span<const std::uint8_t> bytes);
    bool request_change(std::uint16_t parameter_id, std::span<const std::uint8_t> bytes);
    bool pending(std::size_t row_index) const;

    // Runs f(SharedLinkData&) under the link lock.
    template<typename F>
    decltype(auto) with_lock(F&& f)
    {
        std::lock_guard lock(m_mutex);
        return f(m_data);
    }
    template<typename F>
    decltype(auto) with_lock(F&& f) const
    {
        std::lock_guard lock(m_mutex);
        return f(m_data);
    }

    // The link is up while the watchdog is above 0. It starts at 10, so the
    // link counts as up for the first ten seconds before any reply.
    bool link_is_up() const { return m_watchdog.load() != 0; }
    std::uint32_t link_watchdog_counter() const { return m_watchdog.load(); }
    void link_watchdog_tick();
    void refresh_watchdog() { m_watchdog.store(kWatchdogReload); }

    // Asks the link thread to send a reconnect frame.
    void request_reconnect() { m_reconnect.store(true); }
    bool take_reconnect_request() { return m_reconnect.exchange(false); }
    bool reconnect_requested() const { return m_reconnect.load(); }

    // The link's part of the 1 s timer: the panel clock goes to the board,
    // the warning history hold-off and the watchdog count down.
    void one_second_tick(const platform::LocalTime& now);

    // The two screens the decoder asks the main window to open; each is
    // handed out once.
    bool take_open_metering_roll_screen();
    bool take_open_defaults_switch_prompt();

private:
    mutable std::mutex m_mutex;
    SharedLinkData m_data;
    std::atomic<std::uint32_t> m_watchdog { kWatchdogReload };
    std::atomic<bool> m_reconnect { false };
};

// The five clock bytes of parameter 53: minute, hour, day, month, year mod 100.
std::array<std::uint8_t, 5> panel_clock_bytes(const platform::LocalTime& now);

}
