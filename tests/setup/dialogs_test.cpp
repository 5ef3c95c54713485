// The setup dialogs on the screen: each draws its title in the panel's
// caption bar, keeps its controls where the client layout puts them, opens
// whole on the 640 x 480 screen over any owner, and its keys reach the edit.

#include "support/scripted_prompts.h"
#include "link/link_state.h"
#include "platform/qt/controls.h"
#include "support/dialog_checks.h"
#include "support/qt_app.h"
#include "setup/batch_timers.h"
#include "setup/qt/batch_drying_window.h"
#include "setup/qt/setup_menu_windows.h"
#include "setup/qt/temperature_editor_dialog.h"
#include "setup/qt/timer_editor_dialog.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace halcyr::setup {
namespace {

// Where a control with a given id is expected, in the coordinates of the dialog's client widget
// rather than its frame.
struct ControlPlace {
    int id;
    QRect geometry; // in the client area
};

// Each test gets a panel main window, with a batch drying window shown in it as the usual owner of
// the editors. m_link and m_prompts back every SetupContext the tests hand out, so the questions a
// dialog asks are visible in m_prompts.
class SetupDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_main = halcyr::testing::panel_main_window();
        // Where the home screen has it: the right column, under the status bar.
        m_batch = new BatchDryingWindow(
            { QStringLiteral("BATCH_DRYING_WINDOW"), QStringLiteral(" BATCH DRYING TIMERS"), QRect(240, 40, 400, 205), true },
            services(), m_main.get());
        m_batch->show();
    }

    // Every dialog in a test gets a context built from the same link and prompt queue.
    SetupContext services() { return { m_link, m_prompts }; }

    // Shows `dialog` and checks what every setup dialog must hold.
    void check_shown(ui::PanelDialog& dialog, const QString& title, std::initializer_list<ControlPlace> controls)
    {
        dialog.show();
        // grab renders the dialog, which runs its paint, so the caption the panel drew is there to
        // be read.
        dialog.grab();
        EXPECT_EQ(dialog.drawn_caption(), title);
        // The whole frame, caption bar included, must lie inside the main window, not just the
        // client area.
        EXPECT_TRUE(m_main->geometry().contains(dialog.frameGeometry())) << title.toStdString();
        for (const ControlPlace& c : controls) {
            QWidget* control = ui::find_control(&dialog, c.id);
            ASSERT_NE(control, nullptr) << c.id;
            // Controls must sit directly on the client widget, because their geometry is compared
            // in its coordinates.
            EXPECT_EQ(control->parentWidget(), dialog.client()) << c.id;
            EXPECT_EQ(control->geometry(), c.geometry) << c.id;
        }
    }

    // Looks the id up and clicks it as a push button, so the id must name a QPushButton.
    void click(ui::PanelDialog& dialog, int id) { qobject_cast<QPushButton*>(ui::find_control(&dialog, id))->click(); }

    static constexpr TimerLimits kTimerLimits { { 0, 0 }, { 60, 0 }, { 20, 0 } };
    static constexpr TemperatureLimits kTemperatureLimits { 50, 400, 180 };

    link::LinkState m_link;
    halcyr::testing::ScriptedPrompts m_prompts;
    std::unique_ptr<QWidget> m_main;
    // Parented to the main window, so it is deleted along with m_main.
    BatchDryingWindow* m_batch = nullptr;
};

