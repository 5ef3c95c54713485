#include "platform/qt/screenshot.h"

#include "platform/qt/window_stack.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace halcyr::ui {

QImage take_screenshot(QWidget* main_window)
{
    if (!main_window)
        return {};
    QImage image(main_window->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // Drawn into target rectangles so that a scaled screen (device pixel
    // ratio above 1) still gives one pixel per panel pixel.
    p.drawPixmap(QRect(QPoint(0, 0), main_window->size()), main_window->grab());
    // Each top-level window is grabbed on its own: under the offscreen and
    // kiosk platforms there is no composed screen to read back.
    const QPoint origin = main_window->mapToGlobal(QPoint(0, 0));
    for (QWidget* dialog : stacked_dialogs(main_window))
        p.drawPixmap(QRect(dialog->mapToGlobal(QPoint(0, 0)) - origin, dialog->size()), dialog->grab());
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
