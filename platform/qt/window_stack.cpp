#include "platform/qt/window_stack.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include <algorithm>
#include <tuple>

namespace halcyr::ui {

namespace {

int owner_depth(const QWidget* window)
{
    int depth = 0;
    for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget())
        if (w->isWindow())
            ++depth;
    return depth;
}

}

QList<QWidget*> stacked_dialogs(const QWidget* main_window)
{
    QList<QWidget*> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main_window && w->isVisible() && qobject_cast<QDialog*>(w))
            dialogs.append(w);

    // Qt keeps no stacking order of top-level windows, and the offscreen and
    // kiosk platforms have no window manager to ask; the order of window ids
    // is the order the windows were made in.
    const QWidget* modal = QApplication::activeModalWidget();
    auto key = [modal](const QWidget* w) {
        return std::tuple(qobject_cast<const QMessageBox*>(w) != nullptr, w == modal, owner_depth(w), w->internalWinId());
    };
    std::stable_sort(dialogs.begin(), dialogs.end(), [&](const QWidget* a, const QWidget* b) { return key(a) < key(b); });
    return dialogs;
}

bool windows_have_no_frames()
{
    static const QStringList kFramelessPlatforms { "eglfs", "linuxfb", "offscreen", "minimal", "vnc", "vkkhrdisplay" };
    return kFramelessPlatforms.contains(QGuiApplication::platformName());
}

}
