/*
 * Edits drying_mode, option_flags, mc_options and mc_scheme through one SetupEdit. The mode
 * buttons write and send the mode with its scheme at once, refresh forces continuous flow on a KV
 * series dryer and marks the mode group, and accept requests whatever differs from the reported
 * values.
 */
#include "setup/drying_mode_select.h"

#include "setup/option_group.h"

namespace halcyr::setup {

namespace {

using link::row::drying_mode;
using link::row::mc_options;
using link::row::mc_scheme;
using link::row::option_flags;

constexpr Option kModes[] = {
    { 0, DryingModeSelect::kContinuousFlowIndicator, "CONTINUOUS FLOW" },
    { 1, DryingModeSelect::kStagedBatchIndicator, "STAGED BATCH" },
};
constexpr OptionGroup kModeGroup { 0xFF, kModes };

constexpr std::uint8_t kContinuousScheme = 1;
constexpr std::uint8_t kBatchScheme = 6;

}

DryingModeSelect::DryingModeSelect(link::LinkState& link)
    : m_edit(link, { drying_mode, option_flags, mc_options, mc_scheme })
{
}

void DryingModeSelect::continuous_flow()
{
    // Continuous flow clears option_flags bits 1 and 3. Staged batch clears only bit 3 and leaves
    // bit 1 as it was.
    m_edit.set_bit(option_flags, 1, false);
    m_edit.set_bit(option_flags, 3, false);
    m_edit.set_u8(drying_mode, 0);
    m_edit.set_u8(mc_scheme, kContinuousScheme);
    // Sends go out as mode, scheme, then options.
    m_edit.send(drying_mode);
    m_edit.send(mc_scheme);
    m_edit.send(option_flags);
}

void DryingModeSelect::staged_batch()
{
    m_edit.set_bit(option_flags, 3, false);
    m_edit.set_u8(drying_mode, 1);
    m_edit.set_u8(mc_scheme, kBatchScheme);
    m_edit.send(drying_mode);
    m_edit.send(mc_scheme);
    m_edit.send(option_flags);
}

void DryingModeSelect::refresh(ControlStates& states)
{
    const bool kv = m_edit.reported().kv_series();
    // On a KV series dryer the request is reset to 0 on every refresh, so a later accept requests
    // continuous flow if the reported mode is staged batch.
    if (kv)
        m_edit.set_u8(drying_mode, 0);
    // Disables both the staged batch button and its indicator on KV series dryers.
    states.enable({ kStagedBatchId, kStagedBatchIndicator }, !kv);
    kModeGroup.mark(states, m_edit.u8(drying_mode));
}

// mc_scheme is not in this list. It goes out only through the mode buttons.
void DryingModeSelect::accept() { m_edit.accept({ drying_mode, option_flags, mc_options }); }

// Any nonzero mode opens 516.
int DryingModeSelect::setup_dialog() const { return m_edit.u8(drying_mode) != 0 ? 516 : 515; }

Question DryingModeSelect::help()
{
    return help_question("This screen is used to select\nbatch or continuous flow drying.  Once this\nselection has been made, the moisture control\n"
                         "setup button may be presed to setup the \nthe moisture control.  This screen's appearance\n"
                         "depends on the selection of batch or continuous\nflow.\n",
        "Drying Mode Selection");
}

}
