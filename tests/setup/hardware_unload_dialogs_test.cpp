// The hardware, burner, unload, defaults switch and metering roll dialogs
// on the offscreen screen: each opens whole with its title, the KV layout
// hides what a KV dryer lacks, and the open marks and exit rules hold.

#include "setup_dialog_fixture.h"

#include "platform/qt/controls.h"
#include "setup/qt/burner_mode_dialog.h"
#include "setup/qt/defaults_switch_dialog.h"
#include "setup/qt/hardware_setup_dialog.h"
#include "setup/qt/metering_roll_dialog.h"
#include "setup/qt/unload_dialogs.h"
#include "platform/qt/asking.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QTimer>

#include <functional>
#include <memory>

namespace halcyr::setup {
namespace {

namespace off = link::offset;
using halcyr::testing::click_control;
using halcyr::testing::press_escape;
using halcyr::testing::when_modal_opens;
using halcyr::testing::Item;
using Items = std::vector<Item>;
using platform::PromptAnswer;

// Each test starts with type byte 0x80, which lacks the KV SERIES bit. It also gets an `Asking`
// built on the main window and the scripted prompts, which the metering screen runs need.
class HardwareDialogsOnScreen : public testing::SetupDialogFixture {
protected:
    void SetUp() override
    {
        SetupDialogFixture::SetUp();
        set_live(off::dryer_type_switch, { 0x80 });
        m_asking = std::make_unique<ui::Asking>(m_main.get(), m_prompts);
    }
    void TearDown() override
    {
        // The `Asking` is released before the base teardown runs, so it never outlives anything
        // that teardown releases.
        m_asking.reset();
        SetupDialogFixture::TearDown();
    }

