/*
 * Edits the bracket limits and metering speed offsets through a SetupEdit over the four bracket
 * rows and mc_scheme. The constructor reads the requested scheme once: scheme 4 in its low three
 * bits selects moisture ranges, defaults and percent display, and anything else selects degrees.
 * The four step methods change only the pair that the shared m_selected names; select flips it and
 * paint frames it. refresh rebuilds every box from the edited values and the reported image, and
 * accept passes on only the four bracket rows.
 */
#include "setup/bracketed_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace halcyr::setup {

namespace {

using link::row::bracket_inner_limit;
using link::row::bracket_inner_speed;
using link::row::bracket_outer_limit;
using link::row::bracket_outer_speed;
using B = BracketedSetup;

constexpr int kMoistureSchemeNumber = 4;
constexpr int kTemperatureSchemeNumber = 5;
constexpr int kMaxSpeed = 100; // percent

// Writes up to two ints into a 32-byte buffer and cuts longer text to 31 characters; a pattern
// with one conversion ignores the second argument.
std::string printed(const char* pattern, int a, int b = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// For example, degrees("-", 3) gives "-3 ", then the degree sign, then "F".
std::string degrees(const char* sign, int value)
{
    return std::string(sign) + std::to_string(value) + " " + std::string(gfx::kDegree) + "F";
}

}

// m_edit is declared first, so it is built before m_moisture reads mc_scheme from it; the scheme
// is judged only here, for the whole life of the object.
BracketedSetup::BracketedSetup(link::LinkState& link, BracketPair& selected)
    : m_edit(link, { bracket_outer_limit, bracket_inner_limit, bracket_outer_speed, bracket_inner_speed, link::row::mc_scheme })
    , m_selected(selected)
    , m_moisture((m_edit.u8(link::row::mc_scheme) & 0x07) == kMoistureSchemeNumber)
{
}

int BracketedSetup::outer_limit() const { return m_edit.u8(bracket_outer_limit); }
int BracketedSetup::inner_limit() const { return m_edit.u8(bracket_inner_limit); }
int BracketedSetup::outer_speed() const { return m_edit.u8(bracket_outer_speed); }
int BracketedSetup::inner_speed() const { return m_edit.u8(bracket_inner_speed); }

void BracketedSetup::limit_up()
{
    // The inner limit may reach the outer one but not pass it.
    const Stepper outer { 0, m_moisture ? 30 : 5 };
    // With moisture and an outer limit of 4, the inner cap is min(4, 6) = 4; in degrees the cap is
    // never above 2.
    const Stepper inner { 0, std::min(outer_limit(), m_moisture ? 6 : 2) };
    if (m_selected == BracketPair::Outer)
        m_edit.set_u8(bracket_outer_limit, static_cast<std::uint8_t>(outer.up(outer_limit())));
    else
        m_edit.set_u8(bracket_inner_limit, static_cast<std::uint8_t>(inner.up(inner_limit())));
}

void BracketedSetup::limit_down()
{
    // The outer limit cannot go below the inner limit, nor below 3 for moisture or 2 for degrees:
    // with moisture, an inner limit of 5 sets the floor at max(5, 3) = 5.
    const Stepper outer { std::max(inner_limit(), m_moisture ? 3 : 2), 255 };
    const Stepper inner { 1, 255 };
    if (m_selected == BracketPair::Outer)
        m_edit.set_u8(bracket_outer_limit, static_cast<std::uint8_t>(outer.down(outer_limit())));
    else
        m_edit.set_u8(bracket_inner_limit, static_cast<std::uint8_t>(inner.down(inner_limit())));
}

void BracketedSetup::speed_up()
{
    // The inner offset may be raised to one above the outer one.
    const Stepper outer { 0, 30 };
    // An outer offset of 6 lets the inner offset rise to 7; it never passes 10.
    const Stepper inner { 0, std::min(outer_speed() + 1, 10) };
    if (m_selected == BracketPair::Outer)
        m_edit.set_u8(bracket_outer_speed, static_cast<std::uint8_t>(outer.up(outer_speed())));
    else
        m_edit.set_u8(bracket_inner_speed, static_cast<std::uint8_t>(inner.up(inner_speed())));
}

// An inner offset of 4 sets the outer floor at max(5, 3) = 5; an inner offset of 1 leaves the
// floor at 3.
void BracketedSetup::speed_down()
{
    // The outer offset stays at least one above the inner one.
    const Stepper outer { std::max(inner_speed() + 1, 3), 255 };
    const Stepper inner { 1, 255 };
    if (m_selected == BracketPair::Outer)
        m_edit.set_u8(bracket_outer_speed, static_cast<std::uint8_t>(outer.down(outer_speed())));
    else
        m_edit.set_u8(bracket_inner_speed, static_cast<std::uint8_t>(inner.down(inner_speed())));
}

// The flip writes through the reference, so the selection lasts beyond this screen.
void BracketedSetup::select() { m_selected = m_selected == BracketPair::Outer ? BracketPair::Inner : BracketPair::Outer; }

// For moisture the limits are tenths of a percent (0.6 and 0.3), for temperature whole degrees (3
// and 1); the speed offsets are the same in both.
void BracketedSetup::defaults()
{
    m_edit.set_u8(bracket_outer_limit, m_moisture ? 6 : 3);
    m_edit.set_u8(bracket_inner_limit, m_moisture ? 3 : 1);
    m_edit.set_u8(bracket_outer_speed, 6);
    m_edit.set_u8(bracket_inner_speed, 3);
}

void BracketedSetup::refresh(ControlStates& states)
{
    const link::StatusImage reported = m_edit.reported();
    // The caption follows the reported scheme number, while m_moisture follows the requested one,
    // so the caption and the units below can disagree.
    states.set_text(kSchemeGroup, (reported.mc_scheme_number() == kTemperatureSchemeNumber) ? "TEMPERATURE" : "MOISTURE");

    const int outer = outer_limit();
    const int inner = inner_limit();
    if (m_moisture) {
        const int setpoint = reported.moisture_setpoint();
        // A setpoint of 145 shows "14.5 %", and an outer limit of 6 shows "+0.6 %".
        states.set_text(kSetpointBox, printed("%d.%d %%", setpoint / 10, setpoint % 10));
        states.set_text(kPositiveOuterBox, printed("+%01d.%d %%", outer / 10, outer % 10));
        states.set_text(kNegativeOuterBox, printed("-%01d.%d %%", outer / 10, outer % 10));
        states.set_text(kPositiveInnerBox, printed("+%01d.%d %%", inner / 10, inner % 10));
        states.set_text(kNegativeInnerBox, printed("-%01d.%d %%", inner / 10, inner % 10));
    } else {
        states.set_text(kSetpointBox, std::to_string(reported.grain_temp_setpoint()) + " " + std::string(gfx::kDegree) + "F");
        states.set_text(kPositiveOuterBox, degrees("+", outer));
        states.set_text(kNegativeOuterBox, degrees("-", outer));
        states.set_text(kPositiveInnerBox, degrees("+", inner));
        states.set_text(kNegativeInnerBox, degrees("-", inner));
    }

    // Actual speeds from the 5 speed metering setpoint S, within 0..100 %.
    // A moisture above the setpoint slows the rolls, a temperature above it
    // speeds them up.
    const int s = reported.u8(link::offset::speed_offset);
    // Worked example: S = 50, moisture, outer offset 6. The setpoint box shows 500 and the offsets
    // show -60 above and +60 below. The upper speed is clamp(44) * 10 = 440 and the lower one 560.
    // A sum outside 0..100 is clamped before the multiplication by 10.
    auto speed = [s](int offset) { return std::clamp(s + offset, 0, kMaxSpeed) * 10; };
    const int up = m_moisture ? -1 : 1; // the sign of the upper rows' offsets
    const char* upper_sign = m_moisture ? "-%d" : "+%d";
    const char* lower_sign = m_moisture ? "+%d" : "-%d";
    states.set_text(kSpeedSetpointBox, printed("%d", s * 10));
    states.set_text(kPositiveOuterOffsetBox, printed(upper_sign, outer_speed() * 10));
    states.set_text(kPositiveInnerOffsetBox, printed(upper_sign, inner_speed() * 10));
    states.set_text(kNegativeInnerOffsetBox, printed(lower_sign, inner_speed() * 10));
    states.set_text(kNegativeOuterOffsetBox, printed(lower_sign, outer_speed() * 10));
    states.set_text(kPositiveOuterSpeedBox, printed("%d", speed(up * outer_speed())));
    states.set_text(kPositiveInnerSpeedBox, printed("%d", speed(up * inner_speed())));
    states.set_text(kNegativeInnerSpeedBox, printed("%d", speed(-up * inner_speed())));
    states.set_text(kNegativeOuterSpeedBox, printed("%d", speed(-up * outer_speed())));
}

void BracketedSetup::paint(gfx::Canvas& canvas) const
{
    constexpr gfx::Color kFrame { 250, 0, 0 };
    const bool outer = m_selected == BracketPair::Outer;
    // Outer selection frames rows 0 and 4 (tops 42 and 152), inner selection rows 1 and 3 (67 and
    // 127); the setpoint row is never framed.
    for (int top : { outer ? kRowTop[0] : kRowTop[1], outer ? kRowTop[4] : kRowTop[3] })
        canvas.draw_frame({ kFrameLeft, top, kFrameRight, top + kRowHeight }, 3, kFrame);
}

// mc_scheme is read but not passed here, so accepting this screen never sends a scheme.
void BracketedSetup::accept() { m_edit.accept({ bracket_outer_limit, bracket_inner_limit, bracket_outer_speed, bracket_inner_speed }); }

}
