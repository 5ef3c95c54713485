// The diagnostics screens on the screen: every box of the lamp outputs and
// switch test screens follows its own byte and bit and no touch changes it;
// the diagnostics screen shows the air switch state the dryer reports; the
// meter rolls screen ends its output test whichever way it is left.

#include "setup/qt/diagnostics_dialog.h"
#include "setup/qt/lamp_outputs_dialog.h"
#include "setup/qt/meter_roll_output_dialog.h"
#include "setup/qt/switch_test_dialog.h"

#include "setup_dialog_fixture.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <set>
#include <span>

namespace halcyr::setup {
namespace {

using halcyr::testing::click_control;
using halcyr::testing::control_text;

// A box as the screens' templates have it: its control, the status byte and
// the bit it shows, and its label where it carries one.
struct ExpectedBox {
    int id;
    std::uint16_t offset;
    std::uint8_t bit;
    // An empty label means the box's text is not checked.
    const char* label;
};

// Dialog 202: J1 pins are bits 0..7 of bytes 239 (activated) and 177
// (shorted); J2-01..J2-08 are bits 7..0 of bytes 240 and 178.
const ExpectedBox kLampBoxes[] = {
    { 1047, 239, 0, "" }, { 1062, 239, 1, "" }, { 1063, 239, 2, "" }, { 1064, 239, 3, "" },
    { 1065, 239, 4, "" }, { 1066, 239, 5, "" }, { 1067, 239, 6, "" }, { 1068, 239, 7, "" },
    { 1045, 177, 0, "" }, { 1046, 177, 1, "" }, { 1048, 177, 2, "" }, { 1049, 177, 3, "" },
    { 1050, 177, 4, "" }, { 1051, 177, 5, "" }, { 1052, 177, 6, "" }, { 1053, 177, 7, "" },
    { 1069, 240, 7, "" }, { 1070, 240, 6, "" }, { 1071, 240, 5, "" }, { 1072, 240, 4, "" },
    { 1073, 240, 3, "" }, { 1074, 240, 2, "" }, { 1075, 240, 1, "" }, { 1076, 240, 0, "" },
    { 1054, 178, 7, "" }, { 1055, 178, 6, "" }, { 1056, 178, 5, "" }, { 1057, 178, 4, "" },
    { 1058, 178, 3, "" }, { 1059, 178, 2, "" }, { 1060, 178, 1, "" }, { 1061, 178, 0, "" },
};

// Dialog 203: switch inputs A to E at bytes 179..183, the dryer type switch at 225.
const ExpectedBox kSwitchBoxes[] = {
    { 1067, 179, 0, "STOP" }, { 1066, 179, 1, "UNLOAD 1 SPEED" }, { 1065, 179, 2, "UNLOAD 2 SPEED" }, { 1064, 179, 3, "LOAD ON" },
    { 1063, 179, 4, "LOAD AUTO" }, { 1075, 179, 5, "FAN 1 AUTO" }, { 1076, 179, 6, "FAN 1 ON" }, { 1077, 179, 7, "SPARE #1" },
    { 1062, 180, 0, "BURNER 1 AUTO" }, { 1061, 180, 1, "BURNER 1 ON" }, { 1060, 180, 2, "FAN 2 AUTO" }, { 1059, 180, 3, "FAN 2 ON" },
    { 1058, 180, 4, "BURNER 2 AUTO" }, { 1057, 180, 5, "BURNER 2 ON" }, { 1072, 180, 6, "FAN 3 AUTO" }, { 1073, 180, 7, "FAN 3 ON" },
    { 1074, 181, 0, "SPARE #2" }, { 1056, 181, 1, "BURNER 3 AUTO" }, { 1055, 181, 2, "BURNER 3 ON" }, { 1054, 181, 3, "FAN 4 AUTO" },
    { 1053, 181, 4, "FAN 4 ON" }, { 1052, 181, 5, "BURNER 4 AUTO" }, { 1051, 181, 6, "BURNER 4 ON" }, { 1069, 181, 7, "FAN 5 AUTO" },
    { 1045, 182, 0, "BURNER 6 ON" }, { 1070, 182, 1, "FAN 5 ON" }, { 1071, 182, 2, "SPARE #3" }, { 1050, 182, 3, "BURNER 5 AUTO" },
    { 1049, 182, 4, "BURNER 5 ON" }, { 1048, 182, 5, "FAN 6 AUTO" }, { 1047, 182, 6, "FAN 6 ON" }, { 1046, 182, 7, "BURNER 6 AUTO" },
    { 1068, 183, 0, "START" }, { 1130, 183, 1, "MANUAL" }, { 1131, 183, 2, "AUX" }, { 1132, 183, 3, "DEFAULTS" },
    { 1127, 183, 4, "MR PUSH BUTON" }, { 1128, 183, 5, "MR LEFT" }, { 1129, 183, 6, "MR RIGHT" },
    { 1140, 225, 0, "AUX 2" }, { 1139, 225, 1, "AUX 1" }, { 1138, 225, 2, "COMP" }, { 1137, 225, 3, "M/C" },
    { 1136, 225, 4, "TOWER" }, { 1135, 225, 5, "KV SERIES" }, { 1134, 225, 6, "AF" }, { 1133, 225, 7, "PORT" },
};

class DiagnosticsDialogs : public testing::SetupDialogFixture {
protected:

