/*
 * Builds the plenum temperature manager screen: an on/off selector with ON and OFF indicators, and
 * DECREASE/INCREASE pairs around the step time box and the step size box. Each button only calls
 * into the model, and the refresh run that follows lets the model set the indicators and boxes.
 * ACCEPT commits through m_model.accept() before closing. CANCEL closes as Rejected without it.
 */
#include "setup/qt/plenum_temp_manager_dialog.h"

namespace halcyr::setup {

namespace {
using P = PlenumTempManager;
}

PlenumTempManagerDialog::PlenumTempManagerDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("PLENUM_TEMP_MANAGER_DIALOG"), P::kDialogId, QStringLiteral("PLENUM TEMPERATURE MANAGER - 12"), kSize,
                      kSetupDialogPlacement } },
          services, owner)
    , m_model(services.link_state)
{
    // Group frames are made first, and their controls are placed over them by coordinates rather
    // than created inside them.
    add_group(0, QStringLiteral("Plenum Temperature Manager"), { 10, 4, 420, 64 });
    add_button(P::kOnOffId, QStringLiteral("SELECT ON / OFF"), { 20, 26, 150, 34 }, [this] { m_model.toggle_on(); });
    add_indicator(P::kOnIndicator, QStringLiteral("ON"), { 195, 33, 90, 20 });
    add_indicator(P::kOffIndicator, QStringLiteral("OFF"), { 300, 33, 90, 20 });

    add_group(0, QStringLiteral("Time Between Steps"), { 10, 74, 420, 80 });
    add_button(P::kTimeDownId, QStringLiteral("DECREASE"), { 20, 98, 110, 44 }, [this] { m_model.time_down(); });
    add_box(P::kTimeBox, { 140, 104, 160, 32 });
    add_button(P::kTimeUpId, QStringLiteral("INCREASE"), { 310, 98, 110, 44 }, [this] { m_model.time_up(); });

    add_group(0, QStringLiteral("Size of Temperature Steps"), { 10, 160, 420, 80 });
    add_button(P::kStepDownId, QStringLiteral("DECREASE"), { 20, 184, 110, 44 }, [this] { m_model.step_down(); });
    add_box(P::kStepBox, { 140, 190, 160, 32 });
    add_button(P::kStepUpId, QStringLiteral("INCREASE"), { 310, 184, 110, 44 }, [this] { m_model.step_up(); });

    add_button(P::kAcceptId, QStringLiteral("ACCEPT"), { 10, 250, 130, 42 }, [this] {
        m_model.accept();
        done(Accepted);
    });
    add_button(P::kCancelId, QStringLiteral("CANCEL"), { 155, 250, 130, 42 }, [this] { done(Rejected); });
    add_button(P::kHelpId, QStringLiteral("HELP"), { 300, 250, 130, 42 }, [this] { ask(PlenumTempManager::help()); });
}

}
