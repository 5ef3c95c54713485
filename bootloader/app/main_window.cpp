#include "bootloader/app/main_window.h"

#include "platform/qt/controls.h"
#include "resources/bitmap_store.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>

#include <cstdio>

namespace halcyr::boot {

bool QtLauncher::start(const std::filesystem::path& program)
{
    if (m_exit_only)
        return true;
    QString path = QString::fromStdString(program.string());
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
    m_select->setEnabled(false);
    m_upload->setEnabled(false);
    connect(m_scan, &QPushButton::clicked, this, &MainWindow::scan_network);
    connect(m_select, &QPushButton::clicked, this, &MainWindow::select_program);
    connect(m_upload, &QPushButton::clicked, this, &MainWindow::start_upload);
    connect(m_exit, &QPushButton::clicked, this, &MainWindow::exit_to_dryer);

    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_core.tick(); });
}

MainWindow::~MainWindow() { m_core.set_transport(nullptr); }

bool MainWindow::open_port(const std::string& path, std::string* error)
{
    m_port = platform::TermiosPort::open(path, error);
    m_core.set_transport(m_port.get());
    return m_port != nullptr;
}

void MainWindow::start()
{
    m_timer.start();
    if (m_core.problem_word_armed())
        QTimer::singleShot(0, m_scan, &QPushButton::click);
}

// ---------------------------------------------------------------------------
// Paint

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    struct Band {
        int top, bottom;
        QColor colour;
    };
    const Band bands[] = {
        { 5, 105, QColor(20, 220, 20) },
        { 125, 225, QColor(255, 255, 0) },
        { 248, 348, QColor(50, 50, 220) },
        { 373, 470, QColor(255, 25, 50) },
    };
    for (const Band& b : bands)
        p.fillRect(QRect(10, b.top, 620, b.bottom - b.top), b.colour);
    for (int y : { 112, 237, 362 })
        p.fillRect(QRect(10, y - 1, 620, 2), Qt::black);

    QFont heading(QStringLiteral("Liberation Sans"));
    heading.setPixelSize(15);
    heading.setBold(true);
    QFont note(QStringLiteral("Liberation Sans"));
    note.setPixelSize(13);
    auto text = [&](int x, int y, const QString& t, const QFont& font, const QColor& colour) {
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRect(x, y, 630 - x, 22), Qt::AlignLeft | Qt::AlignVCenter, t);
    };
    text(225, 30, QStringLiteral("Scan the network for all nodes present."), heading, Qt::black);
    text(225, 55, QStringLiteral("(This will also report address conflicts for Fan/Heaters.)"), note, Qt::black);
    text(225, 155, QStringLiteral("Select program to upload."), heading, Qt::black);
    if (m_core.selected_program()) {
        // The folder name starts 150 pixels to the right: the label must end before it.
        QFont label = note;
        label.setPixelSize(12);
        text(225, 180, QStringLiteral("PROGRAM TO UPLOAD -->"), label, Qt::black);
        text(375, 180, QString::fromStdString(*m_core.selected_program()), heading, Qt::black);
    } else {
        text(225, 180, QStringLiteral("(Must select PROGRAM prior to upload.)"), note, Qt::black);
    }
    text(225, 280, QStringLiteral("Start uploading new program to dryer."), heading, Qt::white);
    text(225, 305, QStringLiteral("(Once started this cannot be cancelled!)"), note, Qt::white);
    text(225, 405, QStringLiteral("Exit Bootloader and Start Dryer."), heading, Qt::white);

    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, [this] {
            auto* startup = new StartupDialog(this);
            startup->setAttribute(Qt::WA_DeleteOnClose);
            startup->show();
            // It closes by itself 2.5 seconds (50 ticks) after start-up.
            QTimer::singleShot(50 * kTickMs, startup, &QDialog::accept);
        });
    }
}

// ---------------------------------------------------------------------------
// The logs

QListWidget* MainWindow::list_for(LogId log) const { return log == LogId::Scan ? m_scan_log.data() : m_upload_log.data(); }

void MainWindow::add_line(LogId log, const std::string& line)
{
    std::fprintf(stderr, "bootloader: %s: %s\n", log == LogId::Scan ? "scan" : "upload", line.c_str());
    if (QListWidget* list = list_for(log)) {
        list->addItem(QString::fromStdString(line));
        list->scrollToBottom();
    }
}

void MainWindow::replace_last_line(LogId log, const std::string& line)
{
    if (line.ends_with("100.0 %"))
        std::fprintf(stderr, "bootloader: upload: %s\n", line.c_str());
    QListWidget* list = list_for(log);
    if (!list)
        return;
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
    if (m_upload_dialog && index < m_upload_dialog->nodes->count())
        m_upload_dialog->nodes->setCurrentRow(index);
}

void MainWindow::upload_finished()
{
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
    m_scan_log = dialog.log;
    connect(dialog.exit_button, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(dialog.scan_again, &QPushButton::clicked, this, [this] { m_core.start_scan(); });
    m_core.start_scan();
    dialog.exec();
    m_scan_log = nullptr;
}

void MainWindow::select_program()
{
    const auto& folders = m_core.refresh_program_folders();
    if (folders.empty()) {
        m_core.leave_without_programs();
        QApplication::quit();
        return;
    }
    ProgramDialog dialog(this);
    set_lines(dialog.folders, folders);
    int current = 0;
    if (m_core.selected_program()) {
        auto it = std::find(folders.begin(), folders.end(), *m_core.selected_program());
        if (it != folders.end())
            current = static_cast<int>(it - folders.begin());
    }
    dialog.folders->setCurrentRow(current);
    auto move = [&dialog](int by) {
        int row = std::clamp(dialog.folders->currentRow() + by, 0, dialog.folders->count() - 1);
        dialog.folders->setCurrentRow(row);
    };
    connect(dialog.up, &QPushButton::clicked, &dialog, [&] { move(-1); });
    connect(dialog.down, &QPushButton::clicked, &dialog, [&] { move(1); });
    connect(dialog.accept_button, &QPushButton::clicked, &dialog, [&] {
        // The folders are looked up again: one may have gone meanwhile.
        const auto& now = m_core.refresh_program_folders();
        int row = dialog.folders->currentRow();
        if (row >= 0 && static_cast<std::size_t>(row) < now.size() && dialog.folders->item(row)->text().toStdString() == now[static_cast<std::size_t>(row)]) {
            m_core.select_program(now[static_cast<std::size_t>(row)]);
            m_upload->setEnabled(true);
            update();
        }
        dialog.accept();
    });
    dialog.exec();
}

void MainWindow::start_upload()
{
    if (!m_core.selected_program())
        return;
    m_core.select_program(*m_core.selected_program()); // the files as they are now
    std::vector<std::string> missing = m_core.missing_file_lines();
    if (!missing.empty()) {
        WarningDialog warning(this, missing);
        warning.exec();
    }
    UploadDialog dialog(this);
    m_upload_dialog = &dialog;
    m_upload_log = dialog.log;
    set_lines(dialog.nodes, m_core.nodes_to_program_lines());
    connect(dialog.start, &QPushButton::clicked, this, [this] { m_core.start_upload(); });
    dialog.may_close = [this] { return m_core.leave_upload(); };
    QTimer::singleShot(0, dialog.start, &QPushButton::click);
    dialog.exec();
    m_core.stop_upload();
    m_upload_log = nullptr;
    m_upload_dialog = nullptr;
}

void MainWindow::exit_to_dryer()
{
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
