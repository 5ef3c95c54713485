#pragma once

#include "link/link_state.h"
#include "platform/canvas.h"
#include "setup/control_states.h"
#include "setup/setup_edit.h"
#include "setup/stepper.h"

// "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23": the brackets around the
// setpoint (outer and inner limit) and the metering speed offsets the 5
// speed schemes use outside each bracket.
namespace halcyr::setup {

enum class BracketPair : std::uint8_t { Outer, Inner };

class BracketedSetup {
public:
    static constexpr int kDialogId = 435;
    static constexpr int kLimitUpId = 1242;
    static constexpr int kLimitDownId = 2;
    static constexpr int kSpeedUpId = 1243;
    static constexpr int kSpeedDownId = 3;
    static constexpr int kSelectId = 1244;
    static constexpr int kDefaultsId = 1246;
    static constexpr int kAcceptId = 1245;
    // Bracket column, top to bottom.
    static constexpr int kPositiveOuterBox = 1151;
    static constexpr int kPositiveInnerBox = 1152;
    static constexpr int kSetpointBox = 1153;
    static constexpr int kNegativeInnerBox = 1154;
    static constexpr int kNegativeOuterBox = 1155;
    // Metering column: offsets and actual speeds, same rows.
    static constexpr int kPositiveOuterOffsetBox = 1150;
    static constexpr int kPositiveInnerOffsetBox = 1149;
    static constexpr int kNegativeInnerOffsetBox = 1147;
    static constexpr int kNegativeOuterOffsetBox = 1146;
    static constexpr int kPositiveOuterSpeedBox = 1160;
    static constexpr int kPositiveInnerSpeedBox = 1159;
    static constexpr int kNegativeInnerSpeedBox = 1158;
    static constexpr int kNegativeOuterSpeedBox = 1156;
    static constexpr int kSpeedSetpointBox = 1148;
    static constexpr int kSchemeGroup = 1276;

    // The rows of the two value columns; the selected pair is framed in red.
    static constexpr int kRowTop[5] = { 42, 67, 97, 127, 152 };
    static constexpr int kRowHeight = 20;
    static constexpr int kFrameLeft = 151;
    static constexpr int kFrameRight = 330;

    // `selected` is the pair the last opening left selected; it persists.
    BracketedSetup(link::LinkState& link, BracketPair& selected);

    // The moisture scheme: the requested scheme is 4 (moisture 5 speed);
    // anything else steps in degrees.
    bool moisture_scheme() const { return m_moisture; }

    void limit_up();
    void limit_down();
    void speed_up();
    void speed_down();
    void select();
    void defaults();

    void refresh(ControlStates& states);
    // The red frames around the selected pair of rows.
    void paint(gfx::Canvas& canvas) const;

    void accept();

    int outer_limit() const;
    int inner_limit() const;
    int outer_speed() const;
    int inner_speed() const;
    BracketPair selected() const { return m_selected; }

private:
    SetupEdit m_edit;
    BracketPair& m_selected;
    bool m_moisture;
};

}
