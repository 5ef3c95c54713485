/*
 * Holds the working values of two unloading setup dialogs and turns them into parameter requests.
 * UnloadRateSetup keeps the two rates as local percentages, asks about a minimum at or above the
 * maximum, and writes and sends both rows only on ACCEPT. UnloadBushelsSetup keeps its calibration
 * inside the SetupEdit itself and sends it on ACCEPT, while CLEAR goes straight to the link. Both
 * refresh their boxes from the reported image.
 */
#include "setup/unload_setup.h"

#include <cstdio>

namespace halcyr::setup {

namespace {

constexpr std::size_t kMaxRow = link::row_of("max_unload_rate");
constexpr std::size_t kMinRow = link::row_of("min_unload_rate");
constexpr std::size_t kCalibrationRow = link::row_of("bushel_multiplier");
constexpr int kClearCounterBit = 3;
constexpr int kPortBit = 7;

// The float nearest to 0.01, as the figures were always worked out.
constexpr float kPercent = 0.01f;

const char* const kConflictCaption = " ERROR SETTING MAX / MIN UNLOAD RATES";

}

std::string unload_rate_bushels(int percent, const link::StatusImage& live)
{
    // The product is worked in float and rounded by "%0.0f" to whole bushels: 80 percent of a 1000
    // figure gives about 800 and prints "800".
    const float bushels = static_cast<float>(percent) * kPercent * live.full_unload_bushels_per_hour();
    char text[32];
    std::snprintf(text, sizeof text, "%0.0f", static_cast<double>(bushels));
    return text;
}

std::string unload_basis_note(const link::StatusImage& live)
{
    char text[64];
    // The note names what the figures are based on: a KV series dryer's
    // model capacity even where the PORT contact is made too.
    if (live.kv_series()) {
        std::snprintf(text, sizeof text, "*Based upon %.0f BPH capacity.",
            static_cast<double>(link::kv_model_capacity(live.u8(link::offset::dryer_length_index))));
        return text;
    }
    if (live.dryer_type_switch(kPortBit)) {
        std::snprintf(text, sizeof text, "*Based upon %dft dryer @ 17.5 RPM.", link::dryer_length_feet(live.u8(link::offset::dryer_length_index)));
        return text;
    }
    // Neither case gives an empty note.
    return {};
}

UnloadRateSetup::UnloadRateSetup(link::LinkState& link, bool& conflict_asked)
    : m_edit(link, { kMaxRow, kMinRow })
    , m_conflict_asked(conflict_asked)
    , m_max(kRate.pull_into_range(m_edit.be16(kMaxRow)))
    , m_min(kRate.pull_into_range(m_edit.be16(kMinRow)))
{
}

std::optional<Question> UnloadRateSetup::conflict_check()
{
    // Only a minimum at or above the maximum asks, and only once per run: the flag is a reference
    // to the caller's memory, so reopening the dialog does not ask again. max_up and min_down only
    // widen the gap and never come here.
    if (m_min < m_max || m_conflict_asked)
        return std::nullopt;
    m_conflict_asked = true;
    return Question { "The MAXIMUM unload rate must be greater than MINIMUM unload rate.  Set defaults?.", kConflictCaption,
        platform::PromptButtons::YesNo, platform::PromptIcon::Stop };
}

std::optional<Question> UnloadRateSetup::max_down()
{
    // A maximum of 11 over a minimum of 10 steps to 10, which meets the minimum and asks if the
    // run has not asked yet.
    m_max = kRate.down(m_max);
    return conflict_check();
}

std::optional<Question> UnloadRateSetup::min_up()
{
    m_min = kRate.up(m_min);
    return conflict_check();
}

void UnloadRateSetup::set_defaults()
{
    m_max = kDefaultMax;
    m_min = kDefaultMin;
}

void UnloadRateSetup::conflict_answered(platform::PromptAnswer answer)
{
    // YES only resets the local values to 80 and 10; nothing reaches the dryer until ACCEPT.
    if (confirmed(answer))
        set_defaults();
}

void UnloadRateSetup::refresh(ControlStates& states) const
{
    // One copy of the reported image serves all six boxes, and both notes get the same text.
    const link::StatusImage live = m_edit.reported();
    states.set_text(kMaxPercentBox, std::to_string(m_max));
    states.set_text(kMinPercentBox, std::to_string(m_min));
    states.set_text(kMaxBushelsBox, unload_rate_bushels(m_max, live));
    states.set_text(kMinBushelsBox, unload_rate_bushels(m_min, live));
    const std::string note = unload_basis_note(live);
    states.set_text(kMaxNote, note);
    states.set_text(kMinNote, note);
}

std::optional<Question> UnloadRateSetup::accept_question() const
{
    // Unlike conflict_check this ignores the per-run flag, so ACCEPT asks every time the maximum
    // is not above the minimum.
    if (m_max > m_min)
        return std::nullopt;
    return Question { "The MAXIMUM unload rate must be greater than MINIMUM unload rate.  \t\t\t\t\t\t\t\t\t\t\tSet defaults?  Pressing YES will set "
                      "defaults (Hi = 80% and Low = 10%).   \t\t\t\t\t\t\t\t\t\t\tPressing NO will not change the previous settings.",
        kConflictCaption, platform::PromptButtons::YesNo, platform::PromptIcon::Stop };
}

void UnloadRateSetup::accept(std::optional<platform::PromptAnswer> answer)
{
    // No answer means there was no question and the values are stored as they are; an answer
    // confirmed() rejects leaves both rows unsent.
    if (answer) {
        if (!confirmed(*answer))
            return;
        set_defaults();
    }
    m_edit.set_be16(kMaxRow, static_cast<std::uint16_t>(m_max));
    m_edit.set_be16(kMinRow, static_cast<std::uint16_t>(m_min));
    m_edit.accept({ kMaxRow, kMinRow });
}

Question UnloadRateSetup::help()
{
    return help_question("Set the % MAXIMUM Unloading Rate to a\nvalue slightly lower than the maximum\nunload rate of your unloading equipment.\n"
                         "(NOTE: this percentage will need to be \nexperimentally found by manually operating \nthe dryer unload at various "
                         "unload rates to \ndetermine the maximum unload rate that \nyour equipment can handle.)  Set the \nMINIMUM Unload "
                         "Rate at 10%.  Once \nthese values have been determined, \ntouch the ACCEPT/ EXIT button.\n",
        " Moisture Control / Extended Setup");
}

UnloadBushelsSetup::UnloadBushelsSetup(link::LinkState& link)
    : m_edit(link, { kCalibrationRow })
{
    // The loaded calibration is pulled into 50..150 and written back at once, so calibration() and
    // the first up or down start from an in-range value.
    step(kCalibration.pull_into_range(m_edit.u8(kCalibrationRow)));
}

void UnloadBushelsSetup::step(int value) { m_edit.set_u8(kCalibrationRow, static_cast<std::uint8_t>(value)); }

// Each step reads the current value back from the edit's row and writes the stepped one there, so
// the row is the only copy of the calibration.
void UnloadBushelsSetup::up() { step(kCalibration.up(calibration())); }

void UnloadBushelsSetup::down() { step(kCalibration.down(calibration())); }

Question UnloadBushelsSetup::clear_question()
{
    return { "Do you wish to ZERO total bushels?", " TOTAL BUSHEL COUNTER", platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question };
}

void UnloadBushelsSetup::clear(platform::PromptAnswer answer)
{
    if (confirmed(answer))
        m_edit.link().request_reported_with_bit(link::row::counter_commands, kClearCounterBit, true);
}

void UnloadBushelsSetup::refresh(ControlStates& states) const
{
    char text[32];
    // A calibration of 90 shows as "  90 %"; the total comes from the reported image, not from the
    // edit.
    std::snprintf(text, sizeof text, "  %d %%", calibration());
    states.set_text(kCalibrationBox, text);
    std::snprintf(text, sizeof text, " %u", static_cast<unsigned>(m_edit.reported().total_bushels()));
    states.set_text(kTotalBox, text);
}

void UnloadBushelsSetup::accept() { m_edit.accept({ kCalibrationRow }); }

Question UnloadBushelsSetup::help()
{
    return help_question(
        "Touching the BPH Calibration button will\ndisplay the Unload Bushels Setup screen.\nThe bushel counter can be cleared by\ntouching the "
        "CLEAR button.  However, if\nthe Bushel counter is out of calibration,\nit can be calibrated by touching the \nINCREASE and DECREASE "
        "buttons.\n\nExample: if you ran 1000 bushels \nthrough the dryer, but the counter reads\n900 bushels, then touch the DECREASE \nbutton "
        "until the calibration reads 90%,\nor if you ran 1000 bushels through the \ndryer, but the counter reads 1100 bushels,\nthen touch the "
        "INCREASE button until the \ncalibration reads 110%\n\nWhen you are finished with the calibration\nor clearing the bushel counter, touch "
        "the \nACCEPT button to return to the Hardware\nSetup Parameter screen.\n",
        "BPH Calibration Help");
}

}
