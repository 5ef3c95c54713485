#include "bootloader/app/main_window.h"
#include "bootloader/bootloader_core.h"
#include "bootloader/options.h"
#include "platform/panel_paths.h"
#include "platform/qt/program_start.h"
#include "platform/qt/qt_prompts.h"
#include "platform/qt/termination_signals.h"
#include "resources/bitmap_store.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

using namespace halcyr;

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = boot::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "bootloader: %s\n%s", error.c_str(), boot::usage_text());
        return 2;
    }
    if (options->help) {
        std::fputs(boot::usage_text(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("bootloader"));

    std::filesystem::path root = options->root.empty() ? platform::PanelPaths::default_root() : std::filesystem::path(options->root);
    QDir().mkpath(QString::fromStdString(root.string()));
    platform::PanelPaths paths(root);

    ui::QtPrompts prompts;
    boot::QtLauncher launcher(options->exit_only);
    boot::MainWindow window(paths, prompts, launcher);
    prompts.set_main_window(&window);
    if (auto explanation = boot::problem_explanation(options->problem_word))
        window.arm_problem_word(*explanation);

    // A node's link is closed before the program ends; the copy of the
    // panel programs runs inside one tick and is never cut short.
    QString signal_error;
    if (!ui::on_termination_signals([&window](int) { window.stop_on_signal(); }, &signal_error))
        std::fprintf(stderr, "bootloader: %s\n", qPrintable(signal_error));

    bool port_open = window.open_port(options->port, &error);
    ui::show_main_window(window);
    if (!port_open) {
        // Asked from the event loop, so automation and the screenshot are
        // already up while the box waits; the bootloader carries on after it.
        std::fprintf(stderr, "bootloader: %s\n", error.c_str());
        QTimer::singleShot(0, &window, [&prompts] {
            prompts.ask("COULD NOT OPEN SERIAL PORT", "", platform::PromptButtons::Ok, platform::PromptIcon::None);
        });
    }
    window.start();

    ui::start_automation_and_screenshot(window, *options, "bootloader");
    return app.exec();
}
