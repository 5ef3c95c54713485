/*
 * Holds the diagnostics screen's logic without widgets. Small readers test air switch and airflow
 * flags in a status image. DiagnosticsEdit wraps a SetupEdit over metering_options and the six
 * burner mode rows, and sets and sends their bits. The press_ functions pick a question from the
 * live image, post it through an Ask callback, and change a request only from the answer handler
 * on a confirmed answer. Constant tables of lamp outputs and switch groups are handed out as
 * fixed-size spans.
 */
#include "setup/diagnostics.h"

#include <algorithm>

namespace halcyr::setup {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// Both offsets are the per-unit offsets for unit 1. The static_assert pins them to bytes 148 and
// 118, so a change in the link layout stops the build instead of moving these reads.
constexpr std::size_t kAirflowFlagsAt = link::per_unit_offset(link::offset::burner_sequence, 1);    // byte 148
constexpr std::size_t kAirSwitchFlagsAt = link::per_unit_offset(link::offset::fan_heater_flags, 1); // byte 118
static_assert(kAirflowFlagsAt == 148 && kAirSwitchFlagsAt == 118);
constexpr int kAirflowTimeOutBit = 3;
constexpr int kDisabledInEffectBit = 5;

constexpr const char* kAirSwitchCaption = " AIRSWITCH TESTING - DIAGNOSTIC PURPOSES ONLY!";

// Builds a Yes/No/Cancel question from text, caption and icon for the prompts below.
Question yes_no_cancel(const char* text, const char* caption, PromptIcon icon) { return { text, caption, PromptButtons::YesNoCancel, icon }; }

// Chosen by whether the speeds are set on the touch screen.
const Confirmation kSpeedInput {
    yes_no_cancel("Do you wish to set metering speed using knob on \t\t\t\t\t\t\t\t\t\tlocated on front panel?",
        " SET METERING SPEED VIA KNOB (ENCODER)?", PromptIcon::Question),
    yes_no_cancel("Do you wish to set metering speed using touch screen?  Selecting \t\t\t\t\t\t\t\t\t\tyes will disable meterin roll "
                  "speed adjust knob on panel.",
        " SET METERING SPEED VIA DISPLAY?", PromptIcon::Question),
};

// Chosen by the reported bit 5 of metering_options (the shutdown is off).
const Confirmation kMeteringSensor {
    yes_no_cancel("Do you wish to ENABLE the unload metering sensor?", " ENABLE METERING ROLLS SENSOR?", PromptIcon::Question),
    yes_no_cancel("Do you wish to DISABLE the unload metering sensor failure shutdown?\t\t\t\t\t\t\t\tRPM / BPH measurements will "
                  "always read as zero.",
        " DISABLE THE METERING ROLLS SENSOR?", PromptIcon::Question),
};

// Lamp outputs: J1 pins are bits 0..7 of bytes 177 (shorted) and 239
// (activated) in pin order; J2 pins are bits 7..0 of bytes 178 and 240.
constexpr std::uint16_t kJ1Shorted = 177, kJ2Shorted = 178, kJ1Active = 239, kJ2Active = 240;
// Ties the J1 byte constants to the link's named offsets, so if those offsets move the build
// fails.
static_assert(kJ1Shorted == link::offset::light_short_flags && kJ1Active == link::offset::light_active_flags);

// The ACTIVATED box reads byte 239 and the SHORTED box reads byte 177, both at the same bit. The
// two ints are the control ids of those boxes.
constexpr LampOutput j1(std::string_view name, std::uint8_t bit, int activated, int shorted)
{
    return { name, { kJ1Active, bit, activated, "ACTIVATED" }, { kJ1Shorted, bit, shorted, "SHORTED" } };
}
// Same as j1, but the boxes read bytes 240 and 178.
constexpr LampOutput j2(std::string_view name, std::uint8_t bit, int activated, int shorted)
{
    return { name, { kJ2Active, bit, activated, "ACTIVATED" }, { kJ2Shorted, bit, shorted, "SHORTED" } };
}

// Rows are in screen order, J1-01 through J2-08, and lamp_outputs returns the array unchanged. The
// fixed extent 16 there must match this size.
constexpr std::array<LampOutput, 16> kLampOutputs { {
    j1("J1-01 SPARE", 0, 1047, 1045),
    j1("J1-02 BURNER 6", 1, 1062, 1046),
    j1("J1-03 FAN 6", 2, 1063, 1048),
    j1("J1-04 BURNER 5", 3, 1064, 1049),
    j1("J1-05 FAN 5", 4, 1065, 1050),
    j1("J1-06 BURNER 4", 5, 1066, 1051),
    j1("J1-07 FAN 4", 6, 1067, 1052),
    j1("J1-08 BURNER 3", 7, 1068, 1053),
    j2("J2-01 FAN 3", 7, 1069, 1054),
    j2("J2-02 BURNER 2", 6, 1070, 1055),
    j2("J2-03 FAN 2", 5, 1071, 1056),
    j2("J2-04 BURNER 1", 4, 1072, 1057),
    j2("J2-05 FAN 1", 3, 1073, 1058),
    j2("J2-06 LOAD", 2, 1074, 1059),
    j2("J2-07 UNLOAD", 1, 1075, 1060),
    j2("J2-08 START", 0, 1076, 1061),
} };

// The first of five consecutive switch bytes. Groups B to E address them as kSwitchA plus 1 to 4.
constexpr std::uint16_t kSwitchA = link::offset::switch_inputs;
static_assert(kSwitchA == 179);
constexpr std::uint16_t kDryerType = link::offset::dryer_type_switch;

// Boxes are listed by bit, bit 0 first. The control ids do not follow the bit order, so a box is
// found by its id, not by its position.
constexpr std::array<StatusBox, 8> kInputsA { {
    { kSwitchA, 0, 1067, "STOP" },
    { kSwitchA, 1, 1066, "UNLOAD 1 SPEED" },
    { kSwitchA, 2, 1065, "UNLOAD 2 SPEED" },
    { kSwitchA, 3, 1064, "LOAD ON" },
    { kSwitchA, 4, 1063, "LOAD AUTO" },
    { kSwitchA, 5, 1075, "FAN 1 AUTO" },
    { kSwitchA, 6, 1076, "FAN 1 ON" },
    { kSwitchA, 7, 1077, "SPARE #1" },
} };
// kSwitchA + 1 is byte 180. Example: "FAN 2 ON" is marked while bit 3 of byte 180 is set.
constexpr std::array<StatusBox, 8> kInputsB { {
    { kSwitchA + 1, 0, 1062, "BURNER 1 AUTO" },
    { kSwitchA + 1, 1, 1061, "BURNER 1 ON" },
    { kSwitchA + 1, 2, 1060, "FAN 2 AUTO" },
    { kSwitchA + 1, 3, 1059, "FAN 2 ON" },
    { kSwitchA + 1, 4, 1058, "BURNER 2 AUTO" },
    { kSwitchA + 1, 5, 1057, "BURNER 2 ON" },
    { kSwitchA + 1, 6, 1072, "FAN 3 AUTO" },
    { kSwitchA + 1, 7, 1073, "FAN 3 ON" },
} };
// Byte 181.
constexpr std::array<StatusBox, 8> kInputsC { {
    { kSwitchA + 2, 0, 1074, "SPARE #2" },
    { kSwitchA + 2, 1, 1056, "BURNER 3 AUTO" },
    { kSwitchA + 2, 2, 1055, "BURNER 3 ON" },
    { kSwitchA + 2, 3, 1054, "FAN 4 AUTO" },
    { kSwitchA + 2, 4, 1053, "FAN 4 ON" },
    { kSwitchA + 2, 5, 1052, "BURNER 4 AUTO" },
    { kSwitchA + 2, 6, 1051, "BURNER 4 ON" },
    { kSwitchA + 2, 7, 1069, "FAN 5 AUTO" },
} };
// Byte 182.
constexpr std::array<StatusBox, 8> kInputsD { {
    { kSwitchA + 3, 0, 1045, "BURNER 6 ON" },
    { kSwitchA + 3, 1, 1070, "FAN 5 ON" },
    { kSwitchA + 3, 2, 1071, "SPARE #3" },
    { kSwitchA + 3, 3, 1050, "BURNER 5 AUTO" },
    { kSwitchA + 3, 4, 1049, "BURNER 5 ON" },
    { kSwitchA + 3, 5, 1048, "FAN 6 AUTO" },
    { kSwitchA + 3, 6, 1047, "FAN 6 ON" },
    { kSwitchA + 3, 7, 1046, "BURNER 6 AUTO" },
} };
// Bit 7 of the fifth byte has no switch.
constexpr std::array<StatusBox, 7> kInputsE { {
    { kSwitchA + 4, 0, 1068, "START" },
    { kSwitchA + 4, 1, 1130, "MANUAL" },
    { kSwitchA + 4, 2, 1131, "AUX" },
    { kSwitchA + 4, 3, 1132, "DEFAULTS" },
    { kSwitchA + 4, 4, 1127, "MR PUSH BUTON" },
    { kSwitchA + 4, 5, 1128, "MR LEFT" },
    { kSwitchA + 4, 6, 1129, "MR RIGHT" },
} };
// Byte kDryerType, one box per bit. The control ids fall as the bit number rises: bit 0 is 1140,
// bit 7 is 1133.
constexpr std::array<StatusBox, 8> kDryerTypeSwitch { {
    { kDryerType, 0, 1140, "AUX 2" },
    { kDryerType, 1, 1139, "AUX 1" },
    { kDryerType, 2, 1138, "COMP" },
    { kDryerType, 3, 1137, "M/C" },
    { kDryerType, 4, 1136, "TOWER" },
    { kDryerType, 5, 1135, "KV SERIES" },
    { kDryerType, 6, 1134, "AF" },
    { kDryerType, 7, 1133, "PORT" },
} };

// Each group takes a span over its own table. Group E's span has seven boxes and the others have
// eight, so callers must use boxes.size() rather than assume eight.
constexpr std::array<SwitchGroup, 6> kSwitchGroups { {
    { "SWITCH INPUTS A", kInputsA },
    { "SWITCH INPUTS B", kInputsB },
    { "SWITCH INPUTS C", kInputsC },
    { "SWITCH INPUTS D", kInputsD },
    { "SWITCH INPUTS E", kInputsE },
    { "DRYER TYPE SWITCH", kDryerTypeSwitch },
} };

}

