// The yardstick of the whole-process measurements: a bare 640 x 480 window
// that fills itself black, and nothing else. What it costs is what any Qt
// Widgets window on the panel's screen costs.
//
//   bare_window                        repaints once a second (scripts/bench-remote-view.sh)
//   bare_window --panel-timers         instead runs the panel's three timers (175 ms, 1 s
//                                      and 100 ms) on empty slots (bench_panel)
//   --report-first-paint               prints "first paint" as the panel does
//
// It links Qt Widgets and nothing of the panel.

#include "platform/qt/first_paint_report.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstring>

namespace {

class BareWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

bool has_option(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(640, 480);

    QTimer poll;
    QTimer second;
    QTimer fast;
    if (has_option(argc, argv, "--panel-timers")) {
        poll.setInterval(175);
        poll.setTimerType(Qt::PreciseTimer);
        second.setInterval(1000);
        fast.setInterval(100);
        for (QTimer* timer : { &poll, &second, &fast }) {
            QObject::connect(timer, &QTimer::timeout, &window, [] { });
            timer->start();
        }
    } else {
        QObject::connect(&second, &QTimer::timeout, &window, [&window] { window.update(); });
        second.start(1000);
    }

    window.show();
    if (has_option(argc, argv, "--report-first-paint"))
        new halcyr::ui::FirstPaintReport(window);
    return app.exec();
}
