/*
 * Builds the staged batch setup dialog: three drying criteria, temperature and moisture options,
 * two safety limits, and ACCEPT and HELP. Each button forwards to the StagedBatchSetup model,
 * which also sets the control states. The two safety limits are edited in timer and temperature
 * editors run over this dialog, and the model rereads the row only when the editor returns a
 * value. A model call that refuses returns a Question that is asked instead, and the dialog closes
 * only when accept() refuses nothing.
 */
#include "setup/qt/staged_batch_setup_dialog.h"

#include "setup/qt/temperature_editor_dialog.h"
#include "setup/qt/timer_editor_dialog.h"

namespace halcyr::setup {

namespace {
using S = StagedBatchSetup;
// Text size passed to the three criterion indicators, whose captions run across 425 pixels.
constexpr int kCriterionFont = 12;
}

StagedBatchSetupDialog::StagedBatchSetupDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("STAGED_BATCH_SETUP_DIALOG"), S::kDialogId, QStringLiteral("STAGED BATCH SETUP - 09"), kSize,
                        kSetupDialogPlacement },
                      link::View::StagedBatchSetup, std::nullopt, Leaving::ByItsButtons },
          services, owner)
    , m_model(services.link_state)
{
    // Each criterion indicator sits 7 pixels below its button's top, which centres a 20-high line
    // on a 34-high button: TIME's button spans 24 to 58 and its indicator 31 to 51.
    add_group(0, QStringLiteral("Staged Batch Drying Criteria"), { 10, 2, 600, 146 });
    add_button(S::kTimeId, QStringLiteral("TIME"), { 20, 24, 150, 34 }, [this] { m_model.time(); });
    add_indicator(S::kTimeIndicator, QStringLiteral("TIME - Dry Timer(s) must expire before drying is complete"), { 180, 31, 425, 20 },
        kCriterionFont);
    add_button(S::kTemperatureId, QStringLiteral("TEMPERATURE"), { 20, 65, 150, 34 }, [this] { m_model.temperature(); });
    add_indicator(S::kTemperatureIndicator, QStringLiteral("TEMPERATURE - Grain Temp must reach setpoint before drying is complete"),
        { 180, 72, 425, 20 }, kCriterionFont);
    add_button(S::kMoistureId, QStringLiteral("MOISTURE"), { 20, 106, 150, 34 }, [this] { m_model.moisture(); });
    add_indicator(S::kMoistureIndicator, QStringLiteral("MOISTURE - Batch automatic moisture control selected"), { 180, 113, 425, 20 },
        kCriterionFont);

    add_box(S::kDescriptionBox, { 10, 154, 600, 28 }, 15);

    // The two option groups split the 600-wide row into 295, a 10-pixel gap and 295, starting at x
    // 10 and x 315.
    add_group(S::kTemperatureGroup, QStringLiteral("Temperature Based Options"), { 10, 188, 295, 132 });
    add_button(S::kSingleId, QStringLiteral("SINGLE"), { 20, 212, 110, 34 }, [this] { m_model.single_plenum(); });
    add_indicator(S::kSingleIndicator, QStringLiteral("Single Plenum"), { 145, 219, 155, 20 });
    // The model may refuse dual plenum; its Question is asked and nothing else happens here.
    add_button(S::kDualId, QStringLiteral("DUAL *"), { 20, 262, 110, 34 }, [this] {
        if (std::optional<Question> refused = m_model.dual_plenum())
            ask(*refused);
    });
    add_indicator(S::kDualIndicator, QStringLiteral("Dual Plenum"), { 145, 269, 155, 20 });
    add_label(QStringLiteral("* single fan/heater models only"), { 20, 298, 280, 18 }, 11);

    add_group(S::kMoistureGroup, QStringLiteral("Moisture Based Options"), { 315, 188, 295, 132 });
    add_button(S::kFullHeatId, QStringLiteral("FULL"), { 325, 208, 110, 32 }, [this] { m_model.heat(S::Heat::Full); });
    add_indicator(S::kFullHeatIndicator, QStringLiteral("FULL HEAT"), { 450, 214, 155, 20 });
    add_button(S::kTwoThirdsHeatId, QStringLiteral("1/3 - 2/3"), { 325, 245, 110, 32 }, [this] { m_model.heat(S::Heat::TwoThirds); });
    add_indicator(S::kTwoThirdsHeatIndicator, QStringLiteral("2/3 HEAT"), { 450, 251, 155, 20 });
    add_button(S::kHalfHeatId, QStringLiteral("1/2 - 1/2"), { 325, 282, 110, 32 }, [this] { m_model.heat(S::Heat::Half); });
    add_indicator(S::kHalfHeatIndicator, QStringLiteral("1/2 HEAT"), { 450, 288, 155, 20 });

    add_group(0, QStringLiteral("Safety Parameters"), { 10, 324, 600, 56 });
    add_button(S::kSafetyId, QStringLiteral("DISABLE"), { 20, 342, 105, 32 }, [this] { m_model.toggle_safety(); });
    add_button(S::kMaxTimeId, QStringLiteral("MAX TIME"), { 140, 342, 115, 32 }, [this] {
        // run_timer_editor converts to true only when the editor returned a value; an empty
        // result, as when this dialog went while the editor ran, skips the reload.
        if (run_timer_editor(this->services(), link::row::max_drying_time, S::kMaxTimeLimits, this))
            m_model.reload_max_drying_time();
    });
    add_box(S::kMaxTimeBox, { 260, 344, 85, 28 });
    add_button(S::kMaxGrainTempId, QStringLiteral("MAX GRAIN TEMP"), { 360, 342, 150, 32 }, [this] {
        if (run_temperature_editor(this->services(), link::row::max_grain_temp, S::kMaxGrainTempLimits, this))
            m_model.reload_max_grain_temp();
    });
    add_box(S::kMaxGrainTempBox, { 515, 344, 85, 28 });

    // A refusal keeps the dialog open and shows the model's Question; only a model that accepts
    // ends the dialog with Accepted.
    add_button(S::kAcceptId, QStringLiteral("ACCEPT"), { 160, 386, 140, 38 }, [this] {
        if (std::optional<Question> refused = m_model.accept())
            ask(*refused);
        else
            done(Accepted);
    });
    add_button(S::kHelpId, QStringLiteral("HELP"), { 320, 386, 140, 38 }, [this] { ask(StagedBatchSetup::help()); });
}

}