// Looks only at installed fan/heaters and returns at the first one with bit 2 set. With no
// fan/heaters installed it returns false. Example: with count 2 and burner modes 0x00 and 0x04,
// n=2 gives (0x04 >> 2) & 1 = 1, so the result is true.
bool air_switch_testing_disabled(const link::StatusImage& image)
{
    for (int n = 1; n <= image.fan_heater_count(); ++n)
        if ((image.burner_mode(n) >> kAirSwitchBit) & 1)
            return true;
    return false;
}

bool airflow_test_time_out(const link::StatusImage& image) { return image.bit(kAirflowFlagsAt, kAirflowTimeOutBit); }

bool air_switch_disabled_in_effect(const link::StatusImage& image) { return image.bit(kAirSwitchFlagsAt, kDisabledInEffectBit); }

// The constructor lists exactly six burner mode rows, so the maximum must stay six.
static_assert(link::kMaxFanHeaters == 6, "the diagnostics screen edits six burner modes");

// The seven rows named here are the only rows this edit reads, sets and sends.
DiagnosticsEdit::DiagnosticsEdit(link::LinkState& link)
    : m_edit(link,
          { link::row::metering_options, link::row::burner_mode(1), link::row::burner_mode(2), link::row::burner_mode(3),
              link::row::burner_mode(4), link::row::burner_mode(5), link::row::burner_mode(6) })
{
}

