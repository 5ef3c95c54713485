/*
 * Holds the Moisture Sampler Setup's three choices as bit fields of the single sampler_options
 * byte, each described by an OptionGroup. A select_* call steps its group to the next option in
 * the screen's copy and sends the whole byte at once, so the screen needs no ACCEPT. refresh marks
 * each group's chosen option from that same copy.
 */
#include "setup/sampler_setup.h"

namespace halcyr::setup {

namespace {

using link::row::sampler_options;

constexpr Option kActions[] = {
    { 0, 1336, "Shutdown Dryer Immediately" },
    { 1, 1046, "Switch to Grain Temperature Moisture Control" },
};
constexpr Option kDelays[] = {
    { 0, 1047, "Zero" },
    { 1, 1048, "1/2 Hour" },
    { 2, 1049, "1 Hour" },
    { 3, 1050, "2 Hour" },
};
constexpr Option kMaxTimes[] = {
    { 0, 1051, "1 Hour" },
    { 1, 1052, "2 Hours" },
    { 2, 1053, "4 Hours" },
    { 3, 1054, "Indefinite" },
};
// The masks do not overlap: 0x20 is bit 5, 0x18 is bits 3-4 and 0x06 is bits 1-2.
constexpr OptionGroup kActionGroup { 0x20, kActions };
constexpr OptionGroup kDelayGroup { 0x18, kDelays };
constexpr OptionGroup kMaxTimeGroup { 0x06, kMaxTimes };

}

const OptionGroup& SamplerSetup::action() { return kActionGroup; }
const OptionGroup& SamplerSetup::action_delay() { return kDelayGroup; }
const OptionGroup& SamplerSetup::max_grain_temp_time() { return kMaxTimeGroup; }

SamplerSetup::SamplerSetup(link::LinkState& link)
    : m_edit(link, { sampler_options })
{
}

std::uint8_t SamplerSetup::request() const { return m_edit.u8(sampler_options); }

// Reads the group's field from the copy, takes the group's next option and writes it back through
// with(), then sends the row. Setting comes before sending because send transmits the copy's
// bytes.
void SamplerSetup::step(const OptionGroup& group)
{
    m_edit.set_u8(sampler_options, group.with(request(), group.next(group.field(request()))));
    m_edit.send(sampler_options);
}

void SamplerSetup::select_action() { step(kActionGroup); }
void SamplerSetup::select_delay() { step(kDelayGroup); }
void SamplerSetup::select_max_time() { step(kMaxTimeGroup); }

// Reads request(), which is the copy and not the reported byte, so a choice just sent shows before
// the dryer reports it.
void SamplerSetup::refresh(ControlStates& states)
{
    for (const OptionGroup* g : { &kActionGroup, &kDelayGroup, &kMaxTimeGroup })
        g->mark(states, request());
}

Question SamplerSetup::help()
{
    return help_question("Selecting immediate shutdown will cause the\nthe dryer to shutdown immediately upon a\nmoisture sampler blockage or required cleaning\n"
                         "detection.  Selecting switch to grain temp MC\naction will cause the dryer to switch to the 5-speed\n"
                         "grain temp control upon failure detection. The\ncurrent grain temp will be used as the setpoint\n\n"
                         "The action delay determines how long the dryer \nwaits for a failure detected to be resolved prior\n"
                         "to shutting down or switching to the grain temp MC. \nThe max grain temp MC time selection determines how\n"
                         "long the dryer will run using the grain temp MC,\nafter failure detection, before shutting down\ncompletely.\n",
        "Cycled Sampler Help");
}

}
