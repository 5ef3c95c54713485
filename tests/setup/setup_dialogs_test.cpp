// The drying mode and moisture control dialogs on the offscreen screen:
// each opens whole with its title, its buttons reach the link, every way
// out runs its exit rule, and the session finds it for the decoder's
// repaints and the timer's repeats.

#include "setup_dialog_fixture.h"

#include "platform/qt/controls.h"
#include "setup/qt/bracketed_setup_dialog.h"
#include "setup/qt/continuous_flow_setup_dialog.h"
#include "setup/qt/drying_mode_select_dialog.h"
#include "setup/qt/moisture_calibration_dialog.h"
#include "setup/qt/moisture_setpoint_dialog.h"
#include "setup/qt/plenum_temp_manager_dialog.h"
#include "setup/qt/sampler_setup_dialog.h"
#include "setup/qt/staged_batch_setup_dialog.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <functional>
#include <memory>

namespace halcyr::setup {
namespace {

namespace off = link::offset;
using halcyr::testing::click_control;
using halcyr::testing::control_text;
using halcyr::testing::when_modal_opens;
using halcyr::testing::Item;
using Items = std::vector<Item>;

// Adds a lookup that turns a control id into its button, for tests that press, hold or read the
// state of a button directly.
class SetupDialogsOnScreen : public testing::SetupDialogFixture {
protected:
    // qobject_cast yields null when the found widget is not a QAbstractButton, so each caller must
    // pass the id of a real button before dereferencing the result.
    static QAbstractButton* button(QWidget* dialog, int id) { return qobject_cast<QAbstractButton*>(ui::find_control(dialog, id)); }
};

// Each case builds a fresh dialog through its factory, so no dialog carries state from an earlier
// case.
TEST_F(SetupDialogsOnScreen, EachOpensWholeWithItsTitle)
{
    // The keypad case needs a model and a setpoint dialog; both are built here, before the table,
    // because the factories capture them by reference.
    MoistureSetpoint keypad_model(m_link);
    MoistureSetpointDialog setpoint(services(), m_main.get());
    struct Case {
        std::function<std::unique_ptr<SetupDialog>()> make;
        QString title;
    };
    const Case cases[] = {
        { [&] { return std::make_unique<DryingModeSelectDialog>(services(), m_main.get()); }, "Drying Mode Selection - 07" },
        { [&] { return std::make_unique<ContinuousFlowSetupDialog>(services(), m_main.get()); }, "CONTINUOUS FLOW SETUP - 08" },
        { [&] { return std::make_unique<StagedBatchSetupDialog>(services(), m_main.get()); }, "STAGED BATCH SETUP - 09" },
        { [&] { return std::make_unique<BracketedSetupDialog>(services(), m_main.get()); },
            "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23" },
        { [&] { return std::make_unique<PlenumTempManagerDialog>(services(), m_main.get()); }, "PLENUM TEMPERATURE MANAGER - 12" },
        { [&] { return std::make_unique<MoistureCalibrationDialog>(services(), m_main.get()); }, " MOISTURE SENSOR CALIBRATION - 13" },
        { [&] { return std::make_unique<MoistureSetpointDialog>(services(), m_main.get()); }, " MOISTURE SETPOINT - 26" },
        { [&] { return std::make_unique<MoistureKeypadDialog>(keypad_model, setpoint, services()); }, "MODIFY M/C SETPOINT" },
        { [&] { return std::make_unique<SamplerSetupDialog>(services(), m_main.get()); }, "Moisture Sampler Setup" },
    };
    // Every dialog is shown, painted, measured and then closed before the next one is made.
    for (const Case& c : cases) {
        std::unique_ptr<SetupDialog> dialog = c.make();
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        // grab() renders the dialog, so the caption compared next has been through the paint path.
        dialog->grab();
        EXPECT_EQ(dialog->drawn_caption(), c.title);
        // The whole frame, title bar included, must fit inside the 640 x 480 main window.
        EXPECT_TRUE(m_main->geometry().contains(dialog->frameGeometry()));
        // Every control lies inside the client area.
        for (QWidget* child : dialog->client()->findChildren<QWidget*>()) {
            // Only widgets that carry a control id are checked; an id of 0 marks a child that is
            // not a control.
            if (ui::control_id(child) != 0) {
                EXPECT_TRUE(dialog->client()->rect().contains(child->geometry())) << ui::control_id(child);
            }
        }
        // done(Rejected) closes the dialog before the unique_ptr destroys it at the end of the
        // iteration.
        dialog->done(QDialog::Rejected);
    }
}

TEST_F(SetupDialogsOnScreen, TheKeypadSitsAtTheTopLeftAndTheSetpointRightOfCentre)
{
    // The setpoint's owner, where LINE_GRAPH_WINDOW is.
    QWidget owner(m_main.get());
    // The owner sits at (0, 40), 240 pixels wide, inside the main window.
    owner.setGeometry(0, 40, 240, 205);
    MoistureSetpointDialog setpoint(services(), &owner);
    setpoint.show();
    // centred is the dialog's own size placed at the owner's global origin, so the next check
    // depends only on the dialog's width.
    const QRect centred = QRect(QPoint(0, 0), setpoint.frameGeometry().size()).translated(owner.mapToGlobal(QPoint(0, 0)));
    // Worked example: for a 200-pixel-wide frame, the left edge is the owner's global left + (240
    // - 200) / 2 + 200 = owner left + 220.
    EXPECT_EQ(setpoint.frameGeometry().left(), centred.left() + (240 - centred.width()) / 2 + 200);
    MoistureSetpoint model(m_link);
    MoistureKeypadDialog keypad(model, setpoint, services());
    keypad.show();
    // The keypad's top left is the main window's global origin, wherever the setpoint dialog sits.
    EXPECT_EQ(keypad.frameGeometry().topLeft(), m_main->mapToGlobal(QPoint(0, 0)));
}

// Staged batch from the Drying Mode Selection, criteria, ACCEPT of the
// setup: both dialogs close and exactly the changes reach the link.
TEST_F(SetupDialogsOnScreen, AcceptOfASetupOpenedFromTheModeSelectionClosesBoth)
{
    set_live(off::mc_scheme, { 0x04 });
    set_live(off::user_settings, { 0x80 });
    DryingModeSelectDialog select(services(), m_main.get());
    select.show();
    // Choosing staged batch sends its change at once, as three items.
    click_control(&select, DryingModeSelect::kStagedBatchId);
    EXPECT_EQ(frame_items(), (Items { { 8, { 1 } }, { 187, { 6 } }, { 257, { 0x00 } } }));
    // The board reports the pending changes, so the setup opened next starts from the reported
    // values.
    echo_pending();

    bool batch_setup_opened = false;
    when_modal_opens([&](QWidget* setup) {
        batch_setup_opened = setup && setup->objectName() == "STAGED_BATCH_SETUP_DIALOG";
        click_control(setup, StagedBatchSetup::kTimeId);
        click_control(setup, StagedBatchSetup::kSafetyId);
        click_control(setup, StagedBatchSetup::kAcceptId);
    });
    click_control(&select, DryingModeSelect::kMcSetupId);
    // Only the objectName tells that the modal that opened was the staged batch setup.
    EXPECT_TRUE(batch_setup_opened);
    EXPECT_FALSE(select.isVisible());
    EXPECT_EQ(select.result(), QDialog::Accepted);
    // The three items are exactly what the setup's ACCEPT changed; nothing that matches the report
    // is sent again.
    EXPECT_EQ(frame_items(), (Items { { 187, { 0x00 } }, { 257, { 0x10 } }, { 266, { 0xB0 } } }));
}

// 5 SPEED travels at once; the bracketed setup opened right after, before
// the echo, starts from it and sends no older scheme back.
TEST_F(SetupDialogsOnScreen, APendingSchemeSurvivesOpeningTheBracketedSetup)
{
    set_live(off::mc_scheme, { 0x04 });
    set_live(off::bracketed_speed_limits, { 6, 3, 6, 3 });
    ContinuousFlowSetupDialog setup(services(), m_main.get());
    setup.show();
    // Temperature plus 5 SPEED is requested at once, without an echo from the board.
    click_control(&setup, ContinuousFlowSetup::kTemperatureId);
    click_control(&setup, ContinuousFlowSetup::kTempFiveSpeedId);
    QString setpoint_text;
    // The setpoint text is read before ACCEPT closes the bracketed setup.
    when_modal_opens([&](QWidget* bracketed) {
        setpoint_text = control_text(bracketed, BracketedSetup::kSetpointBox);
        click_control(bracketed, BracketedSetup::kAcceptId);
    });
    click_control(&setup, ContinuousFlowSetup::kFiveSpeedSetupId);
    // Degrees: the bracketed setup saw the requested scheme 5.
    EXPECT_TRUE(setpoint_text.endsWith("\u00B0F")) << setpoint_text.toStdString();
    // The bracketed ACCEPT adds nothing to the single scheme item.
    EXPECT_EQ(frame_items(), (Items { { 187, { 5 } } }));
    click_control(&setup, ContinuousFlowSetup::kAcceptId);
    // The continuous flow ACCEPT still shows only scheme 5, so the older scheme 4 is never sent
    // back.
    EXPECT_EQ(frame_items(), (Items { { 187, { 5 } } }));
}

// Opened while its 5 SPEED is on its way, the bracketed setup steps in
// degrees; the board's echo of the scheme, and a new setpoint, reach the
// group title and the setpoint box through the decoder's repaints alone.
TEST_F(SetupDialogsOnScreen, TheBracketedSetupFollowsTheBoardsSchemeAndSetpoint)
{
    set_live(off::mc_scheme, { 0x04 });
    set_live(off::grain_temp_setpoint, { 100, 0 });
    // The scheme change is pending before the dialog exists, while the live image still holds
    // 0x04.
    m_link.request_change(link::row::mc_scheme, std::array<std::uint8_t, 1> { 0x05 });
    BracketedSetupDialog bracketed(services(), m_main.get());
    bracketed.show();
    auto group_title = [&] { return qobject_cast<QGroupBox*>(ui::find_control(&bracketed, BracketedSetup::kSchemeGroup))->title(); };
    // The group title follows the board's report, not the pending request.
    EXPECT_EQ(group_title(), "MOISTURE") << "the board still reports moisture 5 speed";

    struct Step {
        std::size_t at;
        std::vector<std::uint8_t> bytes;
        QString title;
        QString setpoint;
    };
    const Step steps[] = {
        { off::mc_scheme, { 0x05 }, "TEMPERATURE", "100 \u00B0F" },
        { off::grain_temp_setpoint, { 105, 0 }, "TEMPERATURE", "105 \u00B0F" },
    };
    // One image is patched step after step, so the second step keeps the scheme written by the
    // first.
    link::ImageBytes image = m_link.live_image().bytes();
    for (const Step& step : steps) {
        // The cast is there because image iterators take a signed offset and step.at is a size_t.
        std::copy(step.bytes.begin(), step.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(step.at));
        // The decoder's repaint set reaches the dialog only through the session, just as it would
        // in the running program.
        m_session.repaint(m_link.decode(image).repaint);
        EXPECT_EQ(group_title(), step.title);
        EXPECT_EQ(control_text(&bracketed, BracketedSetup::kSetpointBox), step.setpoint);
    }
    click_control(&bracketed, BracketedSetup::kAcceptId);
}

// However the dialog is left, its exit rule runs once: the keypad's drops
// the entry from the setpoint box, and a screen leaves the session.
TEST_F(SetupDialogsOnScreen, EveryWayOutRunsTheExitRule)
{
    // The second byte holds 150 tenths, which the box shows as 15.0 %.
    set_live(off::moisture_setpoint, { 0, 150 });
    struct Case {
        const char* what;
        bool type_first;
        std::function<void(SetupDialog&)> leave;
    };
    const Case cases[] = {
        { "Escape", true, [](SetupDialog& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         } },
        { "the close box", true, [](SetupDialog& d) { d.close(); } },
        { "ACCEPT without a key", false, [](SetupDialog& d) { click_control(&d, MoistureSetpoint::kKeypadAcceptId); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoistureSetpointDialog setpoint(services(), m_main.get());
        setpoint.show();
        // A case that types nothing starts with typed already true, so its check passes without a
        // key.
        bool typed = !c.type_first;
        bool closed = false;
        when_modal_opens([&](QWidget* keypad) {
            if (c.type_first) {
                click_control(keypad, MoistureSetpoint::kDigitIds[0]);
                // After a single 1 the box shows the entry, 00.1 %, not the stored value.
                typed = control_text(&setpoint, MoistureSetpoint::kSetpointBox) == "00.1 %";
            }
            // The modal passed in is the keypad, which is a SetupDialog, so the static_cast holds.
            c.leave(*static_cast<SetupDialog*>(keypad));
            closed = !keypad->isVisible();
        });
        click_control(&setpoint, MoistureSetpoint::kModifyId);
        EXPECT_TRUE(typed);
        EXPECT_TRUE(closed);
        // The model no longer counts the keypad as open, whichever way it was left.
        EXPECT_FALSE(setpoint.model().keypad_open());
        // The box is back to the reported 15.0 %, and the typed 1 is dropped.
        EXPECT_EQ(control_text(&setpoint, MoistureSetpoint::kSetpointBox), "15.0 %");
        EXPECT_EQ(frame_items(), Items {}) << "nothing was stored";
        EXPECT_TRUE(setpoint.isVisible());
    }

    MoistureCalibrationDialog calibration(services(), m_main.get());
    calibration.show();
    // A shown calibration dialog registers itself in the session as the repeat target.
    EXPECT_NE(m_session.repeat_target(RepeatWindow::MoistureCalibration), nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&calibration, &escape);
    EXPECT_FALSE(calibration.isVisible());
    // Escape both closes the dialog and removes it from the session, so later ticks find nothing.
    EXPECT_EQ(m_session.repeat_target(RepeatWindow::MoistureCalibration), nullptr);
}

// The drying mode dialogs have no way out but ACCEPT: Escape and the close
// box leave them open with nothing sent, so ACCEPT's comparisons and the
// staged batch refusal cannot be skipped.
TEST_F(SetupDialogsOnScreen, TheDryingModeDialogsAreLeftOnlyByAccept)
{
    struct Case {
        std::function<std::unique_ptr<SetupDialog>()> make;
        int accept_id;
    };
    const Case cases[] = {
        { [&] { return std::make_unique<DryingModeSelectDialog>(services(), m_main.get()); }, DryingModeSelect::kAcceptId },
        { [&] { return std::make_unique<ContinuousFlowSetupDialog>(services(), m_main.get()); }, ContinuousFlowSetup::kAcceptId },
        { [&] { return std::make_unique<StagedBatchSetupDialog>(services(), m_main.get()); }, StagedBatchSetup::kAcceptId },
    };
    struct Way {
        const char* what;
        std::function<void(SetupDialog&)> leave;
    };
    const Way ways[] = {
        { "Escape", [](SetupDialog& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         } },
        { "the close box", [](SetupDialog& d) { EXPECT_FALSE(d.close()); } },
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh link, so the previous dialog's ACCEPT leaves no pending
        // rows behind.
        reset_link();
        set_live(off::drying_mode, { 1 });
        set_live(off::mc_scheme, { 0x86 });
        set_live(off::option_flags, { 0x40 }); // MOISTURE
        std::unique_ptr<SetupDialog> dialog = c.make();
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        dialog->grab();
        for (const Way& w : ways) {
            SCOPED_TRACE(w.what);
            w.leave(*dialog);
            EXPECT_TRUE(dialog->isVisible());
            // A refused exit must not leave the dialog half-way through closing.
            EXPECT_FALSE(dialog->closing());
        }
        // Neither refused exit sent anything.
        EXPECT_EQ(frame_items(), Items {});
        // ACCEPT is the one way out, and it ends with Accepted.
        click_control(dialog.get(), c.accept_id);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
}

// The owner going still closes such a dialog: a setup opened from the
// Drying Mode Selection closes with it.
TEST_F(SetupDialogsOnScreen, ASetupOnlyLeftByAcceptStillClosesWithItsOwner)
{
    set_live(off::drying_mode, { 1 });
    DryingModeSelectDialog select(services(), m_main.get());
    select.show();
    bool closed_with_owner = false;
    when_modal_opens([&](QWidget* setup) {
        select.done(QDialog::Rejected);
        // The setup must already be hidden when done() returns.
        closed_with_owner = !setup->isVisible();
    });
    click_control(&select, DryingModeSelect::kMcSetupId);
    EXPECT_TRUE(closed_with_owner);
    EXPECT_FALSE(select.isVisible());
}

TEST_F(SetupDialogsOnScreen, ATypedSetpointReachesTheLinkInTenths)
{
    set_live(off::moisture_setpoint, { 0, 150 });
    MoistureSetpointDialog setpoint(services(), m_main.get());
    setpoint.show();
    when_modal_opens([&](QWidget* keypad) {
        // The keys are 1, 6 and 7, which the keypad builds into 167 tenths.
        for (int index : { 0, 5, 6 }) // 1, 6, 7
            click_control(keypad, MoistureSetpoint::kDigitIds[index]);
        click_control(keypad, MoistureSetpoint::kKeypadAcceptId);
    });
    click_control(&setpoint, MoistureSetpoint::kModifyId);
    // 167 tenths goes to the link as {0, 167}, the same two-byte layout as the live value.
    EXPECT_EQ(frame_items(), (Items { { 199, { 0, 167 } } }));
    // The decoder's repaint shows the echo.
    set_live(off::moisture_setpoint, { 0, 167 });
    // The repaint is driven by hand with the setpoint view so the box picks up the new live value.
    m_session.repaint({ link::View::MoistureSetpoint });
    EXPECT_EQ(control_text(&setpoint, MoistureSetpoint::kSetpointBox), "16.7 %");
    click_control(&setpoint, MoistureSetpoint::kExitId);
    EXPECT_FALSE(setpoint.isVisible());
}

// The 100 ms timer finds the open calibration dialog in the session and
// repeats its held arrow; letting go gives the one click of the release.
TEST_F(SetupDialogsOnScreen, AHeldArrowRepeatsThroughTheSession)
{
    MoistureCalibrationDialog calibration(services(), m_main.get());
    calibration.show();
    AutoRepeat repeat;
    // Each tick asks the session for the current target, so a closed dialog yields null and gets
    // no repeats.
    auto tick = [&] { repeat.tick(RepeatWindow::MoistureCalibration, m_session.repeat_target(RepeatWindow::MoistureCalibration)); };
    // With nothing held, the counter is reset to AutoRepeat::kHoldTicks, which is 5.
    tick(); // nothing held: the counter is set to 5
    QAbstractButton* up = button(&calibration, 1045);
    // setDown marks the button as held without emitting a click, so only the ticks change the
    // offset.
    up->setDown(true);
    for (int i = 0; i < 5; ++i)
        tick();
    // The first five ticks are the hold wait and repeat nothing.
    EXPECT_EQ(calibration.model().offset(1), 0);
    for (int i = 0; i < 7; ++i)
        tick();
    // Each of the next 7 ticks repeats once: an offset of 7, which the box shows as 0.7.
    EXPECT_EQ(calibration.model().offset(1), 7);
    EXPECT_EQ(control_text(&calibration, 1148), "0.7");
    up->setDown(false);
    // The release click adds the one step of a plain press, giving 8.
    up->click();
    EXPECT_EQ(calibration.model().offset(1), 8);
    click_control(&calibration, MoistureCalibration::kAcceptId);
    // ACCEPT sends the offset of 8 as {0, 8}.
    EXPECT_EQ(frame_items(), (Items { { 232, { 0, 8 } } }));
}

TEST_F(SetupDialogsOnScreen, StagedBatchAcceptWithoutACriterionStays)
{
    set_live(off::drying_mode, { 1 });
    StagedBatchSetupDialog setup(services(), m_main.get());
    setup.show();
    // The queued answer is used by the next prompt the dialog asks.
    m_prompts.then_answer(platform::PromptAnswer::Ok);
    click_control(&setup, StagedBatchSetup::kAcceptId);
    // Asked from the event loop, after the button's handler.
    EXPECT_TRUE(m_prompts.asked().empty());
    // ASSERT ends the test if the prompt never arrives, rather than indexing an empty list.
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return m_prompts.asked().size() == 1; }));
    EXPECT_EQ(m_prompts.asked()[0].caption, "Select Drying Criteria Help");
    EXPECT_TRUE(setup.isVisible());
    EXPECT_EQ(control_text(&setup, StagedBatchSetup::kDescriptionBox), "Please Select Drying Criteria!");
    // A disabled control follows the request.
    EXPECT_FALSE(ui::find_control(&setup, StagedBatchSetup::kMaxTimeBox)->isEnabled());
    EXPECT_FALSE(button(&setup, StagedBatchSetup::kTimeIndicator)->isChecked());
    // The TIME button, not the indicator, is what sets the indicator.
    click_control(&setup, StagedBatchSetup::kTimeId);
    EXPECT_TRUE(button(&setup, StagedBatchSetup::kTimeIndicator)->isChecked());
    // An indicator cannot be changed by touching it.
    click_control(&setup, StagedBatchSetup::kTimeIndicator);
    EXPECT_TRUE(button(&setup, StagedBatchSetup::kTimeIndicator)->isChecked());
}

}
}