    // findChildren searches recursively by default, so indicators inside nested widgets are found
    // too.
    std::vector<ui::Indicator*> boxes(QWidget& dialog)
    {
        const QList<ui::Indicator*> found = dialog.findChildren<ui::Indicator*>();
        return { found.begin(), found.end() };
    }

    // With only `box`'s bit set, exactly `box` is marked; with all bits of
    // every byte set, all are.
    template <typename Dialog>
    void check_boxes_follow(Dialog& dialog, std::span<const ExpectedBox> expected, std::initializer_list<std::size_t> bytes)
    {
        // A duplicate id in the table, or an indicator beyond it, would leave a box unchecked, so
        // both counts are asserted first.
        std::set<int> ids;
        for (const ExpectedBox& e : expected)
            ids.insert(e.id);
        ASSERT_EQ(ids.size(), std::size(expected)) << "each box once";
        ASSERT_EQ(boxes(dialog).size(), std::size(expected)) << "no box beside these";
        // Zeroes every byte the dialog reads, so only the single bit set next is on.
        auto clear = [&] {
            for (std::size_t at : bytes)
                set_live(at, { 0 });
        };
        for (const ExpectedBox& e : expected) {
            SCOPED_TRACE(::testing::Message() << "box " << e.id << " byte " << e.offset << " bit " << int { e.bit });
            clear();
            // For example, bit 3 of byte 179 is set_live(179, {0x08}); refresh then re-reads the
            // bytes into the boxes.
            set_live(e.offset, { static_cast<std::uint8_t>(1u << e.bit) });
            dialog.refresh();
            auto* box = qobject_cast<ui::Indicator*>(ui::find_control(&dialog, e.id));
            ASSERT_NE(box, nullptr);
            if (*e.label) {
                EXPECT_EQ(box->text(), QString::fromLatin1(e.label));
            }
            // Exactly one box is marked: a box reading the wrong byte or bit fails here as either
            // marked or unmarked.
            for (ui::Indicator* other : boxes(dialog))
                EXPECT_EQ(other->marked(), other == box) << "box " << ui::control_id(other);
        }
        // With all bits of every listed byte on, a box that reads some other byte stays unmarked
        // and fails.
        for (std::size_t at : bytes)
            set_live(at, { 0xFF });
        dialog.refresh();
        for (ui::Indicator* b : boxes(dialog))
            EXPECT_TRUE(b->marked()) << ui::control_id(b);
    }

    // A finger on the box, through the window as the touch screen delivers it.
    void touch(QWidget& widget)
    {
        // The events go to the top-level QWindow, so Qt routes them to the widget under the point
        // just as a real touch would.
        QWindow* window = widget.window()->windowHandle();
        ASSERT_NE(window, nullptr);
        // The same point, the widget's centre, in the top window's coordinates and in global
        // coordinates.
        const QPointF at = widget.mapTo(widget.window(), widget.rect().center());
        const QPointF global = widget.mapToGlobal(widget.rect().center());
        for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            // The press carries LeftButton in its held buttons; the release carries none.
            QMouseEvent event(type, at, global, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                Qt::NoModifier);
            QApplication::sendEvent(window, &event);
        }
    }

