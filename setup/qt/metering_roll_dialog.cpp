/*
 * Runs the meter roll speed setpoint screen and keeps it from being opened twice. The dialog wraps
 * a MeteringRollSetup: the adjust buttons call it, the mode button may put a tracking question,
 * and the gauges are painted from the model and the live image. The link state's open flag is set
 * by run_metering_roll_screen before any question and again on show. It is cleared by exit_rule,
 * by destruction, or by an answer other than Yes.
 */
#include "setup/qt/metering_roll_dialog.h"

#include "setup/misc_command.h"

namespace halcyr::setup {

namespace {

using M = MeteringRollSetup;

}

MeteringRollDialog::MeteringRollDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("METERING_ROLL_DIALOG"), M::kDialogId,
                        QStringLiteral("MODIFYING METER ROLL SPEED SETPOINTS (Use knob on control panel) - 23"), kSize },
                      link::View::MeteringRollSpeed, RepeatWindow::MeteringRollSpeed },
          services, owner)
    , m_model(services.link_state)
{
    add_group(M::kSpeedAdjustGroup, QStringLiteral("Speed Adjust"), { 410, 4, 204, 176 });
    add_button(M::kIncreaseId, QStringLiteral("INCREASE"), { 420, 26, 184, 44 }, [this] { m_model.increase(); }, 16);
    add_button(M::kDecreaseId, QStringLiteral("DECREASE"), { 420, 76, 184, 44 }, [this] { m_model.decrease(); }, 16);
    add_button(M::kSelectId, QStringLiteral("SELECT"), { 420, 128, 184, 44 }, [this] { m_model.select(); }, 16);

    add_button(M::kModeId, QString(), { 410, 188, 204, 70 }, [this] {
        // The model returns a question only when the mode change needs one, and the answer goes
        // back to it through tracking_answered.
        if (std::optional<Question> question = m_model.mode_button())
            ask(*question, [this](platform::PromptAnswer answer) { m_model.tracking_answered(answer); });
    }, 14);
    add_indicator(M::kFirstIndicator, QString(), { 422, 264, 182, 22 }, 14);
    add_indicator(M::kSecondIndicator, QString(), { 422, 290, 182, 22 }, 14);

    add_button(M::kAcceptId, QStringLiteral("ACCEPT / EXIT"), { 410, 322, 204, 46 }, [this] {
        m_model.accept();
        done(Accepted);
    }, 18);
    // The Rejected result reaches exit_rule, which cancels the model.
    add_button(M::kCancelId, QStringLiteral("CANCEL / EXIT"), { 410, 374, 204, 46 }, [this] { done(Rejected); }, 18);
}

// The flag is cleared even when the dialog is destroyed with its owner without exit_rule running,
// so a later push can open the screen again.
MeteringRollDialog::~MeteringRollDialog() { services().link_state.set_metering_roll_screen_open(false); }

void MeteringRollDialog::showEvent(QShowEvent* event)
{
    // The flag is set on show as well, so a dialog opened without run_metering_roll_screen also
    // blocks a second one.
    services().link_state.set_metering_roll_screen_open(true);
    SetupDialog::showEvent(event);
}

void MeteringRollDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    status::paint_metering_gauges(canvas, m_model.gauges(), services().link_state.live_image());
}

void MeteringRollDialog::exit_rule(int result)
{
    // ACCEPT has already called accept before done, so only the other results cancel here.
    if (result != Accepted)
        m_model.cancel();
    services().link_state.set_metering_roll_screen_open(false);
}

void run_metering_roll_screen(SetupContext services, QWidget* owner, platform::Asker& asker, MeteringScreenFrom from)
{
    link::LinkState& link = services.link_state;
    // Open, or about to open behind its question: a second push adds nothing.
    if (link.metering_roll_screen_open())
        return;
    // The flag is set before the question is posted, so a push made while the question is waiting
    // returns at the check above.
    link.set_metering_roll_screen_open(true);
    // Only a knob push whose status image calls for the learning period question asks first; every
    // other case opens the screen at once.
    if (from == MeteringScreenFrom::KnobPush && metering_screen_asks_first(link.live_image())) {
        asker.post_ask(kLearningPeriodCaption, learning_period_question(), [services, owner](platform::PromptAnswer answer) {
            // Any answer other than Yes clears the flag, because no dialog will open to clear it.
            if (answer == platform::PromptAnswer::Yes)
                ui::exec_owned(new MeteringRollDialog(services, owner));
            else
                services.link_state.set_metering_roll_screen_open(false);
        });
        return;
    }
    ui::exec_owned(new MeteringRollDialog(services, owner));
}

}
