/*
 * Checks `QtPrompts::ask`, which blocks until its message box closes. `ask_and` polls every 5 ms
 * for the open box, hands it once to a callback that inspects and closes it, and relies on a
 * five-second watchdog to close a forgotten box and record a failure. Table-driven tests map each
 * button set and way of closing to the returned answer, and check button order, default button,
 * icons, caption, text, font and modality. Further tests check that the box is centred on the main
 * widget used as the panel screen. They also cover parenting under an open dialog and a box whose
 * owner is deleted while it is up.
 */
#include "platform/qt/qt_prompts.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace halcyr::ui {
namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

class QtPromptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        halcyr::testing::test_app();
        m_main = std::make_unique<QWidget>();
        m_main->setGeometry(100, 50, 640, 480);
        m_main->show();
        // `QtPrompts` is owned by the fixture and given the main widget as its owner.
        m_prompts = std::make_unique<QtPrompts>(m_main.get());
    }

    // Asks, and once the box is on the screen lets `act` look at it and close it.
    PromptAnswer ask_and(const std::function<void(QMessageBox*)>& act, const char* text = "Text",
        PromptButtons buttons = PromptButtons::Ok, PromptIcon icon = PromptIcon::None, const char* caption = "CAPTION")
    {
        // The box can still be open on the next tick after `act` closed it, so this flag makes the
        // callback run only once.
        bool acted = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QMessageBox* box = open_message_box();
            if (!box || acted)
                return;
            acted = true;
            act(box);
        });
        // Polling starts before `ask`, whose modal loop keeps the timers running while the test
        // waits.
        poll.start(5);
        // Never hang the test on a box nobody closed.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QMessageBox* box = open_message_box()) {
                ADD_FAILURE() << "the message box was left open";
                // `done(0)` ends the modal loop so `ask` returns and the failure is reported
                // instead of hanging.
                box->done(0);
            }
        });
        watchdog.start(5000);
        PromptAnswer answer = m_prompts->ask(text, caption, buttons, icon);
        // A box that was never seen means `act` never ran, so the returned answer proves nothing.
        EXPECT_TRUE(acted) << "no message box was seen";
        return answer;
    }

    QRect screen() const { return QRect(m_main->mapToGlobal(QPoint(0, 0)), m_main->size()); }

    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<QtPrompts> m_prompts;
};

enum class Act { Ok, Cancel, Yes, No, Retry, Escape, Close };

void act_on(QMessageBox* box, Act act)
{
    auto click = [box](QMessageBox::StandardButton which) {
        QAbstractButton* button = box->button(which);
        // `ASSERT_NE` only returns from the lambda; the missing button is still recorded as a
        // failure.
        ASSERT_NE(button, nullptr) << "the box has no such button";
        button->click();
    };
    switch (act) {
    case Act::Ok: return click(QMessageBox::Ok);
    case Act::Cancel: return click(QMessageBox::Cancel);
    case Act::Yes: return click(QMessageBox::Yes);
    case Act::No: return click(QMessageBox::No);
    case Act::Retry: return click(QMessageBox::Retry);
    case Act::Escape: {
        // Escape goes in as a key press, the path a user takes, rather than a call to `reject`.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
        return;
    }
    // `close` stands for the window's close control, which must give the same answer as Escape.
    case Act::Close: box->close(); return;
    }
}

