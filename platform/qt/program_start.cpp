/*
 * Start-up helpers: the platform name decides full screen, and the options decide which of the
 * first-paint report, automation socket and delayed screenshot attach to the main window.
 */
#include "platform/qt/program_start.h"

#include "platform/qt/automation_server.h"
#include "platform/qt/first_paint_report.h"
#include "platform/qt/screenshot.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace halcyr::ui {

bool kiosk_platform()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("eglfs") || name == QLatin1String("linuxfb");
}

void show_main_window(QWidget& window, bool fullscreen)
{
    if (fullscreen || kiosk_platform())
        window.showFullScreen();
    else
        window.show();
}

void start_automation_and_screenshot(QWidget& window, const platform::CommonOptions& options, const char* program,
    std::function<void()> on_first_paint)
{
    if (options.report_first_paint || on_first_paint)
        new FirstPaintReport(window, options.report_first_paint, std::move(on_first_paint));
    if (options.automation_socket) {
        // Parented to the window, the server goes with it; a failed start only prints the error
        // and the program runs on.
        auto* server = new AutomationServer(&window, &window);
        QString error;
        if (!server->start(QString::fromStdString(*options.automation_socket), &error))
            std::fprintf(stderr, "%s: automation socket: %s\n", program, qPrintable(error));
    }
    if (options.screenshot) {
        QString path = QString::fromStdString(*options.screenshot);
        // The window is the timer's context, so no shot fires once it is gone; `program` is
        // captured as a pointer and must outlive the delay.
        QTimer::singleShot(options.screenshot_delay_ms, &window, [&window, path, program] {
            QString error;
            // The path alone goes to stdout, flushed before exiting with 0; a failure exits with
            // 1.
            if (save_screenshot(&window, path, &error)) {
                std::printf("%s\n", qPrintable(path));
                std::fflush(stdout);
                QApplication::exit(0);
            } else {
                std::fprintf(stderr, "%s: screenshot: %s\n", program, qPrintable(error));
                QApplication::exit(1);
            }
        });
    }
}

}