TEST_F(SetupDialogsTest, TimerEditorOverTheBatchWindowShowsItsTitleAndWholeKeypads)
{
    // The editor is larger than the 400 x 205 batch window that owns it, so the containment check
    // covers placement beyond the owner's own rectangle.
    TimerEditorDialog dialog(services(), link::row::cool_timer_setpoint, kTimerLimits, m_batch);
    using D = TimerEditorDialog;
    check_shown(dialog, QStringLiteral("MODIFYING TIMER SETPOINT - 21"),
        {
            { D::kMinutesDigitIds[0], { 12, 130, 56, 46 } },
            { D::kMinutesDigitIds[8], { 132, 230, 56, 46 } },
            { D::kMinutesDigitIds[9], { 12, 280, 56, 46 } },
            { D::kMinutesDeleteId, { 72, 280, 116, 46 } },
            { D::kSecondsDigitIds[2], { 532, 130, 56, 46 } },
            { D::kSecondsDigitIds[9], { 412, 280, 56, 46 } },
            { D::kSecondsDeleteId, { 472, 280, 116, 46 } },
            { D::kDefaultId, { 215, 130, 170, 56 } },
            { D::kAcceptId, { 215, 198, 170, 56 } },
            { D::kCancelId, { 215, 266, 170, 56 } },
        });

    // Every key types its own digit into its own field.
    for (int i = 0; i < 10; ++i) {
        // Key index 0..8 types 1..9, and index 9 types 0, the keypad's last key.
        const int digit = i == 9 ? 0 : i + 1;
        // A fresh editor per key, so each field holds just the one digit typed.
        TimerEditorDialog fresh(services(), link::row::cool_timer_setpoint, kTimerLimits, m_batch);
        click(fresh, D::kMinutesDigitIds[i]);
        click(fresh, D::kSecondsDigitIds[i]);
        EXPECT_EQ(fresh.context().minutes, digit);
        EXPECT_EQ(fresh.context().seconds, digit);
    }
}

TEST_F(SetupDialogsTest, TemperatureEditorShowsItsTitleAndItsKeypad)
{
    TemperatureEditorDialog dialog(services(), link::row::max_grain_temp, kTemperatureLimits, m_batch);
    using D = TemperatureEditorDialog;
    check_shown(dialog, QStringLiteral("Modifying Temperature Setpoint - 22"),
        {
            { D::kDigitIds[0], { 160, 130, 72, 46 } },
            { D::kDigitIds[5], { 312, 180, 72, 46 } },
            { D::kDigitIds[9], { 236, 280, 72, 46 } },
            { D::kDeleteId, { 160, 280, 72, 46 } },
            { D::kClearId, { 312, 280, 72, 46 } },
            { D::kDefaultId, { 408, 130, 136, 56 } },
            { D::kCancelId, { 408, 266, 136, 56 } },
        });

    for (int i = 0; i < 10; ++i) {
        TemperatureEditorDialog fresh(services(), link::row::max_grain_temp, kTemperatureLimits, m_batch);
        click(fresh, D::kDigitIds[i]);
        // Same key mapping as the timer keypads: index 9 types 0.
        EXPECT_EQ(fresh.context().value, i == 9 ? 0 : i + 1);
    }
    // Typing 1 and then Clear leaves 0, not the 1 and not the limits' default.
    click(dialog, D::kDigitIds[0]);
    click(dialog, D::kClearId);
    EXPECT_EQ(dialog.context().value, 0);
}

