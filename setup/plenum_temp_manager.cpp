/*
 * Edits one parameter byte, plenum_temp_manager, through SetupEdit. Bit 7 is on/off, bits 3-5 are
 * the time between steps and bits 0-2 the step size, each an OptionGroup over a fixed table. Every
 * button reads the current byte through request() and replaces only its own field. It then writes
 * the whole byte back, so the other two fields are kept. refresh marks the ON/OFF indicators and
 * shows the time and step labels; accept commits the byte.
 */
#include "setup/plenum_temp_manager.h"

namespace halcyr::setup {

namespace {

using link::row::plenum_temp_manager;

// Eight entries fill the three bits, so every field value has a label. Indicator 0 means these are
// shown only as text in kTimeBox.
constexpr Option kTimes[] = {
    { 0, 0, "15 MINUTES" },
    { 1, 0, "30 MINUTES" },
    { 2, 0, "45 MINUTES" },
    { 3, 0, "1 HOUR" },
    { 4, 0, "1.5 HOURS" },
    { 5, 0, "2 HOURS" },
    { 6, 0, "3 HOURS" },
    { 7, 0, "4 HOURS" },
};
// A zero step field shows "Select" rather than a size.
constexpr Option kSteps[] = {
    { 0, 0, "Select" },
    { 1, 0, "2 DEG F" },
    { 2, 0, "3 DEG F" },
    { 3, 0, "5 DEG F" },
    { 4, 0, "10 DEG F" },
    { 5, 0, "15 DEG F" },
    { 6, 0, "20 DEG F" },
    { 7, 0, "25 DEG F" },
};
constexpr Option kOnOff[] = {
    { 0, PlenumTempManager::kOffIndicator, "OFF" },
    { 1, PlenumTempManager::kOnIndicator, "ON" },
};
// Example: byte 0x9A masked with 0x38 gives 0x18, and shifting by 3 gives 3, "1 HOUR". The same
// byte masked with 0x07 gives 2, "3 DEG F". Its bit 7 is set, so it reads ON.
constexpr OptionGroup kTimeGroup { 0x38, kTimes };
constexpr OptionGroup kStepGroup { 0x07, kSteps };
// This single-bit group has two entries, so next() flips between 0 and 1.
constexpr OptionGroup kOnGroup { 0x80, kOnOff };

}

const OptionGroup& PlenumTempManager::time_between_steps() { return kTimeGroup; }
const OptionGroup& PlenumTempManager::step_size() { return kStepGroup; }

PlenumTempManager::PlenumTempManager(link::LinkState& link)
    : m_edit(link, { plenum_temp_manager })
{
}

std::uint8_t PlenumTempManager::request() const { return m_edit.u8(plenum_temp_manager); }

void PlenumTempManager::toggle_on()
{
    const std::uint8_t b = request();
    // Example: 0x1A has on-field 0, next gives 1, and with() sets bit 7, giving 0x9A.
    m_edit.set_u8(plenum_temp_manager, kOnGroup.with(b, kOnGroup.next(kOnGroup.field(b))));
}

// At field 7 ("4 HOURS") time_up wraps to 0 ("15 MINUTES"), and time_down at 0 wraps to 7.
void PlenumTempManager::time_up() { m_edit.set_u8(plenum_temp_manager, kTimeGroup.with(request(), kTimeGroup.next(kTimeGroup.field(request())))); }
void PlenumTempManager::time_down() { m_edit.set_u8(plenum_temp_manager, kTimeGroup.with(request(), kTimeGroup.previous(kTimeGroup.field(request())))); }
void PlenumTempManager::step_up() { m_edit.set_u8(plenum_temp_manager, kStepGroup.with(request(), kStepGroup.next(kStepGroup.field(request())))); }
void PlenumTempManager::step_down() { m_edit.set_u8(plenum_temp_manager, kStepGroup.with(request(), kStepGroup.previous(kStepGroup.field(request())))); }

void PlenumTempManager::refresh(ControlStates& states)
{
    kOnGroup.mark(states, request());
    states.set_text(kTimeBox, kTimeGroup.label(request()));
    states.set_text(kStepBox, kStepGroup.label(request()));
}

void PlenumTempManager::accept() { m_edit.accept({ plenum_temp_manager }); }

Question PlenumTempManager::help()
{
    return help_question("The Plenum Temp Manager will reduce the plenum\ntemperature setpoint(s) if the unload rate\nreaches its maximum allowable value for the\n"
                         "time specified by the Time Between Steps menu.\nOnce the time has been exceeded the dryer\nwill reduce the temp setpoint by the amount \n"
                         "given in the Size of Temperature Steps menu.\n\nIf the time given by the Time Between Steps \nmenu without the unload rate at its maximum\n"
                         "value, the dryer will increase the plenum \nsetpoint in the selected increments until \neither the original setpoint is reached, or\n"
                         "the maximum unload rate is reached.\n",
        "Plenum Temperature Manager");
}

}