std::uint8_t DiagnosticsEdit::burner_mode_request(int fan_heater) const
{
    // An index outside 1..6 is clamped before the row lookup. For example, 0 reads fan/heater 1
    // and 9 reads fan/heater 6.
    return m_edit.u8(link::row::burner_mode(std::clamp(fan_heater, 1, link::kMaxFanHeaters)));
}

DiagnosticsEdit::AirSwitchShown DiagnosticsEdit::refresh()
{
    // Works from the reported image of the edit, while the press_ functions read the link's live
    // image.
    const link::StatusImage image = m_edit.reported();
    const bool disabled = air_switch_testing_disabled(image);
    // Example: burner mode 1 has bit 2 set, byte 148 bit 3 is set and byte 118 bit 5 is clear. The
    // bits are cleared and sent, and the screen shows the indicator off with "DISABLE Testing".
    if (disabled && airflow_test_time_out(image) && !air_switch_disabled_in_effect(image)) {
        // The dryer would not take the disable: switch testing back on.
        set_air_switch_testing_disabled(false);
        return { false, "DISABLE Testing" };
    }
    // Disabled and either in effect or not yet timed out: the indicator is marked and the button
    // offers to enable.
    if (disabled)
        return { true, "ENABLE Testing" };
    return { false, "DISABLE Testing" };
}

void DiagnosticsEdit::set_air_switch_testing_disabled(bool disabled)
{
    // The count comes from the reported image. Burner mode rows past it are neither changed nor
    // sent, matching air_switch_testing_disabled, which looks only at installed units.
    const int installed = m_edit.reported().fan_heater_count();
    for (int n = 1; n <= installed; ++n) {
        m_edit.set_bit(link::row::burner_mode(n), kAirSwitchBit, disabled);
        // Each row is sent right after its bit is set, so n installed fan/heaters produce n sends.
        m_edit.send(link::row::burner_mode(n));
    }
}

