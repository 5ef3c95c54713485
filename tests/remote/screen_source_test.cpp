#include "remote/png_writer.h"
#include "remote/screen_source.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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

TEST(FastPng, KeepsEveryPixel)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(10, 10, 200, 100, QColor(255, 0, 0));
    p.fillRect(300, 10, 200, 100, QColor(0, 0, 255));
    p.setPen(QColor(0, 255, 0));
    p.drawEllipse(100, 200, 300, 200); // blended edges: many colours
    p.end();
    const QImage back = QImage::fromData(fast_png(picture), "PNG").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(back, picture);
    EXPECT_TRUE(fast_png(QImage()).isEmpty());
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(QImage::fromData(fast_png(argb), "PNG").convertToFormat(QImage::Format_RGB32), picture) << "other formats are converted";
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
