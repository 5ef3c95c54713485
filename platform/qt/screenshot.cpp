#include "platform/qt/screenshot.h"

#include "platform/qt/window_stack.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>

namespace halcyr::ui {

namespace {

// Platforms whose windows' pixels sit in memory as last drawn, so a copy
// reads exactly the window (never another program's window over it).
bool drawn_pixels_in_memory()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("linuxfb");
}

QPixmap picture_of(QWidget* window, bool read_back)
{
    if (read_back) {
        if (const QImage* drawn = drawn_pixels(window))
            return QPixmap::fromImage(*drawn);
    }
    if (read_back && drawn_pixels_in_memory() && window->screen()) {
        QPixmap drawn = window->screen()->grabWindow(window->winId());
        if (!drawn.isNull() && drawn.deviceIndependentSize().toSize() == window->size())
            return drawn;
    }
    return window->grab();
}

}

const QImage* drawn_pixels(const QWidget* window)
{
    QBackingStore* store = window && window->isVisible() ? window->backingStore() : nullptr;
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    if (image->size() != window->size() || image->devicePixelRatio() != 1.0)
        return nullptr;
    return image;
}

QImage take_screenshot(QWidget* main_window, ScreenshotSource source)
{
    if (!main_window)
        return {};
    const bool read_back = source == ScreenshotSource::ReadBack;
    QImage image(main_window->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // Drawn into target rectangles so that a scaled screen (device pixel
    // ratio above 1) still gives one pixel per panel pixel.
    p.drawPixmap(QRect(QPoint(0, 0), main_window->size()), picture_of(main_window, read_back));
    // Each top-level window is taken on its own: under the offscreen and
    // kiosk platforms there is no composed screen to read back.
    const QPoint origin = main_window->mapToGlobal(QPoint(0, 0));
    for (QWidget* dialog : stacked_dialogs(main_window))
        p.drawPixmap(QRect(dialog->mapToGlobal(QPoint(0, 0)) - origin, dialog->size()), picture_of(dialog, read_back));
    return image;
}

bool save_screenshot(QWidget* main_window, const QString& path, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!main_window)
        return fail(QStringLiteral("there is no main window"));
    QImage image = take_screenshot(main_window);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot write %1: %2").arg(path, writer.errorString()));
    }
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

}