    std::unique_ptr<ui::Asking> m_asking;
};

// Each dialog must draw its exact caption, lie inside the main window, and keep every visible
// control that has an id inside its client area. The second hardware case checks the same things
// for the KV layout.
TEST_F(HardwareDialogsOnScreen, EachOpensWholeWithItsTitle)
{
    struct Case {
        std::function<std::unique_ptr<SetupDialog>()> make;
        QString title;
        std::uint8_t type_switch = 0x80;
    };
    const Case cases[] = {
        { [&] { return std::make_unique<HardwareSetupDialog>(services(), m_main.get()); }, "DRYER HARDWARE SETUP - 05 " },
        { [&] { return std::make_unique<HardwareSetupDialog>(services(), m_main.get()); }, "DRYER HARDWARE SETUP - 05 ", 0x20 },
        { [&] { return std::make_unique<BurnerModeDialog>(services(), m_main.get()); }, "Select Burner Mode - 10" },
        { [&] { return std::make_unique<BurnerDifferentialDialog>(services(), m_main.get()); }, "MODIFYING BURNER DIFFERENTIAL SETTINGS - 15" },
        { [&] { return std::make_unique<DefaultsSwitchDialog>(services(), m_main.get()); }, "Please turn off DEFAULTS dipswitch! - 33" },
        { [&] { return std::make_unique<UnloadRateDialog>(services(), m_main.get()); }, "Unload Parameters - 11" },
        { [&] { return std::make_unique<UnloadBushelsDialog>(services(), m_main.get()); }, " UNLOAD BUSHELS SETUP SCREEN - 17" },
        { [&] { return std::make_unique<MeteringRollDialog>(services(), m_main.get()); },
            "MODIFYING METER ROLL SPEED SETPOINTS (Use knob on control panel) - 23" },
    };
    for (const Case& c : cases) {
        // The type byte is set before the dialog is built, since the hardware model picks its
        // layout when it is constructed.
        set_live(off::dryer_type_switch, { c.type_switch });
        std::unique_ptr<SetupDialog> dialog = c.make();
        SCOPED_TRACE(dialog->objectName().toStdString() + " " + std::to_string(c.type_switch));
        dialog->show();
        // `grab()` renders the dialog, so the drawn caption and the child geometry are those of a
        // painted screen.
        dialog->grab();
        EXPECT_EQ(dialog->drawn_caption(), c.title);
        EXPECT_TRUE(m_main->geometry().contains(dialog->frameGeometry()));
        for (QWidget* child : dialog->client()->findChildren<QWidget*>()) {
            // Controls without an id, and those the KV layout hides, are not held to the client
            // area.
            if (ui::control_id(child) != 0 && child->isVisibleTo(dialog.get())) {
                EXPECT_TRUE(dialog->client()->rect().contains(child->geometry())) << ui::control_id(child);
            }
        }
        // Each dialog is rejected before the next case builds its own.
        dialog->done(QDialog::Rejected);
    }
}

TEST_F(HardwareDialogsOnScreen, TheKvLayoutShowsOnlyWhatAKvDryerHas)
{
    using H = HardwareSetup;
    set_live(off::dryer_type_switch, { 0x20 });
    HardwareSetupDialog kv(services(), m_main.get());
    kv.show();
    // Some `kv_hidden` ids may have no widget in the dialog, so only those found are checked.
    for (int id : HardwareSetup::kv_hidden()) {
        if (QWidget* w = ui::find_control(kv.client(), id)) {
            EXPECT_FALSE(w->isVisible()) << id;
        }
    }
    for (int id : { H::kOneFanHeater, H::kThreeFanHeaters, H::kFanHeaterSelectId, H::kFuelSelectId, H::kLengthSelectId, H::kSamplerSelectId })
        EXPECT_TRUE(ui::find_control(kv.client(), id)->isVisible()) << id;
    // One and Three one above the other, where One and Two are in the template.
    EXPECT_EQ(ui::find_control(kv.client(), H::kThreeFanHeaters)->x(), ui::find_control(kv.client(), H::kOneFanHeater)->x());
    EXPECT_EQ(qobject_cast<QAbstractButton*>(ui::find_control(kv.client(), H::kLengthIndicators[11]))->text(), "NOT USED");
}

// Accept calls the session's `hardware_changed` exactly once, closes the dialog, and sends the
// single fuel change as item 5.
TEST_F(HardwareDialogsOnScreen, HardwareAcceptTellsThePlenumsViewToFollow)
{
    int changed = 0;
    m_session.hardware_changed = [&] { ++changed; };
    HardwareSetupDialog dialog(services(), m_main.get());
    dialog.show();
    click_control(&dialog, HardwareSetup::kFuelSelectId);
    click_control(&dialog, HardwareSetup::kAcceptId);
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame_items(), (Items { { 5, { 1 } } }));
}

// The answer acts as a button does: the box shows it without another touch.
TEST_F(HardwareDialogsOnScreen, AnAnswerRefreshesTheScreen)
{
    // Sampler options 0x05 make the SELECT ask, and the scripted Yes arrives through the event
    // loop. That is why the check waits for the box instead of testing it at once.
    set_live(off::sampler_options, { 0x05 });
    m_prompts.then_answer(PromptAnswer::Yes);
    HardwareSetupDialog dialog(services(), m_main.get());
    dialog.show();
    auto* box = qobject_cast<QAbstractButton*>(ui::find_control(dialog.client(), HardwareSetup::kCycledSamplerBox));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    click_control(&dialog, HardwareSetup::kSamplerSelectId);
    EXPECT_TRUE(halcyr::testing::wait_until([&] { return box->isChecked(); }));
    click_control(&dialog, HardwareSetup::kAcceptId);
    EXPECT_EQ(frame_items(), (Items { { 293, { 0x85 } } }));
}

// Max 11 and min 10 make a max-down step conflict. The question is asked at the first click only,
// and a second click, or a new dialog later in the same run, asks nothing. The dialogs end by
// cancel, so nothing is sent.
TEST_F(HardwareDialogsOnScreen, UnloadRateConflictIsAskedAtTheArrowsOnceARun)
{
    set_live(off::max_unload_rate, { 0, 11 });
    set_live(off::min_unload_rate, { 0, 10 });
    m_prompts.then_answer(PromptAnswer::No);
    {
        UnloadRateDialog dialog(services(), m_main.get());
        dialog.show();
        click_control(&dialog, UnloadRateSetup::kMaxDownId);
        ASSERT_TRUE(halcyr::testing::wait_until([&] { return m_prompts.asked().size() == 1; }));
        EXPECT_EQ(m_prompts.asked()[0].caption, " ERROR SETTING MAX / MIN UNLOAD RATES");
        click_control(&dialog, UnloadRateSetup::kMaxDownId);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_prompts.asked().size(), 1u);
        click_control(&dialog, UnloadRateSetup::kCancelId);
    }
    UnloadRateDialog again(services(), m_main.get());
    again.show();
    click_control(&again, UnloadRateSetup::kMaxDownId);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_prompts.asked().size(), 1u) << "the run remembers it";
    EXPECT_EQ(frame_items(), Items {});
}

TEST_F(HardwareDialogsOnScreen, LeavingTheDefaultsPromptAnyWayAcknowledgesIt)
{
    // Both the EXIT button and Escape are tried, each from a reset link, so the first way's
    // acknowledgement cannot hide the second's.
    for (int way = 0; way < 2; ++way) {
        reset_link();
        DefaultsSwitchDialog dialog(services(), m_main.get());
        dialog.show();
        if (way == 0)
            click_control(&dialog, DefaultsSwitchDialog::kExitId);
        else
            press_escape(&dialog);
        EXPECT_FALSE(dialog.isVisible());
        // The switch going on again no longer asks for the prompt.
        link::ImageBytes image = m_link.live_image().bytes();
        image[off::dryer_flags] = 0x20;
        m_link.decode(image);
        EXPECT_FALSE(m_link.take_open_defaults_switch_prompt()) << way;
    }
}

