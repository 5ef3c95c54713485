#include "platform/qt/asking.h"

#include "platform/qt/qt_prompts.h"
#include "platform/qt/window_stack.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace halcyr::ui {
namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// A dialog that asks, as the panel's dialogs do: its Asking is a member.
class AskingDialog final : public QDialog {
public:
    AskingDialog(QWidget* parent, platform::Prompts& prompts)
        : QDialog(parent)
        , asking(this, prompts)
    {
    }
    Asking asking;
};

const platform::Question kQuestion { "Close to full. Open the setup?", "SIZE WARNING", PromptButtons::YesNo, PromptIcon::Exclamation };

int open_boxes()
{
    int boxes = 0;
    for (QWidget* w : stacked_dialogs())
        boxes += qobject_cast<QMessageBox*>(w) != nullptr;
    return boxes;
}

bool box_open() { return open_message_box() != nullptr; }
bool no_box() { return open_message_box() == nullptr; }

class AskingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_main.setGeometry(100, 50, 640, 480);
        m_main.show();
    }
    void TearDown() override
    {
        // Never leave a box for the next test.
        while (QMessageBox* box = open_message_box())
            box->done(0);
    }

    QApplication& m_app = testing::test_app(); // before any widget
    QWidget m_main;
    QtPrompts m_prompts { &m_main };
};

// The point of posting: a question raised by a tick opens after the tick
// has returned, so the timer goes on firing while the box waits for an
// answer, and the ticks that find the same condition bring no second box.
TEST_F(AskingTest, AQuestionPostedFromATickLetsTheTickRunOnAndComesOnce)
{
    Asking asking(&m_main, m_prompts);
    std::vector<PromptAnswer> answers;
    int ticks = 0;
    bool box_during_first_tick = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        // The timer stops with the answer: a tick after it would rightly post
        // the question again.
        asking.post_ask("size warning", kQuestion, [&](PromptAnswer a) {
            answers.push_back(a);
            tick.stop();
        });
        if (ticks == 1)
            box_during_first_tick = open_message_box() != nullptr;
    });
    tick.start(10);

    int ticks_when_open = 0;
    testing::Script script;
    script
        .when(box_open,
            [&] {
                EXPECT_FALSE(box_during_first_tick) << "asked from inside the tick";
                EXPECT_EQ(open_message_box()->parentWidget(), &m_main) << "the box belongs to the asker's owner";
                ticks_when_open = ticks;
            })
        .when([&] { return ticks >= ticks_when_open + 5; },
            [&] {
                EXPECT_EQ(open_boxes(), 1);
                EXPECT_TRUE(asking.waiting("size warning"));
                open_message_box()->button(QMessageBox::Yes)->click();
            })
        .when([&] { return !answers.empty(); }, [] {});
    ASSERT_TRUE(script.run()) << "the timer stopped while the box was open";
    EXPECT_EQ(answers, (std::vector<PromptAnswer> { PromptAnswer::Yes }));
    EXPECT_FALSE(asking.waiting("size warning"));
}

TEST_F(AskingTest, QuestionsOfDifferentKeysEachCome)
{
    Asking asking(&m_main, m_prompts);
    std::vector<std::string> answered;
    asking.post_ask("first", { "First?", "ONE", PromptButtons::Ok, PromptIcon::None }, [&](PromptAnswer) { answered.push_back("first"); });
    asking.post_ask("second", { "Second?", "TWO", PromptButtons::Ok, PromptIcon::None }, [&](PromptAnswer) { answered.push_back("second"); });
    EXPECT_FALSE(asking.post_ask("first", { "Again?", "ONE", PromptButtons::Ok, PromptIcon::None })) << "one of a key at a time";
    auto click_ok = [] { open_message_box()->button(QMessageBox::Ok)->click(); };
    testing::Script script;
    script.when([] { return open_boxes() == 2; }, click_ok).when([&] { return answered.size() == 1; }, click_ok);
    ASSERT_TRUE(script.run());
    ASSERT_TRUE(testing::wait_until([&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (std::vector<std::string> { "second", "first" })) << "the second opened over the first";
}

// The owner goes while its question is open: destroyed (a help page the
// timer closes) or only closed. Either way the box closes with its escape
// answer, and the continuation, which would act on the owner, is not run.
TEST_F(AskingTest, AnOwnerThatGoesWhileItsBoxIsOpenTakesTheBoxAndTheAnswer)
{
    for (bool destroy : { true, false }) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        auto* owner = new AskingDialog(&m_main, m_prompts);
        owner->show();
        bool continued = false;
        owner->asking.post_ask("question", kQuestion, [&](PromptAnswer) { continued = true; });
        testing::Script script;
        script
            .when(box_open,
                [&] {
                    EXPECT_EQ(open_message_box()->parentWidget(), owner);
                    if (destroy)
                        delete owner;
                    else
                        owner->close();
                })
            .when(no_box, [] { });
        ASSERT_TRUE(script.run());
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(continued);
        if (!destroy) {
            EXPECT_FALSE(owner->asking.waiting("question"));
            // Shown again, it asks again.
            owner->show();
            owner->asking.post_ask("question", kQuestion, [&](PromptAnswer a) { continued = a == PromptAnswer::No; });
            testing::Script again;
            again.when(box_open, [] { open_message_box()->button(QMessageBox::No)->click(); });
            ASSERT_TRUE(again.run());
            EXPECT_TRUE(testing::wait_until([&] { return continued; }));
            delete owner;
        }
    }
}

TEST_F(AskingTest, WhatStillWaitsWhenItsOwnerGoesIsDropped)
{
    for (bool destroy : { true, false }) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        auto* owner = new AskingDialog(&m_main, m_prompts);
        owner->show();
        bool ran = false;
        owner->asking.post("open a screen", [&] { ran = true; });
        if (destroy)
            delete owner;
        else
            owner->close();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(ran);
        EXPECT_EQ(open_message_box(), nullptr);
        if (!destroy) {
            EXPECT_FALSE(owner->asking.waiting("open a screen"));
            delete owner;
        }
    }
}

// A posted action may open a whole dialog instead of a box; made as a
// child of the owner and run by exec_owned, it goes with the owner too.
TEST_F(AskingTest, ADialogOpenedFromAPostedActionGoesWithItsOwner)
{
    struct Case {
        const char* name;
        bool accept; // else the owner closes under it
        std::optional<int> result;
    };
    const Case cases[] = { { "accepted", true, QDialog::Accepted }, { "owner closed", false, std::nullopt } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AskingDialog owner(&m_main, m_prompts);
        owner.show();
        QPointer<QDialog> opened;
        std::optional<std::optional<int>> result;
        owner.asking.post("logger setup", [&] {
            opened = new QDialog(&owner);
            result = exec_owned(opened);
        });
        testing::Script script;
        script.when([&] { return opened && opened->isVisible(); },
            [&] {
                if (c.accept)
                    opened->accept();
                else
                    owner.close();
            });
        ASSERT_TRUE(script.run());
        ASSERT_TRUE(testing::wait_until([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.result);
        EXPECT_TRUE(opened.isNull()) << "exec_owned deletes the dialog";
        EXPECT_FALSE(owner.asking.waiting("logger setup"));
    }
}

}
}
