#pragma once

#include <cstdint>

namespace halcyr::link {

struct WarningPair {
    std::uint8_t node_id = 0;
    std::uint8_t warning_id = 0;
    bool operator==(const WarningPair&) const = default;
};

// Decides when a newly reported warning goes into the shutdown history: a
// warning that clears and comes back within 100 s of being recorded is not
// recorded again; a different warning is always recorded at once.
class WarningIntake {
public:
    static constexpr std::uint32_t kHoldOffSeconds = 100;

    // Called when the reported pair changed. True when the pair is to be recorded.
    bool take(WarningPair reported);

    // The 1 s timer counts the hold-off down.
    void tick();

    WarningPair last_recorded() const { return m_last_recorded; }
    std::uint32_t hold_off() const { return m_hold_off; }

private:
    WarningPair m_last_recorded;
    std::uint32_t m_hold_off = 0;
};

}
