#pragma once

#include "link/link_state.h"
#include "setup/setup_edit.h"
#include "link/status_image.h"
#include "platform/prompts.h"
#include "setup/confirmation.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

// System Diagnostics (dialog 168) without its widgets: air switch testing,
// the metering speed input, the metering roll sensor shutdown; and the
// tables of the lamp outputs (dialog 202) and switch test (dialog 203)
// screens, whose boxes follow the status image bit by bit.
namespace halcyr::setup {

namespace diagnostics_control {
constexpr int light_outputs = 1048;
constexpr int switch_wiring = 1049;
constexpr int air_switch = 1045;
constexpr int air_switch_disabled = 1047; // the indicator
constexpr int meter_rolls = 1044;
constexpr int speed_by_screen = 1046;
constexpr int metering_sensor = 1052;
constexpr int calibrate_moisture = 1138;
constexpr int help = 1050;
constexpr int exit = 1043;
}

// Bit 2 of a burner mode byte: air switch testing disabled for that fan/heater.
inline constexpr int kAirSwitchBit = 2;
// Bit 5 of metering_options: the metering roll sensor failure shutdown is off.
inline constexpr int kMeteringSensorBit = 5;

// Air switch testing counts as disabled while an installed fan/heater's
// reported burner mode has bit 2 set. Bytes past the installed count are
// whatever the board sends, and enabling clears only the installed ones.
bool air_switch_testing_disabled(const link::StatusImage& image);
// The airflow test time has run out (byte 148 bit 3): from then on testing
// can be disabled only after the dryer's power has been cycled.
bool airflow_test_time_out(const link::StatusImage& image);
// The dryer has air switch testing disabled in effect (byte 118 bit 5).
bool air_switch_disabled_in_effect(const link::StatusImage& image);

// What the diagnostics screen works on while it is open: the requests of
// metering_options and of the six burner modes, loaded by the load rule
// when it opens.
class DiagnosticsEdit {
public:
    explicit DiagnosticsEdit(link::LinkState& link);

    link::LinkState& link() const { return m_edit.link(); }

    struct AirSwitchShown {
        bool indicator = false;             // "Air Switch Testing Disabled" marked
        std::string_view button_text;       // "DISABLE Testing" or "ENABLE Testing"
    };
    // The refresh run, on opening, after each button and when the decoder
    // repaints the screen. Testing that is disabled while the dryer reports
    // the airflow test time out but not the disable in effect is switched
    // back on at once.
    AirSwitchShown refresh();

    // Bit 2 set or cleared in the request of each installed fan/heater's
    // burner mode, each sent.
    void set_air_switch_testing_disabled(bool disabled);
    // Bit 5 of metering_options set or cleared in its request, sent.
    void set_metering_sensor_disabled(bool disabled);

    std::uint8_t burner_mode_request(int fan_heater) const; // 1..6
    std::uint8_t metering_options_request() const { return m_edit.u8(link::row::metering_options); }

private:
    SetupEdit m_edit;
};

// How the screen asks: the question, then what its answer does. The dialog
// posts the question and hands the answer on once the box has closed.
using Ask = std::function<void(const Question&, std::function<void(platform::PromptAnswer)>)>;

// The three switches of the screen, each behind its questions. Only Yes
// answers change anything.
void press_air_switch_testing(DiagnosticsEdit& edit, const Ask& ask);
void press_speed_by_touch_screen(link::LinkState& link, const Ask& ask);
void press_metering_sensor(DiagnosticsEdit& edit, const Ask& ask);
Question diagnostics_help();

// One read-only box of the lamp outputs or switch test screen: marked while
// its bit of the status image is set.
struct StatusBox {
    std::uint16_t offset;
    std::uint8_t bit;
    int control_id;
    std::string_view label;

    bool marked(const link::StatusImage& image) const { return image.bit(offset, bit); }
};

// A lamp output of the Display I/O board (dialog 202): its connector pin
// and lamp, and its ACTIVATED and SHORTED boxes.
struct LampOutput {
    std::string_view name; // "J1-02 BURNER 6"
    StatusBox activated;
    StatusBox shorted;
};
// J1-01 to J1-08, then J2-01 to J2-08.
std::span<const LampOutput, 16> lamp_outputs();

// A group of the switch test screen (dialog 203): one status byte.
struct SwitchGroup {
    std::string_view title;
    std::span<const StatusBox> boxes; // by bit, bit 0 first; bits not shown are left out
};
// Switch inputs A to E (bytes 179 to 183), then the dryer type switch (byte 225).
std::span<const SwitchGroup, 6> switch_groups();

namespace lamp_outputs_control {
constexpr int help = 1044;
constexpr int exit = 1124;
}
namespace switch_test_control {
constexpr int exit = 1126;
}

Question lamp_outputs_help();
inline constexpr const char* kLampOutputsHelpText = "If the \u201Cactivated\u201D box is checked, then the\nsystem has recently been run.  If the \n\u201Cshorted\u201D box is checked, then the wiring \nfor the associated device is incorrect. \nPlease check the lights wiring.\n";
inline constexpr const char* kLampOutputsHelpCaption = "Diagnostics/ Check light outputs Help";

}
