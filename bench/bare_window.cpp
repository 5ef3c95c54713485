// The yardstick of the whole-process measurements: a bare 640 x 480 window
// that fills itself black once a second, and nothing else. What it costs is
// what one more window on the panel's screen costs.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(640, 480);
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&window] { window.update(); });
    tick.start(1000);
    return app.exec();
}
