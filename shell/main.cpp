/*
 * Starts the dryer panel: it parses the options, runs the two password commands without a window,
 * then builds the stores, the link, the change journal, the shutdown history and the data logger
 * around one root folder before opening the main window. The remote view and the MQTT publisher
 * start last and only when their options ask; a failure in either is logged and the panel runs on.
 * After the event loop ends, the parts that read shared state are stopped in order before the
 * locals unwind.
 */
#include "link/change_journal.h"
#include "link/link.h"
#include "link/link_state.h"
#include "logging/data_logger.h"
#include "logging/panel_settings.h"
#include "mqtt/credentials.h"
#include "mqtt/publisher.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/operator_notices.h"
#include "platform/panel_clock.h"
#include "platform/panel_paths.h"
#include "platform/qt/font_config_preload.h"
#include "platform/qt/program_start.h"
#include "platform/qt/termination_signals.h"
#include "platform/settings_store.h"
#include "remote/remote_module.h"
#include "resources/bitmap_store.h"
#include "shell/main_window.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/service_manager.h"
#include "shell/single_instance.h"
#include "shell/status_link_listener.h"
#include "warnings/change_journal_store.h"
#include "warnings/change_journal_writer.h"
#include "warnings/history_store.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <malloc.h>

using namespace halcyr;

