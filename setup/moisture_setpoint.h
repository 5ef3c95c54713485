#pragma once

#include "link/link_state.h"
#include "setup/control_states.h"
#include "setup/digit_entry.h"

#include <optional>
#include <string>

// " MOISTURE SETPOINT - 26" with its keypad "MODIFY M/C SETPOINT": the
// discharge moisture the dryer aims for, in tenths of a percent.
namespace halcyr::setup {

class MoistureSetpoint {
public:
    static constexpr int kDialogId = 225;
    static constexpr int kSetpointBox = 1146;
    static constexpr int kModifyId = 1157;
    static constexpr int kExitId = 1045;

    static constexpr int kKeypadDialogId = 224;
    // Keys 1..9, then 0.
    static constexpr int kDigitIds[10] = { 1163, 1164, 1165, 1160, 1161, 1162, 1157, 1158, 1159, 1166 };
    static constexpr int kDeleteId = 1167;
    static constexpr int kKeypadAcceptId = 1168;
    // 99.9 %: the most the box prints with two places before the point.
    static constexpr std::uint32_t kMaximum = 999;

    explicit MoistureSetpoint(link::LinkState& link);

    // The keypad: opening starts a fresh entry.
    void open_keypad();
    void digit(int d);
    void delete_key();
    // Keypad ACCEPT: a keyed entry is requested (high byte first), then its
    // flag; without a key nothing is stored and nothing sent. True when stored.
    bool keypad_accept();
    // The keypad closed, by ACCEPT or not.
    void close_keypad();

    // The box: the entry while the keypad is open and a key was pressed,
    // else the reported setpoint.
    void refresh(ControlStates& states);

    bool keypad_open() const { return m_entry.has_value(); }
    const std::optional<DigitEntry>& entry() const { return m_entry; }

private:
    link::LinkState& m_link;
    std::optional<DigitEntry> m_entry;
};

}