TEST_F(QtPromptsTest, EachButtonSetAnswersWithTheButtonPressedOrItsEscapeAnswer)
{
    struct Case {
        PromptButtons buttons;
        Act act;
        PromptAnswer expected;
    };
    // Escape and Close give the Cancel answer when there is one, otherwise No for YesNo and Ok for
    // a lone Ok.
    const Case cases[] = {
        { PromptButtons::Ok, Act::Ok, PromptAnswer::Ok },
        { PromptButtons::Ok, Act::Escape, PromptAnswer::Ok },
        { PromptButtons::Ok, Act::Close, PromptAnswer::Ok },
        { PromptButtons::OkCancel, Act::Ok, PromptAnswer::Ok },
        { PromptButtons::OkCancel, Act::Cancel, PromptAnswer::Cancel },
        { PromptButtons::OkCancel, Act::Escape, PromptAnswer::Cancel },
        { PromptButtons::YesNo, Act::Yes, PromptAnswer::Yes },
        { PromptButtons::YesNo, Act::No, PromptAnswer::No },
        { PromptButtons::YesNo, Act::Escape, PromptAnswer::No },
        { PromptButtons::YesNo, Act::Close, PromptAnswer::No },
        { PromptButtons::YesNoCancel, Act::Yes, PromptAnswer::Yes },
        { PromptButtons::YesNoCancel, Act::No, PromptAnswer::No },
        { PromptButtons::YesNoCancel, Act::Cancel, PromptAnswer::Cancel },
        { PromptButtons::YesNoCancel, Act::Escape, PromptAnswer::Cancel },
        { PromptButtons::YesNoCancel, Act::Close, PromptAnswer::Cancel },
        { PromptButtons::RetryCancel, Act::Retry, PromptAnswer::Retry },
        { PromptButtons::RetryCancel, Act::Cancel, PromptAnswer::Cancel },
        { PromptButtons::RetryCancel, Act::Escape, PromptAnswer::Cancel },
        { PromptButtons::RetryCancel, Act::Close, PromptAnswer::Cancel },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "buttons " << int(c.buttons) << ", act " << int(c.act));
        EXPECT_EQ(ask_and([&](QMessageBox* box) { act_on(box, c.act); }, "Text", c.buttons), c.expected);
    }
}

