/*
 * The bootloader's 640×480 main window: four buttons, each opening a modal dialog and driving
 * BootloaderCore. The window hands itself to the core and implements its log calls, sending each
 * line to stderr and to the list of whichever dialog is open. Once start is called, a timer ticks
 * the core every kTickMs, and the ticks keep running inside the dialogs' exec loops. The port from
 * open_port is the core's transport until the window is destroyed or exits to the dryer. A
 * termination signal stops an upload in progress and lets ticks run until the node finishes or
 * kStopLimitMs passes.
 */
#include "bootloader/app/main_window.h"

#include "bootloader/main_view.h"
#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"
#include "resources/bitmap_store.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>

#include <cstdio>

namespace halcyr::boot {

bool QtLauncher::start(const std::filesystem::path& program)
{
    // In exit-only mode nothing is started, yet the call reports success.
    if (m_exit_only)
        return true;
    QString path = QString::fromStdString(program.string());
    // Started detached in the program's own folder; the result is only whether it started.
    return QProcess::startDetached(path, {}, QString::fromStdString(program.parent_path().string()));
}

MainWindow::MainWindow(const platform::PanelPaths& paths, platform::Prompts& prompts, Launcher& launcher)
    : m_prompts(prompts)
    , m_asking(this, prompts)
    , m_core(paths, prompts, m_asking, launcher, *this)
{
    setObjectName(QStringLiteral("BOOTLOADER"));
    setWindowTitle(QStringLiteral("Bootloader"));
    setWindowIcon(QIcon(resources::BitmapStore::instance().bootloader_pixmap(101)));
    setFixedSize(640, 480);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    m_scan = make_button(this, kScanNetwork, QStringLiteral("SCAN NETWORK"), QRect(15, 25, 200, 50));
    m_select = make_button(this, kSelectProgram, QStringLiteral("SELECT PROGRAM"), QRect(15, 150, 200, 50));
    m_upload = make_button(this, kStartUpload, QStringLiteral("START UPLOAD"), QRect(15, 275, 200, 50));
    m_exit = make_button(this, kExitToDryer, QStringLiteral("EXIT TO DRYER"), QRect(15, 400, 200, 50));
    // SELECT PROGRAM is enabled by the first scan, and START UPLOAD by a successful program
    // choice.
    m_select->setEnabled(false);
    m_upload->setEnabled(false);
    connect(m_scan, &QPushButton::clicked, this, &MainWindow::scan_network);
    connect(m_select, &QPushButton::clicked, this, &MainWindow::select_program);
    connect(m_upload, &QPushButton::clicked, this, &MainWindow::start_upload);
    connect(m_exit, &QPushButton::clicked, this, &MainWindow::exit_to_dryer);

    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_core.tick();
        // Once a stop was asked for, the first tick with no node in progress ends the program, so
        // a node's link is never cut mid-transfer.
        if (m_stopping && !m_core.node_in_progress())
            QCoreApplication::exit(0);
    });
}

// The core loses its pointer here, before m_port is destroyed along with the other members.
MainWindow::~MainWindow() { m_core.set_transport(nullptr); }

bool MainWindow::open_port(const std::string& path, std::string* error)
{
    m_port = platform::TermiosPort::open(path, error);
    // On failure m_port is null and the core gets no transport; the window still runs, and main
    // reports the error.
    m_core.set_transport(m_port.get());
    return m_port != nullptr;
}

void MainWindow::start()
{
    m_timer.start();
    // The start-up picture comes up over the window once the window is
    // active (shown before, it would take the activation with it when it
    // closes, leaving no window active), or after a second on a screen that
    // activates nothing; it closes by itself 2.5 seconds (50 ticks) after
    // start-up.
    if (isActiveWindow())
        QTimer::singleShot(0, this, &MainWindow::open_startup_picture);
    QTimer::singleShot(1000, this, &MainWindow::open_startup_picture);
    // If the picture is no longer open by then, there is nothing to close.
    QTimer::singleShot(50 * kTickMs, this, [this] {
        if (m_startup)
            m_startup->accept();
    });
    // Pressed from the event loop, after the window is shown, so the scan begins by itself.
    if (m_core.problem_word_armed())
        QTimer::singleShot(0, m_scan, &QPushButton::click);
}

void MainWindow::changeEvent(QEvent* event)
{
    // Activations before start are ignored, because the timer is not yet running.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_timer.isActive())
        QTimer::singleShot(0, this, &MainWindow::open_startup_picture);
    QWidget::changeEvent(event);
}

void MainWindow::open_startup_picture()
{
    // Up to three triggers call this (immediate, after one second, on activation); only the first
    // opens the picture.
    if (m_startup_opened)
        return;
    m_startup_opened = true;
    m_startup = new StartupDialog(this);
    m_startup->setAttribute(Qt::WA_DeleteOnClose);
    m_startup->show();
}

void MainWindow::stop_on_signal()
{
    // Exits at once on a second signal, with no node in progress, or with the timer stopped (after
    // EXIT TO DRYER), since no tick would then finish a node.
    if (m_stopping || !m_core.node_in_progress() || !m_timer.isActive()) {
        QCoreApplication::exit(0);
        return;
    }
    m_stopping = true;
    m_core.stop_upload();
    QTimer::singleShot(kStopLimitMs, this, [] { QCoreApplication::exit(0); });
}

