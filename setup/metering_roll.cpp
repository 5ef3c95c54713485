/*
 * Works out which metering roll speeds the screen shows and lets the operator adjust, and moves
 * them through the knob block request held in LinkState. The scheme byte keeps the scheme number
 * in its low three bits and flag bits above them; panel and adjustable turn that byte into a gauge
 * panel and the speeds the panel leaves free. The constructor, select, refresh and the arrow steps
 * each read the working block, change a local copy and write it back with set_knob_block_request.
 * ACCEPT turns the working speeds into setpoint row requests, and CANCEL requests knob_speeds_160
 * with no data.
 */
#include "setup/metering_roll.h"

#include "setup/setup_edit.h"
#include "setup/stepper.h"

#include <algorithm>
#include <array>

namespace halcyr::setup {

namespace {

using status::GaugePanel;
using S = status::MeteringSpeed;
using M = MeteringRollSetup;

constexpr std::uint8_t kActive = 0x80;   // the scheme runs the rolls (automatic)
constexpr std::uint8_t kOnOff = 0x40;    // 2 speed scheme: ON / OFF instead of two speeds
constexpr std::uint8_t kTracking = 0x20; // 3 speed scheme: high and low 15 % around normal
constexpr int kMcOptionsThreeSpeedBit = 1;
constexpr int kUnloadOneSpeedBit = 1;
constexpr int kUnloadTwoSpeedBit = 2;

constexpr Stepper kSpeed { 0, 100 };

// The low three bits are the scheme number: 0x82 is scheme 2 with kActive set.
int scheme_number(std::uint8_t scheme) { return scheme & 0x07; }

// Selector values up to the value of High are speeds; any larger value names no speed.
bool is_speed(std::uint8_t selector) { return selector <= static_cast<std::uint8_t>(S::High); }

bool among(std::span<const S> speeds, std::uint8_t selector)
{
    return std::any_of(speeds.begin(), speeds.end(), [&](S s) { return static_cast<std::uint8_t>(s) == selector; });
}

// The next of `speeds` after `from` in the order low, normal, high, low.
std::uint8_t next_among(std::span<const S> speeds, std::uint8_t from)
{
    // A selector that is not a speed starts the search as if it were on High. With only Normal
    // adjustable and from on High, the candidates go Low, then Normal, and the search returns
    // Normal.
    const int start = is_speed(from) ? from : static_cast<int>(S::High);
    for (int k = 1; k <= 3; ++k) {
        const auto candidate = static_cast<std::uint8_t>((start + k) % 3);
        if (among(speeds, candidate))
            return candidate;
    }
    // Reached only when none of the three speeds is in `speeds`, as with an empty span; the
    // selector is then left as it was.
    return from;
}

std::uint8_t& working_speed(link::KnobBlock& block, S speed)
{
    switch (speed) {
    case S::Low: return block.low;
    case S::Normal: return block.normal;
    case S::High: break;
    }
    // High falls out of the switch to the high working speed.
    return block.high;
}

}

GaugePanel MeteringRollSetup::panel(std::uint8_t scheme, const link::StatusImage& live)
{
    // Staged batch drying overrides the scheme and always shows the manual speed gauge.
    if (live.staged_batch())
        return GaugePanel::ManualSpeed;
    switch (scheme_number(scheme)) {
    case 1:
        if (!(scheme & kActive))
            return GaugePanel::Empty;
        // A 2 speed scheme without kActive shows nothing; with kOnOff it shows the high speed
        // only.
        return (scheme & kOnOff) ? GaugePanel::HighSpeedOnly : GaugePanel::TwoSpeeds;
    case 2:
        return GaugePanel::ThreeSpeeds;
    case 3:
        return (scheme & kActive) ? GaugePanel::AutomaticSpeed : GaugePanel::Empty;
    case 4:
    case 5:
        return GaugePanel::ManualSpeed;
    default:
        return GaugePanel::Empty;
    }
}

std::span<const S> MeteringRollSetup::adjustable(GaugePanel panel, bool locked)
{
    static constexpr S kNormal[] = { S::Normal };
    static constexpr S kHigh[] = { S::High };
    static constexpr S kTwo[] = { S::High, S::Low };
    static constexpr S kThree[] = { S::Normal, S::Low, S::High };
    switch (panel) {
    case GaugePanel::ManualSpeed:
    case GaugePanel::AutomaticSpeed: return kNormal;
    case GaugePanel::HighSpeedOnly: return kHigh;
    case GaugePanel::TwoSpeeds: return kTwo;
    case GaugePanel::ThreeSpeeds:
        // With tracking, low and high follow the normal speed, so only the normal speed is
        // offered.
        if (locked)
            return kNormal;
        return kThree;
    case GaugePanel::Empty: break;
    }
    // The Empty panel gives an empty span, and callers then leave the selector alone.
    return {};
}

MeteringRollSetup::MeteringRollSetup(link::LinkState& link)
    : m_link(link)
    , m_touch(link.speed_by_touch_screen())
{
    const std::uint8_t s = scheme();
    const int number = scheme_number(s);
    // The flag passed to open_knob_block is whether the scheme is a 5 speed one (4 or 5).
    m_link.open_knob_block(number == 4 || number == 5);
    // What the switches did while the screen was closed is not this screen's business.
    m_link.take_switches_changed();
    if (m_touch) {
        step_selector_by_knob_rule(s);
        land_selector_on_panel();
    }
}

std::uint8_t MeteringRollSetup::scheme() const { return SetupEdit::current(m_link, link::row::mc_scheme)[0]; }

void MeteringRollSetup::step_selector_by_knob_rule(std::uint8_t scheme)
{
    link::KnobBlock block = working();
    // Switch input 0, bit 1 (unload one speed) is passed to the board's knob stepping rule.
    const bool unload_one_speed = m_link.live_image().switch_input(0, kUnloadOneSpeedBit);
    block.selector = link::knob_state_step(block.selector, scheme, unload_one_speed);
    m_link.set_knob_block_request(block);
}

std::span<const S> MeteringRollSetup::adjustable_now() const
{
    const std::uint8_t s = scheme();
    // Only the 3 speed scheme honours the tracking bit; the same bit under other schemes does not
    // lock anything.
    const bool tracking = scheme_number(s) == 2 && (s & kTracking);
    return adjustable(panel(s, m_link.live_image()), tracking);
}

void MeteringRollSetup::land_selector_on_panel()
{
    const std::span<const S> speeds = adjustable_now();
    link::KnobBlock block = working();
    // If the panel offers no speed, or the selector already names one it offers, nothing is
    // written.
    if (speeds.empty() || among(speeds, block.selector))
        return;
    // On the TwoSpeeds panel, a selector on Normal moves to High, the first of {High, Low}.
    block.selector = static_cast<std::uint8_t>(speeds.front());
    m_link.set_knob_block_request(block);
}

void MeteringRollSetup::step_speed(int delta)
{
    link::KnobBlock block = working();
    // The board may report any selector; only a speed the panel shows and
    // leaves free is adjusted.
    if (!among(adjustable_now(), block.selector))
        return;
    std::uint8_t& speed = working_speed(block, static_cast<S>(block.selector));
    // Before up or down steps the stored byte, it is brought into kSpeed's 0 to 100.
    const int value = kSpeed.pull_into_range(speed);
    speed = static_cast<std::uint8_t>(delta > 0 ? kSpeed.up(value) : kSpeed.down(value));
    m_link.set_knob_block_request(block);
}

void MeteringRollSetup::increase() { step_speed(+1); }

void MeteringRollSetup::decrease() { step_speed(-1); }

void MeteringRollSetup::select()
{
    if (!m_touch)
        return;
    const std::uint8_t s = scheme();
    link::KnobBlock block = working();
    // Kept so that next_among carries on from the speed the operator was on, not from the rejected
    // one.
    const std::uint8_t from = block.selector;
    switch (scheme_number(s)) {
    case 1:
        // The helper writes the request itself, so the block is read again afterwards.
        step_selector_by_knob_rule(s);
        block = working();
        break;
    case 2:
        // Low, normal, high in turn.
        block.selector = is_speed(block.selector) ? static_cast<std::uint8_t>((block.selector + 1) % 3) : static_cast<std::uint8_t>(S::Normal);
        break;
    default:
        break;
    }
    // Where that is a speed the panel does not show or leaves locked, on
    // to the next one it lets the operator adjust.
    const std::span<const S> speeds = adjustable_now();
    // Under 3 speed tracking, select from Normal gives High, which is locked, so next_among tries
    // High, then Low, then Normal, and stays on Normal.
    if (!speeds.empty() && !among(speeds, block.selector))
        block.selector = next_among(speeds, from);
    m_link.set_knob_block_request(block);
    const std::array<std::uint8_t, 1> selector { block.selector };
    // Besides the working block, the selector alone goes to knob_state so the board follows the
    // choice.
    m_link.request_change(link::row::knob_state, selector);
}

std::optional<Question> MeteringRollSetup::mode_button()
{
    const std::uint8_t s = scheme();
    switch (scheme_number(s)) {
    case 1: {
        // XOR flips only the ON / OFF bit, so each press switches between the two operations.
        const auto next = static_cast<std::uint8_t>(s ^ kOnOff);
        m_link.request_change(link::row::mc_scheme, std::array<std::uint8_t, 1> { next });
        // ON / OFF runs on the high speed only: the selector follows the new operation.
        if (m_touch)
            step_selector_by_knob_rule(next);
        return std::nullopt;
    }
    case 2:
        if (s & kTracking) {
            m_link.request_change(link::row::mc_scheme, std::array<std::uint8_t, 1> { static_cast<std::uint8_t>(s & ~kTracking) });
            const link::KnobBlock b = working();
            // Turning tracking off sends the current working bytes, in the order selector, high,
            // normal, low, to knob_block_screen.
            m_link.request_change(link::row::knob_block_screen, std::array<std::uint8_t, 4> { b.selector, b.high, b.normal, b.low });
            return std::nullopt;
        }
        // The answer is applied to the scheme byte as it was when the question was asked, not as
        // it is when the answer arrives.
        m_asking_scheme = s;
        return Question { "Pressing YES will position the HI setpoint 15% above the center, and \t\t\t\t\t\t\t\t\t\tthe LOW 15% below the "
                          "center.\nNOTE: THE PRESENT SETTINGS OF THE HI AND LOW SETPOINTS WILL BE LOST!",
            " SWITCH TO +/- 15% TRACKING OF CENTER", platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question };
    default:
        return std::nullopt;
    }
}

void MeteringRollSetup::tracking_answered(platform::PromptAnswer answer)
{
    // An answer with no question pending is ignored, and the reset below makes any second answer
    // ignored too.
    if (!m_asking_scheme)
        return;
    std::uint8_t s = *m_asking_scheme;
    m_asking_scheme.reset();
    if (confirmed(answer))
        s |= kTracking;
    // Sent whatever the answer, as the screen always has.
    m_link.request_change(link::row::mc_scheme, std::array<std::uint8_t, 1> { s });
}

link::KnobBlock MeteringRollSetup::tracked_working()
{
    const std::uint8_t s = scheme();
    const link::KnobBlock block = working();
    if (scheme_number(s) != 2 || !(s & kTracking))
        return block;
    // A reported speed above 100 would give a low speed above 100 too.
    const int normal = std::min<int>(block.normal, 100);
    link::KnobBlock tracked = block;
    tracked.normal = static_cast<std::uint8_t>(normal);
    // With normal 90, high is min(103, 100) = 100 and low is 7650 / 100 = 76; with normal 100,
    // high is 100 and low is 85.
    tracked.high = static_cast<std::uint8_t>(std::min(normal * 115 / 100, 100));
    tracked.low = static_cast<std::uint8_t>(normal * 85 / 100);
    // The request is written only when tracking changed something, so most refresh runs do not
    // rewrite it.
    if (tracked != block)
        m_link.set_knob_block_request(tracked);
    return tracked;
}

void MeteringRollSetup::refresh(ControlStates& states)
{
    const link::StatusImage live = m_link.live_image();
    const std::uint8_t s = scheme();
    const int number = scheme_number(s);
    const GaugePanel shown = panel(s, live);
    const bool tracking = number == 2 && (s & kTracking);

    // Because of the short circuit, the switches-changed flag is taken only on the touch screen
    // under scheme 1; otherwise it stays set.
    if (m_touch && number == 1 && m_link.take_switches_changed())
        step_selector_by_knob_rule(s);
    // The scheme or the switches may have hidden or locked the selected speed.
    if (m_touch)
        land_selector_on_panel();

    // The view is taken after stepping, landing and tracking, so the gauges show the values ACCEPT
    // would send.
    m_view = { shown, tracked_working(), tracking };

    const bool adjusting = shown != GaugePanel::Empty;
    for (int id : { kIncreaseId, kDecreaseId, kSelectId, kSpeedAdjustGroup }) {
        states.show(id, adjusting);
        // The arrows and SELECT appear whenever the panel has a gauge, but they can be used only
        // when speeds are set from the touch screen.
        states.enable(id, m_touch);
    }
    // Staged batch drying hides the mode controls even under the 2 and 3 speed schemes.
    const bool has_mode = adjusting && (number == 1 || number == 2) && !live.staged_batch();
    for (int id : { kModeId, kFirstIndicator, kSecondIndicator })
        states.show(id, has_mode);
    if (number == 1) {
        const bool on_off = s & kOnOff;
        states.set_text(kModeId, on_off ? "SELECT TWO SPEED OPERATION" : "SELECT\nON / OFF\nOPERATION");
        states.set_text(kFirstIndicator, "ON / OFF");
        states.set_text(kSecondIndicator, "TWO SPEED");
        states.check(kFirstIndicator, on_off);
        states.check(kSecondIndicator, !on_off);
    } else if (number == 2) {
        states.set_text(kModeId, "15% HI/LOW  TRACKING");
        states.set_text(kFirstIndicator, "ON");
        states.set_text(kSecondIndicator, "OFF");
        states.check(kFirstIndicator, tracking);
        states.check(kSecondIndicator, !tracking);
    }
}

void MeteringRollSetup::accept()
{
    const std::uint8_t s = scheme();
    if (scheme_number(s) == 2) {
        std::array<std::uint8_t, 1> options { SetupEdit::current(m_link, link::row::mc_options)[0] };
        // Every ACCEPT under the 3 speed scheme sets bit 1 of mc_options and requests it, even if
        // it was already set.
        options[0] |= 1u << kMcOptionsThreeSpeedBit;
        m_link.request_change(link::row::mc_options, options);
    }
    // The knob may have moved the working speeds since the last refresh.
    const link::KnobBlock block = tracked_working();
    // Each setpoint row is requested only where it differs from the working speed.
    m_link.request_change_if_different(link::row::meter_roll_high_speed, std::array<std::uint8_t, 1> { block.high });
    m_link.request_change_if_different(link::row::meter_roll_med_speed, std::array<std::uint8_t, 1> { block.normal });
    m_link.request_change_if_different(link::row::meter_roll_low_speed, std::array<std::uint8_t, 1> { block.low });
    if (m_touch)
        m_link.accept_touch_screen_selector();
}

void MeteringRollSetup::cancel() { m_link.request_change(link::row::knob_speeds_160, std::span<const std::uint8_t>()); }

bool metering_screen_asks_first(const link::StatusImage& live)
{
    // This is the same condition misc_action uses to return MoistureSetpointIfSure under scheme 3.
    return live.mc_scheme_number() == 3 && live.u8(link::offset::mc_auto_countdown) > 0 && live.switch_input(0, kUnloadTwoSpeedBit);
}

}