int main(int argc, char** argv)
{
    // Two malloc arenas: the font configuration is read on a thread of its
    // own while the application starts, and sharing one arena the two
    // threads would keep waiting on each other's allocations. The link and
    // journal threads allocate little and share the second; every arena
    // more keeps pages resident.
    ::mallopt(M_ARENA_MAX, 2);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = shell::parse_options(args, error);
    // A bad command line exits with 2 after the usage text; help exits with 0.
    if (!options) {
        std::fprintf(stderr, "HalcyrDryer: %s\n%s", error.c_str(), shell::usage_text());
        return 2;
    }
    if (options->help) {
        std::fputs(shell::usage_text(), stdout);
        return 0;
    }
    // The password commands run before QApplication exists and return their own exit code, so no
    // window opens.
    if (options->set_mqtt_password)
        return mqtt::set_mqtt_password(options->root.empty() ? platform::PanelPaths::default_root() : std::filesystem::path(options->root), stdin, stderr);
    if (options->set_web_password) {
        std::string module_error;
        const remote::ModuleCalls* remote_view = remote::load_remote_module(module_error);
        if (!remote_view) {
            std::fprintf(stderr, "HalcyrDryer: %s\n", module_error.c_str());
            return 1;
        }
        return remote_view->set_web_password(options->root.empty() ? platform::PanelPaths::default_root() : std::filesystem::path(options->root));
    }

    // Read while the application and the stores are set up; waited for
    // before the windows look up their fonts.
    ui::FontConfigPreload font_config;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("HalcyrDryer"));
    // A failure to hook the termination signals is only logged.
    if (QString signal_error; !ui::end_event_loop_on_termination_signals(&signal_error))
        std::fprintf(stderr, "HalcyrDryer: %s\n", qPrintable(signal_error));

    std::filesystem::path root = options->root.empty() ? platform::PanelPaths::default_root() : std::filesystem::path(options->root);
    QDir().mkpath(QString::fromStdString(root.string()));
    std::optional<std::filesystem::path> usb;
    if (options->usb)
        usb = *options->usb;
    platform::PanelPaths paths(root, usb);

    shell::SingleInstance instance(QString::fromStdString(root.string()));
    const shell::SingleInstance::Claim claim = instance.claim();
    // Another panel on the same root is brought to the front by the claim, and this one exits with
    // 0.
    if (claim == shell::SingleInstance::Claim::AnotherPanel) {
        std::fprintf(stderr, "HalcyrDryer: already running for %s; brought it to the front\n", root.c_str());
        return 0;
    }

    // Temporary files a killed panel left beside its stores (their process
    // is gone), before anything is written.
    const std::filesystem::path journal_file = paths.resolve(warnings::ChangeJournal::kPanelPath);
    // Each store written through a temporary file is listed: the four small files in the root, the
    // history, the open and closed journal and the long-term log.
    for (const std::filesystem::path& target : { root / "panel-settings.ini", root / "web-password", root / "mqtt-password", root / "mqtt-acknowledged", paths.resolve(warnings::HistoryStore::kPanelPath),
             journal_file, std::filesystem::path(journal_file.string() + "-closed"), paths.resolve(logging::LongTermLog::kPanelPath) })
        for (const std::filesystem::path& stale : platform::remove_stale_temporaries(target))
            std::fprintf(stderr, "HalcyrDryer: removed %s, left by a panel that was stopped while writing\n", stale.c_str());

    platform::SettingsStore store(root / "panel-settings.ini");
    logging::PanelSettings settings = logging::restore_panel_settings(store);
    if (claim == shell::SingleInstance::Claim::NoLock) {
        // Without the lock another panel may share the root: its settings file is left alone.
        std::fprintf(stderr, "HalcyrDryer: %s; running anyway, settings changes last for this run only\n",
            qPrintable(instance.lock_problem()));
        store.keep_for_this_run_only();
    }

    link::LinkState link_state(options->link_watchdog_seconds);
    shell::StatusLinkListener listener;
    link::Link link(link_state, &listener);
    platform::HostSystemTime machine_clock;
    platform::PanelClock clock(machine_clock, &store,
        options->keep_machine_clock ? platform::PanelClock::SetMode::OffsetOnly : platform::PanelClock::SetMode::SystemWherePermitted);
    shell::QtPromptsHolder prompts;
    // What lost or set aside data goes to the log and to the operator.
    platform::OperatorNotices notices;
    // log_line goes to stderr only; a set_aside handler also reports the line to the operator
    // under the store's name.
    auto log_line = [](const std::string& line) { std::fprintf(stderr, "HalcyrDryer: %s\n", line.c_str()); };
    // The inner lambda copies the store name, since the outer parameter ends with the call, and
    // takes the notices and the clock by reference from main.
    auto set_aside = [&](const char* store) {
        return [&, store](const std::string& line) {
            log_line(line);
            notices.report_set_aside(store, line, clock.local_time());
        };
    };

    // Every change sent to the dryer goes to the journal, written on a thread of its own.
    link::ChangeJournalQueue journal_queue(clock);
    warnings::ChangeJournal journal(paths, clock);
    journal.on_set_aside([&](const std::string& line) { notices.report_set_aside("change journal", line, clock.local_time()); });
    warnings::ChangeJournalWriter journal_writer(journal_queue, journal, [&](const std::string& line) {
        log_line(line);
        notices.report_not_kept("change journal", "changes sent to the dryer", line, clock.local_time());
    });
    // The link state gets the queue before the writer starts and before the link runs, so changes
    // reach the journal from the first one on.
    link_state.attach_journal(&journal_queue);
    journal_writer.start();

    // The history logs only when it sets its file aside.
    warnings::HistoryStore history(paths, clock, set_aside("shutdown history"));
    // A history that cannot be created is logged and shown to the operator, and the panel carries
    // on.
    if (platform::FileResult made = history.create(); !made.ok) {
        std::fprintf(stderr, "HalcyrDryer: shutdown history: %s\n", made.error.c_str());
        notices.report_not_kept("shutdown history", "warnings", made.error, clock.local_time());
    }

    logging::DataLogger data_logger(paths, clock, settings.sample_time_minutes, log_line, &notices);

    shell::ShellContext context { link_state, link, prompts.get(), paths, clock, settings, store, data_logger, history,
        [&](link::WarningPair w) {
            if (platform::FileResult r = history.record_warning(w.node_id, w.warning_id); !r.ok) {
                // Node and warning ids print as two hex digits each, side by side.
                std::fprintf(stderr, "HalcyrDryer: warning %02X%02X not recorded: %s\n", w.node_id, w.warning_id, r.error.c_str());
                notices.report_not_kept("shutdown history", "warnings", r.error, clock.local_time());
            }
        },
        [](const std::filesystem::path& folder) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        },
        &notices };
    font_config.wait();
    // What the read left free in its arena goes back to the system.
    ::malloc_trim(0);
    shell::MainWindow window(context);
    // Decoded status reaches the window through the listener only from here on; it is detached
    // again before the link stops at shutdown.
    listener.attach([&window](const link::DecodeResult& result) { window.take_decode(result); });
    prompts.set_main_window(&window);

    // A port that cannot be opened does not end the program; the timers still start and the link
    // shows as lost.
    if (!link.start_link(options->port))
        std::fprintf(stderr, "HalcyrDryer: %s; the link will show as lost\n", link.error().c_str());
    window.start_timers();

    ui::show_main_window(window, options->fullscreen);
    window.raise();
    window.activateWindow();
    QObject::connect(&instance, &shell::SingleInstance::raise_requested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });

    shell::ServiceManager service_manager;
    std::function<void()> on_first_paint;
    // Only under a service supervisor: ready after the first paint, and a keep-alive on every
    // second the window reports.
    if (service_manager.supervised()) {
        on_first_paint = [&service_manager] { service_manager.ready(); };
        QObject::connect(&window, &shell::MainWindow::second_passed, &window, [&service_manager] { service_manager.alive(); });
    }
    ui::start_automation_and_screenshot(window, *options, "HalcyrDryer", std::move(on_first_paint));

    std::unique_ptr<remote::RunningView> web;
    if (options->web) {
        std::string web_error;
        const remote::ViewSettings web_settings { options->web->address, options->web->port, options->web_cert, options->web_key, &notices,
            options->web_names };
        // The remote view lives in a module loaded at run time; when it is missing or fails to
        // start, the error is printed and the panel goes on without it.
        if (const remote::ModuleCalls* remote_view = remote::load_remote_module(web_error))
            web = remote_view->start(web_settings, link_state, paths, clock, &window, web_error);
        if (web)
            std::fprintf(stderr, "HalcyrDryer: remote view on %s\n", web->url().c_str());
        else
            std::fprintf(stderr, "HalcyrDryer: the remote view is off: %s\n", web_error.c_str());
    }

    // Status, warnings and changes to the broker, from a thread of its own.
    std::unique_ptr<mqtt::Publisher> publisher;
    if (!options->mqtt_url.empty()) {
        std::string why;
        // Without readable credentials MQTT stays off. The publisher reads status through a lambda
        // over link_state and clock, so it must stop before they go.
        if (std::optional<mqtt::Credentials> credentials = mqtt::read_credentials(root, why)) {
            mqtt::PublisherSettings s { *mqtt::parse_broker_url(options->mqtt_url), options->mqtt_url, options->mqtt_ca,
                mqtt::Topics(options->mqtt_prefix, options->dryer_id), *credentials, options->mqtt_discovery, root / "mqtt-acknowledged",
                paths.resolve(warnings::HistoryStore::kPanelPath), journal_file };
            publisher = std::make_unique<mqtt::Publisher>(std::move(s),
                [&] { return mqtt::StatusSnapshot { link_state.live_image(), link_state.link_is_up(), warnings::journal_time_text(clock.local_time()) }; },
                log_line);
            publisher->start();
        } else {
            std::fprintf(stderr, "HalcyrDryer: MQTT is off: %s\n", why.c_str());
        }
    }

    int code = app.exec();
    // The supervisor is told of the stop before anything is torn down.
    service_manager.stopping();
    // The publisher and the remote view, which read link_state, go first; the listener is detached
    // so no decode reaches the window, which unwinds before it; the journal writer stops after the
    // link.
    publisher.reset();
    web.reset();
    listener.attach(nullptr);
    link.stop();
    journal_writer.stop();
    return code;
}
