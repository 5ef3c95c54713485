#include "platform/qt/screenshot.h"

#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace halcyr::ui {
namespace {

void fill(QWidget* widget, Qt::GlobalColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A 640 x 480 screen away from the desktop's origin, with a red control,
// and over it a blue dialog, a green dialog owned by the blue one and a
// yellow message box, overlapping in that order from bottom to top. They
// are shown top first, so that showing order cannot pass for stacking.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        halcyr::testing::test_app();
        m_main = std::make_unique<QWidget>();
        m_main->setGeometry(30, 20, 640, 480);
        fill(m_main.get(), Qt::gray);
        auto* control = new QWidget(m_main.get());
        control->setGeometry(10, 10, 100, 50);
        fill(control, Qt::red);
        m_main->show();

        m_box = new QMessageBox(m_main.get());
        fill(m_box, Qt::yellow);
        m_box->setText("Box");
        m_blue = new QDialog(m_main.get());
        fill(m_blue, Qt::blue);
        m_green = new QDialog(m_blue);
        fill(m_green, Qt::green);
        auto* hidden = new QDialog(m_main.get());
        fill(hidden, Qt::magenta);
        hidden->setGeometry(QRect(m_main->mapToGlobal(QPoint(0, 0)), QSize(640, 480)));

        show_at(m_box, { 350, 280 });
        show_at(m_green, { 300, 250 }, { 40, 40 });
        show_at(m_blue, { 200, 150 }, { 200, 150 });
        ASSERT_TRUE(halcyr::testing::wait_until([&] { return m_box->isVisible() && m_blue->isVisible(); }));
        // Exposed and drawn, so that there is something to read back.
        QWidget* windows[] = { m_main.get(), m_box, m_blue, m_green };
        ASSERT_TRUE(halcyr::testing::wait_until([&] {
            return std::all_of(std::begin(windows), std::end(windows), [](const QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); });
        }));
        for (QWidget* window : windows)
            window->repaint();
    }

    void show_at(QWidget* window, QPoint on_screen, QSize size = {})
    {
        if (size.isValid())
            window->resize(size);
        window->show();
        window->move(m_main->mapToGlobal(on_screen));
    }

    std::unique_ptr<QWidget> m_main;
    QMessageBox* m_box = nullptr;
    QDialog* m_blue = nullptr;
    QDialog* m_green = nullptr;
};

void expect_screen(const QImage& image)
{
    ASSERT_EQ(image.size(), QSize(640, 480));
    struct Probe {
        QPoint at;
        Qt::GlobalColor color;
    };
    const Probe probes[] = {
        { { 15, 15 }, Qt::red },       // a control of the main window
        { { 600, 400 }, Qt::gray },    // the main window, where the hidden dialog would be
        { { 205, 155 }, Qt::blue },    // the dialog
        { { 310, 260 }, Qt::green },   // its own dialog, over it
        { { 345, 285 }, Qt::blue },
        { { 352, 282 }, Qt::yellow },  // the message box, over the dialog
    };
    for (const Probe& p : probes)
        EXPECT_EQ(image.pixelColor(p.at), QColor(p.color)) << "at " << p.at.x() << "," << p.at.y();
}

TEST_F(ScreenshotTest, DrawsDialogsAndMessageBoxesOverTheMainWindowWhereTheyAre)
{
    for (ScreenshotSource source : { ScreenshotSource::Render, ScreenshotSource::ReadBack }) {
        SCOPED_TRACE(source == ScreenshotSource::Render ? "drawn anew" : "read back");
        expect_screen(take_screenshot(m_main.get(), source));
    }
}

TEST_F(ScreenshotTest, AReadBackSeesWhatWasLastDrawnNotWhatWouldBeDrawnNow)
{
    // A change not yet painted: the read-back copy still shows the old
    // pixels, so it really reads memory, and a paint brings it up to date.
    fill(m_main.get(), Qt::darkCyan);
    EXPECT_EQ(take_screenshot(m_main.get(), ScreenshotSource::ReadBack).pixelColor(600, 400), QColor(Qt::gray));
    EXPECT_EQ(take_screenshot(m_main.get(), ScreenshotSource::Render).pixelColor(600, 400), QColor(Qt::darkCyan));
    m_main->repaint();
    EXPECT_EQ(take_screenshot(m_main.get(), ScreenshotSource::ReadBack).pixelColor(600, 400), QColor(Qt::darkCyan));
}

TEST_F(ScreenshotTest, SavesThePictureAsPng)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("screen.png");
    QString error;
    ASSERT_TRUE(save_screenshot(m_main.get(), path, &error)) << error.toStdString();
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    expect_screen(reader.read());
}

TEST_F(ScreenshotTest, ReportsWhyItCouldNotSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no such folder/screen.png");
    QString error;
    EXPECT_FALSE(save_screenshot(m_main.get(), path, &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    EXPECT_FALSE(save_screenshot(nullptr, dir.filePath("screen.png"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}
}
