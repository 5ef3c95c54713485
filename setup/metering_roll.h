#pragma once

#include "link/link_state.h"
#include "link/parameters.h"
#include "link/status_image.h"
#include "platform/prompts.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "status/metering_gauges.h"

#include <optional>
#include <span>

// "MODIFYING METER ROLL SPEED SETPOINTS (Use knob on control panel) - 23":
// the metering roll speeds of the 2 speed, 3 speed, variable and 5 speed
// schemes, adjusted with the knob on the control panel or, where the panel
// is set so, with the arrows on the screen.
//
// The screen works on the requested bytes of the knob block (the selector
// and the working high, normal and low speeds), which the knob moves too;
// ACCEPT makes the working speeds the dryer's setpoints, CANCEL sends the
// setpoints back as the working speeds.
//
// Which gauges each scheme shows:
//   2 speed (1), automatic: ON / OFF operation the high speed only, else
//                low and high; manual: nothing to adjust
//   3 speed (2): low, normal and high; with 15 % tracking low and high
//                follow the normal speed and are drawn disabled
//   variable (3), automatic: the automatic speed; manual: nothing
//   5 speed (4, 5): the normal speed, which is the 5 speed setpoint
//   staged batch drying: the normal speed, titled BATCH
//   any other scheme: nothing to adjust
namespace halcyr::setup {

class MeteringRollSetup {
public:
    static constexpr int kDialogId = 166;
    static constexpr int kIncreaseId = 1047;
    static constexpr int kDecreaseId = 1046;
    static constexpr int kSelectId = 1048;
    static constexpr int kModeId = 1049;
    static constexpr int kFirstIndicator = 1221;
    static constexpr int kSecondIndicator = 1222;
    static constexpr int kAcceptId = 1043;
    static constexpr int kCancelId = 1044;
    // The Speed Adjust group around the arrows and SELECT.
    static constexpr int kSpeedAdjustGroup = 1045;

    // The gauges of a scheme byte (the drying mode from the live copy).
    static status::GaugePanel panel(std::uint8_t scheme, const link::StatusImage& live);
    // The speeds a panel lets the operator adjust, the first one the
    // selector goes to when it names none of them. With 15 % tracking
    // (`locked`) the three-speed panel's low and high follow the normal
    // speed and only the normal speed is adjusted.
    static std::span<const status::MeteringSpeed> adjustable(status::GaugePanel panel, bool locked = false);

    // Opening: the working speeds from the reported setpoints, the knob
    // rows as the screen needs them; on the touch screen the selector
    // steps once and lands on a speed the panel shows.
    explicit MeteringRollSetup(link::LinkState& link);

    void increase();
    void decrease();
    // Touch screen only: the next speed to adjust; the selector goes to the board.
    void select();
    // The mode button: ON / OFF or two speed operation, or 15 % tracking.
    // Switching tracking on asks first: the question, answered through tracking_answered.
    std::optional<Question> mode_button();
    void tracking_answered(platform::PromptAnswer answer);

    // The refresh run: 15 % tracking sets the high and low speeds from the
    // normal one; the controls follow the scheme and where the speeds are
    // set; the gauges to paint are decided.
    void refresh(ControlStates& states);
    const status::GaugeView& gauges() const { return m_view; }

    void accept();
    void cancel();

    // The scheme byte by the load rule: the request while it is pending.
    std::uint8_t scheme() const;
    link::KnobBlock working() const { return m_link.knob_block_request(); }

private:
    void step_selector_by_knob_rule(std::uint8_t scheme);
    // The speeds adjusted on the panel as the scheme now stands.
    std::span<const status::MeteringSpeed> adjustable_now() const;
    // On the touch screen the selector names only a speed the panel shows
    // and lets the operator adjust: one it does not show would have the
    // arrows change a value nobody sees, which ACCEPT then writes.
    void land_selector_on_panel();
    void step_speed(int delta);
    // The working speeds, with 15 % tracking applied to the request.
    link::KnobBlock tracked_working();

    link::LinkState& m_link;
    bool m_touch;
    std::optional<std::uint8_t> m_asking_scheme; // the scheme byte the tracking question was asked from
    status::GaugeView m_view;
};

// Whether a knob push, or MISC, must ask before the screen opens: the
// learning period of advanced moisture control is still running while the
// unload runs in its automatic position.
bool metering_screen_asks_first(const link::StatusImage& live);

}
