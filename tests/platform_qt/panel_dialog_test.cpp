/*
 * Checks how panel dialogs are placed, drawn and read back. A table-driven test feeds
 * `dialog_position` owner, size, placement and screen rectangles and compares the returned
 * top-left corners. The other tests use `NoteDialog` over a fixture main widget that stands in for
 * the panel screen. They check that a captioned dialog grows by its frame and caption bar, that it
 * reports the caption followed by its client texts, and that it stays whole on the screen. They
 * also check that it is placed again when shown after its owner has moved.
 */
#include "platform/qt/panel_dialog.h"

#include "platform/qt/automation_commands.h"
#include "platform/qt/panel_window.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <memory>

namespace halcyr::ui {
namespace {

TEST(DialogPosition, CentresOverTheOwnerAndKeepsTheWholeWindowOnTheScreen)
{
    // Most cases use the same rectangle as both owner and screen, so centring and clamping can be
    // read from plain numbers: 200 by 100 centred in 640 by 480 lands at (220, 190).
    const QRect screen(0, 0, 640, 480);
    struct Case {
        const char* name;
        QRect owner;
        QSize size;
        DialogPlacement placement;
        QRect screen;
        QPoint expected;
    };
    // Overflowing cases are clamped. In "off the right", centring gives x = 242 + (396 - 604) / 2
    // = 138, whose right edge 742 passes 640, so x is 640 - 604 = 36. In "owner hanging off the
    // screen", x = 700 and y = 550 clamp to 540 and 380.
    const Case cases[] = {
        { "centred", screen, { 200, 100 }, {}, screen, { 220, 190 } },
        { "raised", screen, { 200, 100 }, { .raise = 20 }, screen, { 220, 170 } },
        { "shifted right", screen, { 200, 100 }, { .shift_right = 200 }, screen, { 420, 190 } },
        { "raised off the top", { 0, 0, 640, 100 }, { 200, 100 }, { .raise = 20 }, screen, { 220, 0 } },
        { "off the left", { 0, 10, 100, 100 }, { 300, 80 }, {}, screen, { 0, 20 } },
        // The timer editor over the 400-wide batch window at the right.
        { "off the right", { 242, 62, 396, 181 }, { 604, 362 }, { .raise = 20 }, screen, { 36, 0 } },
        { "off the bottom", { 0, 400, 640, 80 }, { 200, 200 }, {}, screen, { 220, 280 } },
        { "shifted off the right", screen, { 200, 100 }, { .shift_right = 400 }, screen, { 440, 190 } },
        { "larger than the screen", screen, { 700, 500 }, {}, screen, { 0, 0 } },
        { "screen away from the origin", { 100, 50, 640, 480 }, { 200, 100 }, {}, { 100, 50, 640, 480 }, { 320, 240 } },
        { "owner hanging off the screen", { 600, 450, 300, 300 }, { 100, 100 }, {}, screen, { 540, 380 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialog_position(c.owner, c.size, c.screen, c.placement), c.expected) << c.name;
}

// Draws one text through the canvas, as every panel dialog does.
class NoteDialog final : public PanelDialog {
public:
    // The name passed here is the one the automation command `texts NOTE_DIALOG` looks the dialog
    // up by.
    NoteDialog(const QString& title, QWidget* owner, DialogPlacement placement = {})
        : PanelDialog({ QStringLiteral("NOTE_DIALOG"), 258, title, kClient, placement }, owner)
    {
        // The button is parented to the client area, so `kButton` stays in client coordinates
        // after the caption bar pushes the client down.
        button = new QPushButton(QStringLiteral("EXIT"), client());
        button->setGeometry(kButton);
    }

    static constexpr QSize kClient { 300, 200 };
    static constexpr QRect kButton { 10, 20, 80, 30 };
    QPushButton* button;

protected:
    // This is the only text the client draws, so `drawn_texts` ends with it after any caption.
    void paint_client(gfx::Canvas& canvas, QPainter&) override
    {
        canvas.draw_text({ 10, 100, 290, 130 }, "KEEP THE DOOR SHUT", { { 16, 400 }, gfx::colors::black });
    }
};

// Loose channel thresholds let the test accept any strong blue with little red or green.
bool caption_blue(const QColor& c) { return c.blue() > 100 && c.red() < 60 && c.green() < 130; }

class PanelDialogTest : public ::testing::Test {
protected:
    // The main widget at (100, 50), 640 by 480, serves as the panel screen for placement checks.
    void SetUp() override
    {
        halcyr::testing::test_app();
        m_main = std::make_unique<QWidget>();
        m_main->setObjectName(QStringLiteral("MAIN"));
        m_main->setGeometry(100, 50, 640, 480);
        m_main->show();
    }
    // This is the main widget's rectangle in global coordinates, which `frameGeometry` of a dialog
    // can be compared against.
    QRect screen() const { return QRect(m_main->mapToGlobal(QPoint(0, 0)), m_main->size()); }

    std::unique_ptr<QWidget> m_main;
};

TEST_F(PanelDialogTest, DrawsItsCaptionBarAboveAnUnchangedClientArea)
{
    NoteDialog dialog(QStringLiteral("DAY DATA LOGGER SETUP - 19"), m_main.get());
    dialog.show();
    // `grab` renders the widget, so the texts the dialog drew are recorded before they are read.
    const QImage shown = dialog.grab().toImage();

    ASSERT_TRUE(dialog.draws_caption()) << "offscreen there is no window manager";
    EXPECT_EQ(dialog.drawn_caption(), "DAY DATA LOGGER SETUP - 19");
    EXPECT_EQ(dialog.drawn_texts(), (QStringList { "DAY DATA LOGGER SETUP - 19", "KEEP THE DOOR SHUT" }));
    // The 300 by 200 client gains four pixels of width and twenty-two of height for the frame and
    // caption bar.
    EXPECT_EQ(dialog.size(), QSize(304, 222));
    EXPECT_EQ(dialog.client()->geometry(), QRect(QPoint(kFrameEdge, kFrameEdge + kCaptionHeight), NoteDialog::kClient));
    EXPECT_EQ(dialog.button->geometry(), NoteDialog::kButton) << "controls keep their client coordinates";

    // The bar is on the picture, the client area under it is not.
    EXPECT_TRUE(caption_blue(shown.pixelColor(dialog.width() - 4, kFrameEdge + 2)));
    // The second probe sits just inside the bar's lower edge; the third, just below, must already
    // be client area.
    EXPECT_TRUE(caption_blue(shown.pixelColor(dialog.width() - 4, kFrameEdge + kCaptionHeight - 2)));
    EXPECT_FALSE(caption_blue(shown.pixelColor(dialog.width() - 4, kFrameEdge + kCaptionHeight + 2)));
}

TEST_F(PanelDialogTest, TheAutomationSocketReadsTheCaptionAsDrawnThenTheClientTexts)
{
    NoteDialog dialog(QStringLiteral("DAY DATA LOGGER SETUP - 19"), m_main.get());
    dialog.show();
    // Texts are read as the last paint drew them, so the dialog is grabbed before each query.
    dialog.grab();
    AutomationCommands commands(m_main.get());
    EXPECT_EQ(commands.execute(QStringLiteral("texts NOTE_DIALOG")), "ok \"DAY DATA LOGGER SETUP - 19\" \"KEEP THE DOOR SHUT\"");

    dialog.setWindowTitle(QStringLiteral("DRYING MODE SELECTION - 07"));
    // Without this grab the old caption would still be reported.
    dialog.grab();
    EXPECT_EQ(commands.execute(QStringLiteral("texts NOTE_DIALOG")), "ok \"DRYING MODE SELECTION - 07\" \"KEEP THE DOOR SHUT\"");

    dialog.hide();
    // Once hidden, the dialog is no longer found by name.
    EXPECT_EQ(commands.execute(QStringLiteral("texts NOTE_DIALOG")), "error no window NOTE_DIALOG");
}

TEST_F(PanelDialogTest, WithoutATitleItIsJustItsClientArea)
{
    NoteDialog dialog(QString(), m_main.get());
    dialog.show();
    dialog.grab();
    EXPECT_FALSE(dialog.draws_caption());
    EXPECT_EQ(dialog.drawn_caption(), "");
    EXPECT_EQ(dialog.drawn_texts(), (QStringList { "KEEP THE DOOR SHUT" }));
    // With no title the dialog adds no frame, so its size is exactly the client size.
    EXPECT_EQ(dialog.size(), NoteDialog::kClient);
    EXPECT_EQ(dialog.client()->geometry(), QRect(QPoint(0, 0), NoteDialog::kClient));
}

TEST_F(PanelDialogTest, OpensWholeOnThePanelScreenOverAnyOwner)
{
    // Owners along the edges of the screen, the client area of a captioned
    // panel window among them.
    PanelWindow right({ QStringLiteral("RIGHT"), QStringLiteral(" RIGHT"), QRect(440, 40, 200, 205), true }, m_main.get());
    PanelWindow bottom({ QStringLiteral("BOTTOM"), QString(), QRect(0, 420, 640, 60) }, m_main.get());
    right.show();
    bottom.show();
    // Every owner is combined with every placement, including the raised and shifted ones that
    // push the dialog past an edge.
    for (QWidget* owner : std::initializer_list<QWidget*> { m_main.get(), &right, &bottom }) {
        for (DialogPlacement placement : { DialogPlacement {}, DialogPlacement { .raise = 20 }, DialogPlacement { .shift_right = 200 } }) {
            NoteDialog dialog(QStringLiteral("NOTE - 1"), owner, placement);
            dialog.show();
            EXPECT_TRUE(screen().contains(dialog.frameGeometry()))
                << owner->objectName().toStdString() << " raise " << placement.raise << " shift " << placement.shift_right;
        }
    }

    // Centred over the owner's client area, below its caption bar.
    NoteDialog over_right(QStringLiteral("NOTE - 1"), &right);
    const QRect client(right.client()->mapToGlobal(QPoint(0, 0)), right.client()->size());
    // The centre is taken from the owner's client area, below its caption bar, not from the whole
    // window.
    EXPECT_EQ(over_right.frameGeometry().center().y(), client.center().y());
}

TEST_F(PanelDialogTest, PlacesItselfAgainWhenShownAfterTheOwnerMoved)
{
    // The dialog is built before the move, so a matching centre shows the position is worked out
    // again at `show`.
    NoteDialog dialog(QStringLiteral("NOTE - 1"), m_main.get());
    m_main->move(20, 10);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().center(), screen().center());
}

}
}
