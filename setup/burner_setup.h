#pragma once

#include "link/link_state.h"
#include "platform/canvas.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/option_group.h"
#include "setup/setup_edit.h"

#include <array>
#include <cstdint>
#include <string>

// The burners of the six fan/heaters: how each fires ("Select Burner Mode
// - 10") and the differential each plenum's burner works to ("MODIFYING
// BURNER DIFFERENTIAL SETTINGS - 15"). Nothing travels before ACCEPT.
namespace halcyr::setup {

inline constexpr int kFanHeaters = 6;

class BurnerModeSetup {
public:
    static constexpr int kDialogId = 177;
    static constexpr int kAllHiLoId = 1064;
    static constexpr int kAllOnOffId = 1065;
    static constexpr int kAllAutoId = 1066;
    static constexpr int kAcceptId = 1044;
    static constexpr int kCancelId = 1063;

    // Bits 0-1 of a burner_mode byte. 2 names no mode: such a group shows
    // no mark and keeps its bits.
    enum Mode : int { HiLo = 0, OnOff = 1, Auto = 3 };

    // One group per fan/heater, n = 1..6.
    struct Group {
        int select;
        std::array<int, 3> indicators; // HI / LO, ON / OFF, AUTO
    };
    static const Group& group(int n);
    static const OptionGroup& modes(int n);
    static std::size_t row(int n);

    explicit BurnerModeSetup(link::LinkState& link);

    // HI / LO, ON / OFF, AUTO, HI / LO ...; a group without a mark keeps none.
    void select(int n);
    // ALL HI/LO, ALL ON/OFF, ALL AUTO.
    void select_all(Mode mode);

    std::uint8_t request(int n) const { return m_edit.u8(row(n)); }

    void refresh(ControlStates& states) const;

    // Each burner mode that differs from the board is requested; bits 2-7
    // travel as they were, and so do bits 0-1 of a group without a mark.
    void accept();

private:
    SetupEdit m_edit;
};

class BurnerDifferentialSetup {
public:
    static constexpr int kDialogId = 170;
    static constexpr int kAcceptId = 1108;
    static constexpr int kHelpId = 1094;
    // PLENUM #1 .. #6.
    static constexpr std::array<int, kFanHeaters> kPlenumIds { 1092, 1090, 1088, 1105, 1104, 1103 };
    // "+/- 1 DEGREES" .. "+/- 5 DEGREES".
    static constexpr std::array<int, 5> kDegreeIds { 1102, 1101, 1100, 1099, 1098 };

    static std::size_t row(int n);

    explicit BurnerDifferentialSetup(link::LinkState& link);

    void select_plenum(int n);
    int selected() const { return m_selected; }
    // The selected plenum's differential, 1 to 5 degrees F.
    void set_degrees(int degrees);

    int request(int n) const { return m_edit.u8(row(n)); }

    // "PLENUM 1: %3d °F " for each plenum in its place, the selected one red.
    void paint(gfx::Canvas& canvas) const;
    static std::string line(int n, int degrees);

    void accept();
    static Question help();

private:
    SetupEdit m_edit;
    int m_selected = 1;
};

}