TEST_F(QtPromptsTest, ShowsExactlyTheButtonsAskedForInThePanelsOrder)
{
    using SB = QMessageBox::StandardButton;
    struct Case {
        PromptButtons buttons;
        std::vector<SB> left_to_right;
    };
    const Case cases[] = {
        { PromptButtons::Ok, { SB::Ok } },
        { PromptButtons::OkCancel, { SB::Ok, SB::Cancel } },
        { PromptButtons::YesNo, { SB::Yes, SB::No } },
        { PromptButtons::YesNoCancel, { SB::Yes, SB::No, SB::Cancel } },
        { PromptButtons::RetryCancel, { SB::Retry, SB::Cancel } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "buttons " << int(c.buttons));
        ask_and(
            [&](QMessageBox* box) {
                QList<QAbstractButton*> shown = box->buttons();
                // Buttons are sorted by their global x, so the order is what the screen shows,
                // whatever order the box lists them in.
                std::sort(shown.begin(), shown.end(),
                    [](QAbstractButton* a, QAbstractButton* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
                std::vector<SB> order;
                for (QAbstractButton* b : shown)
                    order.push_back(box->standardButton(b));
                EXPECT_EQ(order, c.left_to_right);
                // The leftmost button must also be the default, the one Enter takes.
                EXPECT_EQ(box->defaultButton(), box->button(c.left_to_right.front()));
                box->done(0);
            },
            "Text", c.buttons);
    }
}

TEST_F(QtPromptsTest, ShowsCaptionTextAndIconInThePanelsFace)
{
    struct Case {
        PromptIcon icon;
        QMessageBox::Icon shown;
    };
    const Case cases[] = {
        { PromptIcon::None, QMessageBox::NoIcon },
        { PromptIcon::Information, QMessageBox::Information },
        { PromptIcon::Question, QMessageBox::Question },
        { PromptIcon::Exclamation, QMessageBox::Warning },
        { PromptIcon::Stop, QMessageBox::Critical },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "icon " << int(c.icon));
        ask_and(
            [&](QMessageBox* box) {
                EXPECT_EQ(box->icon(), c.shown);
                EXPECT_EQ(box->objectName(), kMessageBoxName);
                EXPECT_EQ(box->windowTitle(), " SET METERING SPEED?");
                // The box shows the run of tabs collapsed, while `prompt_text` still gives the
                // text as it was asked. The markup stays literal because the format is plain text.
                EXPECT_EQ(box->text(), "Use the knob on  located on the panel?\n<b>not bold</b>");
                EXPECT_EQ(prompt_text(box), "Use the knob on \t\t\t\t\tlocated on the panel?\n<b>not bold</b>");
                EXPECT_EQ(box->textFormat(), Qt::PlainText);
                EXPECT_EQ(box->font().family(), "Liberation Sans");
                EXPECT_TRUE(box->isModal());
                box->done(0);
            },
            "Use the knob on \t\t\t\t\tlocated on the panel?\n<b>not bold</b>", PromptButtons::YesNoCancel, c.icon,
            " SET METERING SPEED?");
    }
}

TEST_F(QtPromptsTest, CentresTheBoxOnThePanelScreenAndKeepsItInside)
{
    ask_and([&](QMessageBox* box) {
        QRect shown = box->frameGeometry();
        EXPECT_TRUE(screen().contains(shown)) << "box at " << shown.x() << "," << shown.y();
        // A tolerance of one pixel allows for rounding when the box or screen has an odd size.
        EXPECT_LE(std::abs(shown.center().x() - screen().center().x()), 1);
        EXPECT_LE(std::abs(shown.center().y() - screen().center().y()), 1);
        box->done(0);
    });

    // Lines already broken to fit the panel are not wrapped again.
    const char* broken = "  MAX TIME: This is the maximum time allowed for grain to reach\n"
                         "            temperature.\n"
                         "  MAX TEMP: This is the maximum grain temperature allowed.";
    ask_and(
        [&](QMessageBox* box) {
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            // The three broken lines fit in under four line spacings only if the label did not
            // wrap them again.
            EXPECT_LT(label->height(), 4 * label->fontMetrics().lineSpacing());
            EXPECT_TRUE(screen().contains(box->frameGeometry()));
            box->done(0);
        },
        broken);

    // Taller than the screen: it starts at the top rather than above it.
    QString tall;
    // Sixty lines make the box taller than the 480-pixel screen.
    for (int i = 0; i < 60; ++i)
        tall += QStringLiteral("Line %1 of a very long text\n").arg(i);
    ask_and(
        [&](QMessageBox* box) {
            QRect shown = box->frameGeometry();
            ASSERT_GT(shown.height(), screen().height());
            // When the box cannot fit, the top edge is kept on the screen and the bottom runs past
            // it.
            EXPECT_EQ(shown.top(), screen().top());
            EXPECT_GE(shown.left(), screen().left());
            EXPECT_LE(shown.right(), screen().right());
            box->done(0);
        },
        tall.toUtf8().constData());
}

TEST_F(QtPromptsTest, ABoxAskedFromAnOpenDialogStaysOverIt)
{
    QDialog dialog(m_main.get());
    // The answer starts as Cancel, so reading Ok shows that `ask` returned what was clicked.
    PromptAnswer answer = PromptAnswer::Cancel;
    // A zero-delay timer runs inside `exec`'s loop, so the dialog is the open modal window when
    // `ask` is called.
    QTimer::singleShot(0, &dialog, [&] {
        answer = ask_and([&](QMessageBox* box) {
            EXPECT_EQ(box->parentWidget(), &dialog);
            act_on(box, Act::Ok);
        });
        // The dialog is accepted only after `ask` has returned, so `exec` cannot end while the box
        // is still up.
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(answer, PromptAnswer::Ok);
}
TEST_F(QtPromptsTest, AnOwnerDeletedWhileItsBoxIsOpenGivesTheEscapeAnswer)
{
    // A help page closed by the timer while its question is up takes its
    // children with it; the box must not be one the asker still owns.
    auto* dialog = new QDialog(m_main.get());
    // Application modality makes this dialog the active modal widget, which the box is asked from.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);
    // Fifty milliseconds lets `ask` open its box before the owner is deleted from under it.
    QTimer::singleShot(50, m_main.get(), [dialog] { delete dialog; });
    QtPrompts prompts(m_main.get());
    // Nothing clicks the box here; deleting the owner must end `ask` with RetryCancel's escape
    // answer, Cancel.
    EXPECT_EQ(prompts.ask("Gone?", " CAPTION", PromptButtons::RetryCancel, PromptIcon::Information), PromptAnswer::Cancel);
    // No box may be left open after its owner is gone.
    EXPECT_EQ(open_message_box(), nullptr);
}

}
}
