#pragma once

#include "link/link_state.h"
#include "link/status_image.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/setup_edit.h"
#include "setup/stepper.h"

#include <optional>
#include <string>

// The unloading side of the dryer: the unload rate limits ("Unload
// Parameters - 11") and the bushel counter (" UNLOAD BUSHELS SETUP SCREEN
// - 17").
namespace halcyr::setup {

// An unload rate in bushels per hour as the screens print it ("%0.0f" of
// rate x 0.01 x the dryer's full unload figure, in single precision).
std::string unload_rate_bushels(int percent, const link::StatusImage& live);
// What the figures are based on: the length (a PORT dryer), the KV
// model's capacity, or nothing said.
std::string unload_basis_note(const link::StatusImage& live);

class UnloadRateSetup {
public:
    static constexpr int kDialogId = 513;
    static constexpr int kMaxUpId = 1300;
    static constexpr int kMaxDownId = 1301;
    static constexpr int kMinUpId = 1045;
    static constexpr int kMinDownId = 1046;
    static constexpr int kMaxPercentBox = 1147;
    static constexpr int kMaxBushelsBox = 1146;
    static constexpr int kMinPercentBox = 1149;
    static constexpr int kMinBushelsBox = 1148;
    static constexpr int kMaxNote = 1302;
    static constexpr int kMinNote = 1303;
    static constexpr int kAcceptId = 1008;
    static constexpr int kHelpId = 1009;
    static constexpr int kCancelId = 1010;

    static constexpr Stepper kRate { 0, 100 };
    static constexpr int kDefaultMax = 80;
    static constexpr int kDefaultMin = 10;

    // Opening: both rates by the load rule, pulled into 0..100.
    // `conflict_asked` is the run's memory that the conflict was asked.
    UnloadRateSetup(link::LinkState& link, bool& conflict_asked);

    int maximum() const { return m_max; }
    int minimum() const { return m_min; }

    void max_up() { m_max = kRate.up(m_max); }
    void min_down() { m_min = kRate.down(m_min); }
    // These two may make the minimum reach the maximum: the first time in
    // the run, the question to ask (answered through conflict_answered).
    std::optional<Question> max_down();
    std::optional<Question> min_up();
    void conflict_answered(platform::PromptAnswer answer);

    void refresh(ControlStates& states) const;

    // ACCEPT: with the maximum not above the minimum, the question to ask
    // first (answered through accept); nothing when it may store at once.
    std::optional<Question> accept_question() const;
    // Stores unless the question was refused; the dialog closes either way.
    void accept(std::optional<platform::PromptAnswer> answer = std::nullopt);

    static Question help();

private:
    std::optional<Question> conflict_check();
    void set_defaults();

    SetupEdit m_edit;
    bool& m_conflict_asked;
    int m_max;
    int m_min;
};

class UnloadBushelsSetup {
public:
    static constexpr int kDialogId = 226;
    static constexpr int kCalibrationBox = 1146;
    static constexpr int kTotalBox = 1147;
    static constexpr int kUpId = 1171;
    static constexpr int kDownId = 1172;
    static constexpr int kAcceptId = 1173;
    static constexpr int kClearId = 1174;
    static constexpr int kHelpId = 1175;

    static constexpr Stepper kCalibration { 50, 150 };

    explicit UnloadBushelsSetup(link::LinkState& link);

    int calibration() const { return m_edit.u8(link::row_of("bushel_multiplier")); }
    void up();
    void down();

    // CLEAR: the question; Yes zeroes the total through the counter command.
    static Question clear_question();
    void clear(platform::PromptAnswer answer);

    void refresh(ControlStates& states) const;
    void accept();

    static Question help();

private:
    void step(int value);

    SetupEdit m_edit;
};

}
