#include "shell/program.h"

#include "platform/qt/automation_server.h"
#include "platform/qt/qt_prompts.h"
#include "platform/qt/screenshot.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace halcyr::shell {

QtPromptsHolder::QtPromptsHolder()
    : m_prompts(std::make_unique<ui::QtPrompts>())
{
}

QtPromptsHolder::~QtPromptsHolder() = default;

platform::Prompts& QtPromptsHolder::get() { return *m_prompts; }

void QtPromptsHolder::set_main_window(QWidget* window) { static_cast<ui::QtPrompts&>(*m_prompts).set_main_window(window); }

void start_automation_and_screenshot(MainWindow& window, const Options& options)
{
    if (options.automation_socket) {
        // Lives as long as the window.
        auto* server = new ui::AutomationServer(&window, &window);
        QString error;
        if (!server->start(QString::fromStdString(*options.automation_socket), &error))
            std::fprintf(stderr, "HalcyrDryer: automation socket: %s\n", qPrintable(error));
    }
    if (options.screenshot) {
        QString path = QString::fromStdString(*options.screenshot);
        QTimer::singleShot(options.screenshot_delay_ms, &window, [&window, path] {
            QString error;
            if (ui::save_screenshot(&window, path, &error)) {
                std::printf("%s\n", qPrintable(path));
                std::fflush(stdout);
                QApplication::exit(0);
            } else {
                std::fprintf(stderr, "HalcyrDryer: screenshot: %s\n", qPrintable(error));
                QApplication::exit(1);
            }
        });
    }
}

}