// ---------------------------------------------------------------------------
// Paint

void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // Painting is limited to the damaged region; the picture depends on the selected program, so
    // select_program calls update.
    gfx::PainterCanvas canvas(p, event->region());
    draw_main_window(canvas, m_core.selected_program());
}

// ---------------------------------------------------------------------------
// The logs

QListWidget* MainWindow::list_for(LogId log) const { return log == LogId::Scan ? m_scan_log.data() : m_upload_log.data(); }

void MainWindow::add_line(LogId log, const std::string& line)
{
    std::fprintf(stderr, "bootloader: %s: %s\n", log == LogId::Scan ? "scan" : "upload", line.c_str());
    // With no matching dialog open, the line goes only to stderr.
    if (QListWidget* list = list_for(log)) {
        list->addItem(QString::fromStdString(line));
        list->scrollToBottom();
    }
}

void MainWindow::replace_last_line(LogId log, const std::string& line)
{
    // Only a finished progress line reaches stderr. "45.0 %" updates replace the list's last line
    // silently.
    if (line.ends_with("100.0 %"))
        std::fprintf(stderr, "bootloader: upload: %s\n", line.c_str());
    QListWidget* list = list_for(log);
    if (!list)
        return;
    // An empty list gets the line added, since there is nothing to replace.
    if (list->count() == 0)
        list->addItem(QString::fromStdString(line));
    else
        list->item(list->count() - 1)->setText(QString::fromStdString(line));
}

void MainWindow::clear_log(LogId log)
{
    if (QListWidget* list = list_for(log))
        list->clear();
}

void MainWindow::select_node_line(int index)
{
    if (m_upload_dialog)
        m_upload_dialog->select_node(index);
}

void MainWindow::upload_finished()
{
    // Accepting bypasses may_close, which only guards EXIT, Escape and the close button.
    if (m_upload_dialog)
        m_upload_dialog->accept();
}

// ---------------------------------------------------------------------------
// The buttons

void MainWindow::scan_network()
{
    m_core.refresh_program_folders();
    m_select->setEnabled(true);
    ScanDialog dialog(this);
    // The log is set before start_scan so that the scan's first lines land in the dialog.
    m_scan_log = dialog.log();
    connect(&dialog, &ScanDialog::scan_again_clicked, this, [this] { m_core.start_scan(); });
    m_core.start_scan();
    dialog.exec();
    m_core.end_scan();
    // Cleared, so lines arriving after the dialog is gone reach only stderr.
    m_scan_log = nullptr;
}

void MainWindow::select_program()
{
    const auto& folders = m_core.refresh_program_folders();
    // With no program folders, the core is told and the application quits.
    if (folders.empty()) {
        m_core.leave_without_programs();
        QApplication::quit();
        return;
    }
    // Preselects the current program's row, or row 0 if it is no longer listed.
    int current = 0;
    if (m_core.selected_program()) {
        auto it = std::find(folders.begin(), folders.end(), *m_core.selected_program());
        if (it != folders.end())
            current = static_cast<int>(it - folders.begin());
    }
    ProgramDialog dialog(this, folders, current);
    dialog.exec();
    std::optional<ProgramDialog::Choice> choice = dialog.choice();
    if (!choice)
        return;
    // The folders are looked up again: one may have gone meanwhile.
    const auto& now = m_core.refresh_program_folders();
    const auto row = static_cast<std::size_t>(choice->row);
    // For example, if "B" was chosen at row 1 and "A" has since vanished, now[1] is no longer "B"
    // and nothing is selected.
    if (row < now.size() && now[row] == choice->folder) {
        m_core.select_program(choice->folder);
        m_upload->setEnabled(true);
        update();
    }
}

void MainWindow::start_upload()
{
    if (!m_core.selected_program())
        return;
    m_core.select_program(*m_core.selected_program()); // the files as they are now
    std::vector<std::string> missing = m_core.missing_file_lines();
    // The warning only informs; the upload dialog opens after it all the same.
    if (!missing.empty()) {
        WarningDialog warning(this, missing);
        warning.exec();
    }
    UploadDialog dialog(this, m_core.nodes_to_program_lines(), [this] { return m_core.leave_upload(); });
    // Set before exec, because the dialog presses START UPLOAD as soon as its loop runs.
    m_upload_dialog = &dialog;
    m_upload_log = dialog.log();
    connect(&dialog, &UploadDialog::start_clicked, this, [this] { m_core.start_upload(); });
    dialog.exec();
    // Called however the dialog ended, whether finished, exited or vetoed and then finished.
    m_core.stop_upload();
    m_upload_log = nullptr;
    m_upload_dialog = nullptr;
}

void MainWindow::exit_to_dryer()
{
    // Ticks stop first and the transport is cleared before the port is closed, so nothing uses the
    // port while it goes.
    m_timer.stop();
    m_core.set_transport(nullptr);
    m_port.reset();
    for (QPushButton* b : { m_scan, m_select, m_upload, m_exit })
        b->setEnabled(false);
    // The board is given time to notice the port is gone before the dryer
    // software opens it.
    QTimer::singleShot(2500, this, [this] {
        m_core.exit_to_dryer();
        QApplication::quit();
    });
}

}
