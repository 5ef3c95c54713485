#include "remote/screen_source.h"

#include "platform/qt/screenshot.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QPainter>

#include <functional>
#include <future>

namespace halcyr::remote {
namespace {

using namespace std::chrono_literals;

class Colour final : public QWidget {
public:
    QColor colour = Qt::darkGreen;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// Asks for the PNG from another thread, as the server does, while this
// thread runs the event loop that takes the picture.
QByteArray ask(ScreenSource& source)
{
    auto result = std::async(std::launch::async, [&] {
        QByteArray png;
        return source.png(png) ? png : QByteArray();
    });
    testing::wait_until([&] { return result.wait_for(0ms) == std::future_status::ready; });
    return result.get();
}

QRgb centre(const QByteArray& png)
{
    const QImage image = QImage::fromData(png, "PNG");
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

class ScreenSourceTest : public ::testing::Test {
protected:
    ScreenSourceTest()
        : m_app(testing::test_app())
    {
        m_window.resize(640, 480);
        m_window.show();
        testing::wait_until([&] { return m_window.paints > 0; });
    }

    QApplication& m_app;
    Colour m_window;
};

TEST_F(ScreenSourceTest, ANewPictureOnlyWhenSomethingWasDrawn)
{
    ScreenSource source(&m_window, 0ms); // every ask looks again
    const QByteArray first = ask(source);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(QImage::fromData(first, "PNG").size(), QSize(640, 480));
    EXPECT_EQ(centre(first), QColor(Qt::darkGreen).rgb());

    // Nothing drawn: neither a new picture nor a new PNG.
    const int paints = m_window.paints;
    const QByteArray again = ask(source);
    EXPECT_EQ(again.constData(), first.constData()) << "the same PNG handed out again";
    EXPECT_EQ(m_window.paints, paints) << "the screen was not drawn for it";

    // Drawn again with the same pixels: a look, but the same PNG.
    m_window.update();
    testing::wait_until([&] { return m_window.paints > paints; });
    EXPECT_EQ(ask(source).constData(), first.constData());

    // The screen shows the change once it is drawn.
    m_window.colour = Qt::darkRed;
    m_window.update();
    const int before = m_window.paints;
    testing::wait_until([&] { return m_window.paints > before; });
    const QByteArray changed = ask(source);
    EXPECT_EQ(centre(changed), QColor(Qt::darkRed).rgb());
}

TEST_F(ScreenSourceTest, AnAskerWithinASecondGetsTheSamePicture)
{
    ScreenSource source(&m_window);
    const QByteArray first = ask(source);
    m_window.colour = Qt::darkBlue;
    m_window.update();
    EXPECT_EQ(ask(source).constData(), first.constData()) << "at most about one picture a second";
}

TEST_F(ScreenSourceTest, ThePictureFollowsWhatIsDrawnWhereverItIsDrawn)
{
    // Controls repainted on their own, and dialogs that come, move, are
    // drawn over and go: each picture is the whole screen as last drawn
    // (read back whole, which draws nothing that the source could see).
    auto* left = new Colour;
    left->setParent(&m_window);
    left->setGeometry(20, 30, 150, 100);
    auto* right = new Colour;
    right->setParent(&m_window);
    right->setGeometry(400, 300, 200, 150);
    left->show();
    right->show();
    QDialog dialog(&m_window);
    dialog.resize(220, 120);
    auto* inside = new Colour;
    inside->setParent(&dialog);
    inside->setGeometry(10, 10, 100, 50);
    ScreenSource source(&m_window, 0ms);

    auto repaint = [](Colour* widget, QColor colour) {
        widget->colour = colour;
        const int before = widget->paints;
        widget->update();
        testing::wait_until([&] { return widget->paints > before; });
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        { "the first picture", [] {} },
        { "a control repainted", [&] { repaint(left, Qt::yellow); } },
        { "another control repainted", [&] { repaint(right, Qt::cyan); } },
        { "a dialog shown over both", [&] {
             dialog.move(m_window.mapToGlobal(QPoint(100, 80)));
             dialog.show();
             testing::wait_until([&] { return inside->paints > 0; });
         } },
        { "a control under the dialog repainted", [&] { repaint(left, Qt::magenta); } },
        { "the dialog's control repainted", [&] { repaint(inside, Qt::red); } },
        { "the dialog moved", [&] {
             const int before = inside->paints;
             dialog.move(m_window.mapToGlobal(QPoint(300, 250)));
             testing::wait_until([&] { return inside->paints > before; }, 1000);
         } },
        { "the dialog closed", [&] {
             const int before = m_window.paints;
             dialog.hide();
             testing::wait_until([&] { return m_window.paints > before; }, 1000);
         } },
    };
    for (const Step& step : steps) {
        step.act();
        const QImage shown = QImage::fromData(ask(source), "PNG").convertToFormat(QImage::Format_RGB32);
        const QImage screen = ui::take_screenshot(&m_window, ui::ScreenshotSource::ReadBack);
        EXPECT_TRUE(shown == screen) << step.what;
    }
}

TEST_F(ScreenSourceTest, AClosedSourceHandsOutNothing)
{
    ScreenSource source(&m_window);
    source.close();
    QByteArray png;
    EXPECT_FALSE(source.png(png, 10ms));
}

}
}