// Opening marks the metering screen open and registers it as the repeat target for
// MeteringRollSpeed. Escape clears the mark and sends the three live setpoints back as item 160.
// Accept with no change clears the mark and sends nothing.
TEST_F(HardwareDialogsOnScreen, TheMeteringScreenIsMarkedOpenAndLeftByCancelUnlessAccepted)
{
    set_live(off::mc_scheme, { 0x81 });
    set_live(off::meter_roll_high_speed, { 80, 50, 20 });
    {
        MeteringRollDialog dialog(services(), m_main.get());
        dialog.show();
        EXPECT_TRUE(m_link.metering_roll_screen_open());
        EXPECT_NE(m_session.repeat_target(RepeatWindow::MeteringRollSpeed), nullptr);
        press_escape(&dialog);
        EXPECT_FALSE(m_link.metering_roll_screen_open());
        EXPECT_EQ(frame_items(), (Items { { 160, { 80, 50, 20 } } })) << "CANCEL sends the setpoints back";
    }
    reset_link();
    set_live(off::mc_scheme, { 0x81 });
    set_live(off::meter_roll_high_speed, { 80, 50, 20 });
    MeteringRollDialog accepted(services(), m_main.get());
    accepted.show();
    click_control(&accepted, MeteringRollSetup::kAcceptId);
    EXPECT_FALSE(m_link.metering_roll_screen_open());
    EXPECT_EQ(frame_items(), Items {}) << "nothing changed, nothing sent";
}

// The callback runs while the first screen is modal. The zero-delay timer looks for a second
// metering dialog as the active modal and rejects it, so an extra screen is recorded rather than
// left blocking.
TEST_F(HardwareDialogsOnScreen, AKnobPushWhileTheScreenIsOpenOpensNoSecond)
{
    set_live(off::mc_scheme, { 0x81 });
    bool first = false;
    bool stacked = false;
    when_modal_opens([&](QWidget* screen) {
        first = screen && screen->objectName() == "METERING_ROLL_DIALOG";
        // Should a second screen open, it is found and closed, not waited on.
        QTimer::singleShot(0, screen, [&stacked, screen] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w != screen && w->objectName() == "METERING_ROLL_DIALOG") {
                stacked = true;
                static_cast<QDialog*>(w)->reject();
            }
        });
        // A second push (or MISC) while it is open.
        run_metering_roll_screen(services(), m_main.get(), *m_asking, MeteringScreenFrom::KnobPush);
        click_control(screen, MeteringRollSetup::kCancelId);
    });
    run_metering_roll_screen(services(), m_main.get(), *m_asking, MeteringScreenFrom::KnobPush);
    EXPECT_TRUE(first);
    EXPECT_FALSE(stacked);
    EXPECT_FALSE(m_link.metering_roll_screen_open());
}

// Scheme 0x83, countdown 9 and switch input 0x04 make a knob push ask about the learning period.
// The screen is marked open at once, and answering No clears the mark.
TEST_F(HardwareDialogsOnScreen, DuringTheLearningPeriodAKnobPushAsksFirst)
{
    set_live(off::mc_scheme, { 0x83 });
    set_live(off::mc_auto_countdown, { 9 });
    set_live(off::switch_inputs, { 0x04 });
    m_prompts.then_answer(PromptAnswer::No);
    run_metering_roll_screen(services(), m_main.get(), *m_asking, MeteringScreenFrom::KnobPush);
    // Posted, as every question of the panel: asked from the event loop.
    EXPECT_TRUE(m_prompts.asked().empty());
    EXPECT_TRUE(m_link.metering_roll_screen_open());
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return !m_link.metering_roll_screen_open(); }));
    ASSERT_EQ(m_prompts.asked().size(), 1u);
    EXPECT_EQ(m_prompts.asked()[0].caption, "MOISTURE CONTROL LEARNING PERIOD STILL ACTIVE");

    // Yes opens the screen.
    bool opened_on_yes = false;
    m_prompts.then_answer(PromptAnswer::Yes);
    run_metering_roll_screen(services(), m_main.get(), *m_asking, MeteringScreenFrom::KnobPush);
    // The hook may be set after the call, because the question, and the screen that Yes opens,
    // only come later from the event loop.
    when_modal_opens([&](QWidget* screen) {
        opened_on_yes = screen && screen->objectName() == "METERING_ROLL_DIALOG";
        click_control(screen, MeteringRollSetup::kCancelId);
    });
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return !m_link.metering_roll_screen_open(); }));
    EXPECT_TRUE(opened_on_yes);
    EXPECT_EQ(m_prompts.asked().size(), 2u);

    // From MISC it opens without the question.
    bool opened = false;
    when_modal_opens([&](QWidget* screen) {
        opened = screen && screen->objectName() == "METERING_ROLL_DIALOG";
        click_control(screen, MeteringRollSetup::kCancelId);
    });
    // Opened from MISC, the screen skips the learning question, so the count of questions asked
    // stays at 2.
    run_metering_roll_screen(services(), m_main.get(), *m_asking, MeteringScreenFrom::Misc);
    EXPECT_TRUE(opened);
    EXPECT_EQ(m_prompts.asked().size(), 2u);
}

}
}
