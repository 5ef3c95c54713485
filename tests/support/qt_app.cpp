#include "support/qt_app.h"

#include <QElapsedTimer>
#include <QTimer>

namespace halcyr::testing {

QApplication& test_app()
{
    static int argc = 1;
    static char name[] = "halcyr_tests";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    // A ticking timer, so that a wait for more events never outlasts the timeout.
    QTimer tick;
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}