TEST_F(SetupDialogsTest, AcceptClosesTheEditorInRangeOrNotAndCancelCloses)
{
    // Keys 5 then 0 type 50 minutes, which is accepted. Keys 7 then 0 type 70, which these limits
    // refuse with one OK box before the editor closes rejected. Cancel closes it rejected with no
    // box.
    const TimerLimits limits { { 0, 0 }, { 60, 0 }, { 20, 0 } };
    struct Case {
        const char* what;
        int minutes_key; // index into the minutes keys
        int command;
        int result;
        std::size_t asked;
    };
    const Case cases[] = {
        { "in range", 4, TimerEditorDialog::kAcceptId, QDialog::Accepted, 0 },
        { "out of range", 6, TimerEditorDialog::kAcceptId, QDialog::Rejected, 1 },
        { "cancel", 4, TimerEditorDialog::kCancelId, QDialog::Rejected, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t asked_before = m_prompts.asked().size();
        // The refusal box takes its answer from the queue, so an OK must be queued before the
        // click.
        if (c.asked)
            m_prompts.then_answer(platform::PromptAnswer::Ok);
        TimerEditorDialog dialog(services(), link::row::cool_timer_setpoint, limits, m_batch);
        dialog.show();
        click(dialog, TimerEditorDialog::kMinutesDigitIds[c.minutes_key]); // 5 or 7, then 0
        click(dialog, TimerEditorDialog::kMinutesDigitIds[9]);
        click(dialog, c.command);
        // A refused value is told first; the editor closes on the answer.
        EXPECT_TRUE(halcyr::testing::wait_until([&] { return !dialog.isVisible(); }));
        EXPECT_EQ(dialog.result(), c.result);
        // Counts only the boxes this case added, since m_prompts keeps every earlier case's
        // questions.
        EXPECT_EQ(m_prompts.asked().size() - asked_before, c.asked);
    }
}

TEST_F(SetupDialogsTest, EditorsRunAsChildrenAndSayWhenTheirOwnerWentWhileTheyRan)
{
    // Both run helpers return the dialog's result, or no value when the owner is destroyed while
    // the editor is open.
    const std::function<std::optional<int>(QWidget*)> runs[] = {
        [this](QWidget* owner) { return run_timer_editor(services(), link::row::cool_timer_setpoint, kTimerLimits, owner); },
        [this](QWidget* owner) { return run_temperature_editor(services(), link::row::max_grain_temp, kTemperatureLimits, owner); },
    };
    for (const auto& run : runs) {
        for (const bool owner_goes : { false, true }) {
            SCOPED_TRACE(owner_goes ? "owner goes" : "cancelled");
            // Made with new because one branch deletes it from inside the editor's running event
            // loop.
            auto* owner = new QWidget(m_main.get());
            owner->show();
            // Fires once the editor's modal loop is running. It finds the editor as a child of the
            // owner, then either deletes the owner or rejects the editor.
            QTimer::singleShot(0, owner, [owner, owner_goes] {
                auto* editor = owner->findChild<QDialog*>();
                ASSERT_NE(editor, nullptr);
                if (owner_goes)
                    delete owner;
                else
                    editor->reject();
            });
            const std::optional<int> result = run(owner);
            if (owner_goes) {
                EXPECT_FALSE(result.has_value());
            } else {
                EXPECT_EQ(result, std::optional<int>(QDialog::Rejected));
                // After a normal close the editor is no longer among the owner's children, so a
                // run leaves nothing behind.
                EXPECT_EQ(owner->findChild<QDialog*>(), nullptr);
                delete owner;
            }
        }
    }
}

TEST_F(SetupDialogsTest, UserSettingsShowsItsTitle)
{
    UserSettingsDialog dialog(services(), m_main.get());
    using D = UserSettingsDialog;
    check_shown(dialog, QStringLiteral("USER SETTINGS - 20"),
        {
            { D::kSaveId, { 20, 150, 190, 56 } },
            { D::kRestoreId, { 230, 150, 190, 56 } },
            { D::kCancelId, { 150, 90, 140, 44 } },
        });
}

TEST_F(SetupDialogsTest, EditorsOpenWholeOnTheScreenOverOwnersAtItsEdges)
{
    // Owners covering the whole screen and hugging its top right, bottom left and bottom right
    // corners. Editors over them must be placed so their frames still fit inside the main window.
    const QRect owners[] = { { 0, 0, 640, 480 }, { 440, 0, 200, 100 }, { 0, 380, 200, 100 }, { 500, 400, 140, 80 } };
    for (const QRect& place : owners) {
        QWidget owner(m_main.get());
        owner.setGeometry(place);
        owner.show();
        TimerEditorDialog timer_editor(services(), link::row::cool_timer_setpoint, kTimerLimits, &owner);
        TemperatureEditorDialog temperature_editor(services(), link::row::max_grain_temp, kTemperatureLimits, &owner);
        for (QDialog* dialog : std::initializer_list<QDialog*> { &timer_editor, &temperature_editor }) {
            dialog->show();
            EXPECT_TRUE(m_main->geometry().contains(dialog->frameGeometry()))
                << dialog->objectName().toStdString() << " over " << place.x() << "," << place.y();
        }
    }
}

}
}
