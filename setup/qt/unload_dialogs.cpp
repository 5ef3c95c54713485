/*
 * Builds the two unload setup dialogs as laid-out controls over their models: each button handler
 * calls into UnloadRateSetup or UnloadBushelsSetup, and refresh_states hands the control states
 * back to the model's refresh. When a model returns a Question, the dialog shows it with ask, and
 * the answer goes back to the model before anything else happens. The rate dialog's model shares
 * the session's unload_rate_conflict_asked flag, so that flag lasts beyond one opening of the
 * dialog.
 */
#include "setup/qt/unload_dialogs.h"

namespace halcyr::setup {

namespace {

using R = UnloadRateSetup;
using U = UnloadBushelsSetup;

}

// Unlike the bushels dialog, this one gives SetupDialog only its title block and placement, with
// no view and no repeat window.
UnloadRateDialog::UnloadRateDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("UNLOAD_PARAMETERS_DIALOG"), R::kDialogId, QStringLiteral("Unload Parameters - 11"), kSize,
                      kSetupDialogPlacement } },
          services, owner)
    , m_model(services.link_state, session().unload_rate_conflict_asked)
{
    // One row per rate group: its caption, its top edge, and the control ids of its arrows,
    // percentage box, bushels box and note label.
    struct Rate {
        const char* caption;
        int top;
        int up, down, percent_box, bushels_box, note;
    };
    const Rate rates[] = {
        { "MAXIMUM UNLOAD RATE", 4, R::kMaxUpId, R::kMaxDownId, R::kMaxPercentBox, R::kMaxBushelsBox, R::kMaxNote },
        { "MINIMUM UNLOAD RATE", 132, R::kMinUpId, R::kMinDownId, R::kMinPercentBox, R::kMinBushelsBox, R::kMinNote },
    };
    // Each group is laid out from r.top. For example, the minimum group at top 132 puts its boxes
    // at y 164 and its note label at y 212.
    for (const Rate& r : rates) {
        add_group(0, QString::fromLatin1(r.caption), { 10, r.top, 500, 122 });
        add_box(r.percent_box, { 160, r.top + 32, 80, 36 }, 20);
        add_label(QStringLiteral("%"), { 245, r.top + 32, 30, 36 }, 20);
        add_box(r.bushels_box, { 290, r.top + 32, 110, 36 }, 20);
        add_label(QStringLiteral("BPH"), { 405, r.top + 32, 60, 36 }, 20);
        ui::set_control_id(add_label(QString(), { 160, r.top + 80, 345, 34 }, 13), r.note);
    }
    // The arrows are added outside the loop because their handlers differ. Only maximum DECREASE
    // and minimum INCREASE pass the model's result to ask_conflict.
    add_button(R::kMaxUpId, QStringLiteral("INCREASE"), { 20, 28, 125, 42 }, [this] { m_model.max_up(); }, 16);
    add_button(R::kMaxDownId, QStringLiteral("DECREASE"), { 20, 76, 125, 42 }, [this] { ask_conflict(m_model.max_down()); }, 16);
    add_button(R::kMinUpId, QStringLiteral("INCREASE"), { 20, 156, 125, 42 }, [this] { ask_conflict(m_model.min_up()); }, 16);
    add_button(R::kMinDownId, QStringLiteral("DECREASE"), { 20, 204, 125, 42 }, [this] { m_model.min_down(); }, 16);

    // When the model has a question, the dialog closes only inside the answer callback, after
    // accept(answer). The return stops done from running before the operator answers.
    add_button(R::kAcceptId, QStringLiteral("ACCEPT"), { 20, 268, 150, 50 }, [this] {
        if (std::optional<Question> question = m_model.accept_question()) {
            ask(*question, [this](platform::PromptAnswer answer) {
                m_model.accept(answer);
                done(Accepted);
            });
            return;
        }
        m_model.accept();
        done(Accepted);
    }, 18);
    add_button(R::kHelpId, QStringLiteral("HELP"), { 185, 268, 150, 50 }, [this] { ask(UnloadRateSetup::help()); }, 18);
    add_button(R::kCancelId, QStringLiteral("CANCEL"), { 350, 268, 150, 50 }, [this] { done(Rejected); }, 18);
}

// No question means no conflict. Otherwise the answer goes to conflict_answered and the dialog
// stays open.
void UnloadRateDialog::ask_conflict(const std::optional<Question>& question)
{
    if (!question)
        return;
    ask(*question, [this](platform::PromptAnswer answer) { m_model.conflict_answered(answer); });
}

// This dialog names the UnloadBushelsSetup view and the UnloadBushels repeat window, so it can be
// found for decoder repaints and held-button repeats.
UnloadBushelsDialog::UnloadBushelsDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("UNLOAD_BUSHELS_DIALOG"), U::kDialogId, QStringLiteral(" UNLOAD BUSHELS SETUP SCREEN - 17"), kSize },
                      link::View::UnloadBushelsSetup, RepeatWindow::UnloadBushels },
          services, owner)
    , m_model(services.link_state)
{
    add_group(0, QStringLiteral("BUSHEL CALIBRATION"), { 10, 4, 450, 112 });
    add_box(U::kCalibrationBox, { 30, 46, 150, 40 }, 22);
    add_button(U::kUpId, QStringLiteral("INCREASE"), { 250, 26, 190, 40 }, [this] { m_model.up(); }, 16);
    add_button(U::kDownId, QStringLiteral("DECREASE"), { 250, 70, 190, 40 }, [this] { m_model.down(); }, 16);

    add_group(0, QStringLiteral("TOTAL BUSHELS"), { 10, 122, 450, 78 });
    add_box(U::kTotalBox, { 30, 148, 150, 40 }, 22);
    // CLEAR always asks first. The model's clear gets the answer and decides what it does with it.
    add_button(U::kClearId, QStringLiteral("CLEAR"), { 250, 146, 190, 44 }, [this] {
        ask(UnloadBushelsSetup::clear_question(), [this](platform::PromptAnswer answer) { m_model.clear(answer); });
    }, 16);

    // ACCEPT has no question path, and this dialog has no CANCEL button.
    add_button(U::kAcceptId, QStringLiteral("ACCEPT"), { 60, 214, 160, 52 }, [this] {
        m_model.accept();
        done(Accepted);
    }, 18);
    add_button(U::kHelpId, QStringLiteral("HELP"), { 250, 214, 160, 52 }, [this] { ask(UnloadBushelsSetup::help()); }, 18);
}

}
