#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <utility>

namespace halcyr::ui {

// Prints "first paint" on standard output once `window` has been painted
// for the first time, so that a start-up benchmark can time a program from
// its start to its first painted screen. The line goes out from the event
// loop after the paint, when the whole window has been drawn and handed to
// the screen; `then`, when given, runs right after it (the service
// manager's READY=1). Header only: the benchmark's bare window uses it
// without linking the panel's libraries.
class FirstPaintReport final : public QObject {
public:
    explicit FirstPaintReport(QWidget& window, bool print = true, std::function<void()> then = {})
        : QObject(&window)
        , m_window(&window)
        , m_print(print)
        , m_then(std::move(then))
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
                if (m_print) {
                    std::fputs("first paint\n", stdout);
                    std::fflush(stdout);
                }
                if (m_then)
                    m_then();
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_print;
    std::function<void()> m_then;
};

}
