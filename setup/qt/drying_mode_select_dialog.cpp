/*
 * Builds the drying mode selection screen over a DryingModeSelect model. The two mode buttons only
 * call the model, and the indicators next to them change only through the model's refresh. ACCEPT
 * and M/C Setup both accept the model before closing. run_mc_setup chooses which moisture control
 * setup dialog to run from a dialog id.
 */
#include "setup/qt/drying_mode_select_dialog.h"

#include "setup/qt/continuous_flow_setup_dialog.h"
#include "setup/qt/staged_batch_setup_dialog.h"

namespace halcyr::setup {

namespace {
using M = DryingModeSelect;
}

DryingModeSelectDialog::DryingModeSelectDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("DRYING_MODE_SELECT_DIALOG"), M::kDialogId, QStringLiteral("Drying Mode Selection - 07"), kSize,
                      kSetupDialogPlacement },
                      std::nullopt, std::nullopt, Leaving::ByItsButtons },
          services, owner)
    , m_model(services.link_state)
{
    add_group(0, QStringLiteral("Drying Mode"), { 10, 5, 400, 115 });
    add_button(M::kContinuousFlowId, QStringLiteral("CONTINUOUS FLOW"), { 25, 28, 170, 36 }, [this] { m_model.continuous_flow(); });
    add_indicator(M::kContinuousFlowIndicator, QStringLiteral("CONTINUOUS FLOW"), { 215, 36, 185, 20 });
    add_button(M::kStagedBatchId, QStringLiteral("STAGED BATCH"), { 25, 74, 170, 36 }, [this] { m_model.staged_batch(); });
    add_indicator(M::kStagedBatchIndicator, QStringLiteral("STAGED BATCH"), { 215, 82, 185, 20 });
    add_picture_button(M::kMcSetupId, 227, 228, QStringLiteral("M/C Setup"), { 122, 130, 175, 50 }, [this] { open_mc_setup(); });
    add_button(M::kAcceptId, QStringLiteral("ACCEPT"), { 40, 196, 150, 44 }, [this] {
        m_model.accept();
        done(Accepted);
    });
    add_button(M::kHelpId, QStringLiteral("HELP"), { 230, 196, 150, 44 }, [this] { ask(DryingModeSelect::help()); });
}

void DryingModeSelectDialog::open_mc_setup()
{
    // The mode is accepted before setup_dialog() is read and the setup runs, just as ACCEPT does.
    // If the owner goes away, run_mc_setup returns an empty optional, which never equals Accepted,
    // so done is not called.
    m_model.accept();
    // The setup's ACCEPT closes this dialog too.
    if (run_mc_setup(m_model.setup_dialog(), services(), this) == Accepted)
        done(Accepted);
}

std::optional<int> run_mc_setup(int dialog_id, SetupContext services, QWidget* owner)
{
    // Any id other than the staged batch setup's opens the continuous flow setup, not only 515.
    if (dialog_id == StagedBatchSetup::kDialogId)
        return ui::exec_owned(new StagedBatchSetupDialog(services, owner));
    return ui::exec_owned(new ContinuousFlowSetupDialog(services, owner));
}

}