void DiagnosticsEdit::set_metering_sensor_disabled(bool disabled)
{
    m_edit.set_bit(link::row::metering_options, kMeteringSensorBit, disabled);
    m_edit.send(link::row::metering_options);
}

void press_air_switch_testing(DiagnosticsEdit& edit, const Ask& ask)
{
    // Decides which question to ask from the live image at the moment of the press.
    const link::StatusImage image = edit.link().live_image();
    if (air_switch_testing_disabled(image)) {
        // The handler holds edit by reference, so the DiagnosticsEdit must outlive the open box.
        ask(yes_no_cancel("Do you wish to ENABLE airswitch testing?", kAirSwitchCaption, PromptIcon::Question), [&edit](PromptAnswer a) {
            if (confirmed(a))
                edit.set_air_switch_testing_disabled(false);
        });
        return;
    }
    // Not disabled, but the airflow test time has run out. Only an Ok notice is shown, with an
    // empty handler, so nothing changes.
    if (airflow_test_time_out(image)) {
        ask({ "You must recycle power to enable the Disable Airswitch option.", kAirSwitchCaption, PromptButtons::Ok, PromptIcon::Exclamation },
            {});
        return;
    }
    // Two Yes answers, one after the other.
    ask(yes_no_cancel("Do you wish to DISABLE airswitch testing?", kAirSwitchCaption, PromptIcon::Exclamation), [&edit, ask](PromptAnswer a) {
        // Any answer other than a confirmed one ends the sequence. The second question is posted
        // from inside the first answer, which is why ask is copied into this handler: the answer
        // arrives after this function has returned.
        if (!confirmed(a))
            return;
        ask(yes_no_cancel("Pressing YES will DISABLE all airswitch testing!  Proceed?", " AIRSWITCH TESTING DISABLE CONFIRMATION",
                PromptIcon::Exclamation),
            [&edit](PromptAnswer second) {
                if (confirmed(second))
                    edit.set_air_switch_testing_disabled(true);
            });
    });
}

void press_speed_by_touch_screen(link::LinkState& link, const Ask& ask)
{
    // The current setting is read once, before asking. It picks the question, and a Yes sets its
    // opposite. Example: if touch is true, Yes stores false.
    const bool touch = link.speed_by_touch_screen();
    ask(kSpeedInput.question(touch), [&link, touch](PromptAnswer a) {
        if (confirmed(a))
            link.set_speed_by_touch_screen(!touch);
    });
}

void press_metering_sensor(DiagnosticsEdit& edit, const Ask& ask)
{
    // Bit 5 of metering_options in the live image picks the question. A Yes requests the opposite
    // value.
    const bool disabled = edit.link().live_image().bit(link::offset::metering_options, kMeteringSensorBit);
    ask(kMeteringSensor.question(disabled), [&edit, disabled](PromptAnswer a) {
        if (confirmed(a))
            edit.set_metering_sensor_disabled(!disabled);
    });
}

Question diagnostics_help()
{
    return help_question("Each Button is described below\nCHECK LIGHT OUTPUTS - Allows operation of \neach panel light to be tested.\n"
                         "CHECK SWITCH WIRING - Allows operation of \neach panel switch to be tested.\nDISABLE AIRSWITCH - Allows airswitch "
                         "to be \nbypassed while test firing the dryer.\nSETUP METERING ROLLS - Allows setup of the metering roll drive board.\n"
                         "SET MR SPEED VIA SCREEN - If metering dial \nfails this selection allows metering roll \nsetpoint to be changed via "
                         "touch screen. \nDISABLE METERING ROLL SENSOR - Pressing this\nbutton will allow user to disable the metering \n"
                         "roll sensor failed warning. This can be done\nuntil a new sensor is acquired.\nCALIBRATE MOISTURE SENSORS - This "
                         "will bring\nup the moisture calibration screen, allowing\neach moisture sensor to be calibratted\n",
        "EXIT - Exits this screen");
}

// Ok-only, information icon, using the text and caption from the header.
Question lamp_outputs_help() { return { kLampOutputsHelpText, kLampOutputsHelpCaption, PromptButtons::Ok, PromptIcon::Information }; }

// The fixed extent 16 must equal the table size, or the conversion fails to compile.
std::span<const LampOutput, 16> lamp_outputs() { return kLampOutputs; }

// The same holds for the six switch groups.
std::span<const SwitchGroup, 6> switch_groups() { return kSwitchGroups; }

}