    std::uint8_t requested_byte(std::size_t at) { return requested(at, 1)[0]; }
};

TEST_F(DiagnosticsDialogs, EveryLampBoxFollowsItsByteAndBit)
{
    LampOutputsDialog dialog(services(), m_main.get());
    dialog.show();
    // The lamp boxes read bytes 177, 178, 239 and 240.
    check_boxes_follow(dialog, kLampBoxes, { 177, 178, 239, 240 });
}

TEST_F(DiagnosticsDialogs, EverySwitchBoxFollowsItsByteAndBit)
{
    SwitchTestDialog dialog(services(), m_main.get());
    dialog.show();
    check_boxes_follow(dialog, kSwitchBoxes, { 179, 180, 181, 182, 183, 225 });
}

TEST_F(DiagnosticsDialogs, ATouchDoesNotChangeABox)
{
    SwitchTestDialog dialog(services(), m_main.get());
    dialog.show();
    auto* stop = qobject_cast<ui::Indicator*>(ui::find_control(&dialog, 1067));
    ASSERT_NE(stop, nullptr);
    // A touch on the unmarked STOP box leaves it unmarked. Once bit 0 of byte 179 is on and the
    // switch test view is repainted, a second touch leaves it marked: only the reported byte
    // changes it.
    touch(*stop);
    EXPECT_FALSE(stop->marked());
    set_live(179, { 0x01 });
    m_session.repaint({ link::View::SwitchTest });
    EXPECT_TRUE(stop->marked()) << "the decoder's repaint of the switch test";
    touch(*stop);
    EXPECT_TRUE(stop->marked());
}

TEST_F(DiagnosticsDialogs, EachLiesWholeOnTheScreen)
{
    {
        DiagnosticsDialog d(services(), m_main.get());
        // Each dialog is checked against the main window's geometry and its expected title.
        halcyr::testing::check_dialog_on_screen(d, m_main->geometry(), QStringLiteral("System Diagnostics - 14"));
    }
    {
        LampOutputsDialog d(services(), m_main.get());
        halcyr::testing::check_dialog_on_screen(d, m_main->geometry(), QStringLiteral("Display I/O Switch Light Outputs - 28"));
    }
    {
        SwitchTestDialog d(services(), m_main.get());
        halcyr::testing::check_dialog_on_screen(d, m_main->geometry(), QStringLiteral("Display I/O Switch Test - 31"));
    }
    {
        MeterRollOutputDialog d(services(), m_main.get());
        halcyr::testing::check_dialog_on_screen(d, m_main->geometry(), QStringLiteral("Meter Rolls Output Voltage Setup - 27"));
    }
}

// The air switch button and indicator follow the dryer when the decoder
// repaints the screen, and only then.
TEST_F(DiagnosticsDialogs, AirSwitchStateFollowsTheDecoder)
{
    set_live(link::offset::fan_heater_index, { 1 });
    DiagnosticsDialog dialog(services(), m_main.get());
    dialog.show();
    auto* button = qobject_cast<QPushButton*>(ui::find_control(&dialog, diagnostics_control::air_switch));
    auto* indicator = qobject_cast<ui::Indicator*>(ui::find_control(&dialog, diagnostics_control::air_switch_disabled));
    ASSERT_TRUE(button && indicator);
    EXPECT_EQ(button->text(), "DISABLE Testing");
    EXPECT_FALSE(indicator->marked());

    // With 0x04 at byte 105 the button offers ENABLE and the disabled indicator is marked, but
    // only after a Diagnostics repaint.
    set_live(105, { 0x04 }); // fan/heater 2
    m_session.repaint({ link::View::SwitchTest });
    EXPECT_FALSE(indicator->marked()) << "not the screen's view";
    m_session.repaint({ link::View::Diagnostics });
    EXPECT_EQ(button->text(), "ENABLE Testing");
    EXPECT_TRUE(indicator->marked());

    // ENABLE, answered Yes: asked once the click has returned; fan/heaters 1
    // and 2 are sent with bit 2 clear.
    m_prompts.then_answer(platform::PromptAnswer::Yes);
    button->click();
    EXPECT_TRUE(m_prompts.asked().empty()) << "posted, not asked inside the click";
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return m_link.pending(link::row::burner_mode(2)); }));
    EXPECT_EQ(m_prompts.asked().at(0).text, "Do you wish to ENABLE airswitch testing?");
    // Two bytes from 105 are requested as 0x00: bit 2 cleared for both fan/heaters.
    EXPECT_EQ(requested(105, 2), (std::vector<std::uint8_t> { 0x00, 0x00 }));
    EXPECT_EQ(button->text(), "ENABLE Testing") << "the dryer has not taken it yet";
    // The button changes back only when the reported byte changes and the screen is repainted.
    set_live(105, { 0x00 });
    m_session.repaint({ link::View::Diagnostics });
    EXPECT_EQ(button->text(), "DISABLE Testing");

    click_control(&dialog, diagnostics_control::exit);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DiagnosticsDialogs, LampHelp)
{
    LampOutputsDialog dialog(services(), m_main.get());
    dialog.show();
    // The OK answer is queued first; wait_until allows for the help being asked after the click
    // has returned.
    m_prompts.then_answer(platform::PromptAnswer::Ok);
    click_control(&dialog, lamp_outputs_control::help);
    ASSERT_TRUE(halcyr::testing::wait_until([&] { return !m_prompts.asked().empty(); }));
    EXPECT_EQ(m_prompts.asked()[0].caption, "Diagnostics/ Check light outputs Help");
    EXPECT_TRUE(m_prompts.asked()[0].text.starts_with("If the \u201Cactivated\u201D box is checked"));
}

