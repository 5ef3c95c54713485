#pragma once

#include "platform/clock.h"
#include "platform/settings_store.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace halcyr::platform {

// The machine's own clock, in local time.
class SystemTime {
public:
    virtual ~SystemTime() = default;
    virtual LocalTime now() const = 0;
    // Sets the machine's clock to local time `t`. False, with the reason,
    // where this process may not (it needs the right to set the clock).
    virtual bool set(const LocalTime& t, std::string& reason) = 0;
};

// localtime_r and clock_settime on this machine.
class HostSystemTime final : public SystemTime {
public:
    LocalTime now() const override;
    bool set(const LocalTime& t, std::string& reason) override;
};

// The panel's clock: what it sends the dryer every second, stamps its logs
// and history with and shows. It is the machine's clock plus an offset.
//
// Setting it sets the machine's clock where the panel may (a kiosk running
// with the right to) and then clears the offset; where it may not (a
// desktop, a locked-down kiosk) only the offset changes, so that the panel
// shows and sends the time the operator set while the machine keeps its
// own. The offset is kept in the panel settings and applies again after a
// restart.
class PanelClock final : public Clock {
public:
    enum class SetMode {
        SystemWherePermitted,
        OffsetOnly, // never touches the machine's clock (demos, tests)
    };

    static constexpr const char* kOffsetSetting = "CLOCK_OFFSET_SECONDS";
    // About a century either way; a stored offset beyond it is not one the
    // panel wrote, and is ignored.
    static constexpr std::int64_t kMaxOffsetSeconds = 100LL * 366 * 86400;

    // Takes the offset saved in `store` (none when null).
    PanelClock(SystemTime& system, SettingsStore* store, SetMode mode);

    LocalTime local_time() const override;
    std::int64_t offset_seconds() const { return m_offset.load(); }

    enum class Outcome {
        SystemClock, // the machine's clock was set
        Offset,      // the panel's offset was set and saved
        NotSaved,    // set, but the settings file could not be written: wrong again after a restart
        Refused,     // nothing changed
    };
    struct SetResult {
        Outcome outcome = Outcome::Refused;
        std::string detail; // why the machine's clock was not used, or why nothing changed
    };
    SetResult set_local_time(const LocalTime& wanted);

private:
    bool save_offset(std::int64_t offset);

    SystemTime& m_system;
    SettingsStore* m_store;
    SetMode m_mode;
    std::atomic<std::int64_t> m_offset { 0 };
};

// What the operator is told after setting the clock: empty for a plain
// success, else a message for a box.
std::string set_time_problem(const PanelClock::SetResult& result);

}
