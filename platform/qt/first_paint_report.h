#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>

namespace halcyr::ui {

// Prints "first paint" on standard output once `window` has been painted
// for the first time, so that a start-up benchmark can time a program from
// its start to its first painted screen. The line goes out from the event
// loop after the paint, when the whole window has been drawn and handed to
// the screen. Header only: the benchmark's bare window uses it without
// linking the panel's libraries.
class FirstPaintReport final : public QObject {
public:
    explicit FirstPaintReport(QWidget& window)
        : QObject(&window)
        , m_window(&window)
    {
        // Any widget of the window may be painted first: a window covered
        // by its children gets no paint of its own.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_window) {
            QCoreApplication::instance()->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] {
                std::fputs("first paint\n", stdout);
                std::fflush(stdout);
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_window;
};

}