// Whichever way the meter rolls screen is left, the test output ends;
// CANCEL and the ways that count as it also send back a changed limit.
TEST_F(DiagnosticsDialogs, MeterRollsEveryWayOutEndsTheTestOutput)
{
    using D = MeterRollOutputDialog;
    // maximum_after is the maximum limit byte expected after leaving: the raised 191 on ACCEPT,
    // and the earlier 190 on every other way out.
    struct Case {
        const char* what;
        std::function<void(D&)> leave;
        std::uint8_t maximum_after;
    };
    const Case cases[] = {
        { "ACCEPT", [](D& d) { click_control(&d, D::kAcceptId); }, 191 },
        { "CANCEL", [](D& d) { click_control(&d, D::kCancelId); }, 190 },
        { "Escape",
            [](D& d) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&d, &escape);
            },
            190 },
        { "the close box", [](D& d) { d.close(); }, 190 },
    };
    constexpr std::size_t kMax = link::offset::meter_roll_voltage_limits;
    constexpr std::size_t kCommands = link::offset::counter_commands;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limits start at 190 maximum and 32 minimum. Resetting the request row to the
        // reported values makes every case start alike.
        set_live(kMax, { 190, 32 });
        m_link.reset_request_to_reported(link::row::meter_roll_voltage_max);
        D d(services(), m_main.get());
        d.show();
        // One UP raises the maximum to 191: 191/255 is 74.90 %, and 7.49 of 10 V shows as ~7.5 V.
        // The minimum 32/255 is 12.55 %, and 1.25 V shows as ~1.3 V.
        click_control(&d, D::kMaximumUpId);
        EXPECT_EQ(control_text(&d, D::kMaximumPercentId), "74.90 %");
        EXPECT_EQ(control_text(&d, D::kMaximumVoltsId), "~7.5 V");
        EXPECT_EQ(control_text(&d, D::kMinimumPercentId), "12.55 %");
        EXPECT_EQ(control_text(&d, D::kMinimumVoltsId), "~1.3 V");
        EXPECT_EQ(requested_byte(kCommands), 1) << "the rolls run at the maximum being set";
        c.leave(d);
        EXPECT_FALSE(d.isVisible());
        // Every way out requests 0 for the counter command byte and queues its row.
        EXPECT_EQ(requested_byte(kCommands), 0);
        EXPECT_TRUE(m_link.pending(link::row::counter_commands));
        EXPECT_EQ(requested_byte(kMax), c.maximum_after);
    }

    // Its owner going away under it ends the test as well.
    auto* d = new D(services(), m_main.get());
    d->show();
    click_control(d, D::kMinimumUpId);
    EXPECT_EQ(requested_byte(kCommands), 2);
    delete d;
    EXPECT_EQ(requested_byte(kCommands), 0);
}

// The screens the diagnostics screen opens are its own, and run over it.
TEST_F(DiagnosticsDialogs, ItsButtonsOpenTheirScreens)
{
    DiagnosticsDialog dialog(services(), m_main.get());
    dialog.show();
    const struct {
        int button;
        const char* opens;
    } buttons[] = {
        { diagnostics_control::light_outputs, "LAMP_OUTPUTS_DIALOG" },
        { diagnostics_control::switch_wiring, "SWITCH_TEST_DIALOG" },
        { diagnostics_control::meter_rolls, "METER_ROLLS_OUTPUT_DIALOG" },
        { diagnostics_control::calibrate_moisture, "MOISTURE_CALIBRATION_DIALOG" },
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.opens);
        QWidget* opened = nullptr;
        // The script waits for a modal widget other than this dialog, checks its object name and
        // parent, and closes it.
        halcyr::testing::Script script;
        script.when([&] { return QApplication::activeModalWidget() != &dialog && QApplication::activeModalWidget() != nullptr; },
            [&] {
                opened = QApplication::activeModalWidget();
                EXPECT_EQ(opened->objectName(), b.opens);
                EXPECT_EQ(opened->parentWidget(), &dialog);
                opened->close();
            });
        // The click is posted with a zero-delay timer so it runs once script.run is waiting. The
        // modal screen it opens would otherwise block before the script could watch for it.
        QTimer::singleShot(0, &dialog, [&] { click_control(&dialog, b.button); });
        EXPECT_TRUE(script.run());
        EXPECT_NE(opened, nullptr);
        // The diagnostics screen stays open after each screen it opened is closed.
        EXPECT_TRUE(dialog.isVisible());
    }
}

}
}
