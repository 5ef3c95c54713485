#pragma once

#include "resources/bitmap_store.h"

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

namespace halcyr::testing {

// One QApplication for the widget tests of this program, on the offscreen
// platform so no display is needed. Tests without widgets never make it.
inline QApplication& qt_app()
{
    static QApplication* s_app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "warnings_tests";
        static char* argv[] = { name, nullptr };
        auto* app = new QApplication(argc, argv);
        resources::init_resources();
        return app;
    }();
    return *s_app;
}

// Runs the event loop until `done` holds or the time is up; true when it held.
inline bool process_events_until(const std::function<bool()>& done, int timeout_ms = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}
