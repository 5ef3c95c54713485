#pragma once

#include "bootloader/app/dialogs.h"
#include "bootloader/bootloader_core.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/qt/asking.h"
#include "platform/serial_port.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace halcyr::boot {

// Starts a program detached with an empty argument list, never through a shell.
class QtLauncher final : public Launcher {
public:
    // `exit_only`: nothing is started; the service manager starts the panel
    // once the bootloader has ended, so that the screen never has two.
    explicit QtLauncher(bool exit_only = false)
        : m_exit_only(exit_only)
    {
    }
    bool start(const std::filesystem::path& program) override;

private:
    bool m_exit_only;
};

// The bootloader's one window: four buttons on coloured bands, the 50 ms
// timer that runs the core, and the dialogs the buttons open.
class MainWindow final : public QWidget, private BootloaderOutput {
    Q_OBJECT
public:
    static constexpr int kScanNetwork = 34817;
    static constexpr int kSelectProgram = 34818;
    static constexpr int kStartUpload = 34819;
    static constexpr int kExitToDryer = 34820;
    static constexpr int kTickMs = 50;

    MainWindow(const platform::PanelPaths& paths, platform::Prompts& prompts, Launcher& launcher);
    ~MainWindow() override;

    // Opens the port; false (and the port stays closed) when it cannot.
    bool open_port(const std::string& path, std::string* error);
    void arm_problem_word(std::string explanation) { m_core.arm_problem_word(std::move(explanation)); }
    // Starts the timer and, with a problem word, the scan.
    void start();
    // SIGTERM or SIGINT: ends the program, after closing the link of a node
    // in progress (the run stops first); a second signal ends it at once.
    void stop_on_signal();
    static constexpr int kStopLimitMs = 15000; // the most a link close is waited for

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    // BootloaderOutput
    void add_line(LogId log, const std::string& line) override;
    void replace_last_line(LogId log, const std::string& line) override;
    void clear_log(LogId log) override;
    void select_node_line(int index) override;
    void upload_finished() override;

    QListWidget* list_for(LogId log) const;
    void scan_network();
    void select_program();
    void start_upload();
    void exit_to_dryer();
    void open_startup_picture();

    platform::Prompts& m_prompts;
    ui::Asking m_asking;
    std::unique_ptr<platform::TermiosPort> m_port;
    BootloaderCore m_core;
    QTimer m_timer;
    QPushButton* m_scan = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_exit = nullptr;
    bool m_stopping = false;
    bool m_startup_opened = false;
    QPointer<StartupDialog> m_startup;
    QPointer<QListWidget> m_scan_log;
    QPointer<QListWidget> m_upload_log;
    QPointer<UploadDialog> m_upload_dialog;
};

}
