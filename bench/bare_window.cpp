// The yardstick of bench_panel: a bare 640 x 480 Qt Widgets window with the
// panel's three timers (175 ms, 1 s and 100 ms) connected to empty slots.
// It links Qt Widgets and nothing of the panel, so that it shows what any
// Qt Widgets program of that shape costs. --report-first-paint prints
// "first paint" as the panel does.
#include "platform/qt/first_paint_report.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(640, 480);

    QTimer poll;
    QTimer second;
    QTimer fast;
    poll.setInterval(175);
    poll.setTimerType(Qt::PreciseTimer);
    second.setInterval(1000);
    fast.setInterval(100);
    for (QTimer* timer : { &poll, &second, &fast }) {
        QObject::connect(timer, &QTimer::timeout, &window, [] { });
        timer->start();
    }

    window.show();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--report-first-paint") == 0)
            new halcyr::ui::FirstPaintReport(window);
    return app.exec();
}
