/*
 * Builds the bootloader's dialogs in code. Each constructor passes a template id, caption and
 * client size to PanelDialog through shape, then prepare makes the dialog modal in the 14-pixel
 * face, and make_list and make_button place controls at fixed pixel positions inside client().
 * Buttons end the dialog with accept or reject, or emit a signal that the owning window connects
 * to the core. ProgramDialog reports its outcome through choice once exec has returned, and
 * UploadDialog's EXIT, Escape and close button all pass through its reject, where may_close can
 * keep it open.
 */
#include "bootloader/app/dialogs.h"

#include "platform/qt/controls.h"
#include "resources/bitmap_store.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace halcyr::boot {

namespace {

// Pixel sizes rather than point sizes, so text keeps its size on the fixed 640×480 layout whatever
// the screen's DPI.
QFont dialog_font(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// A bootloader dialog is named and numbered by its template id and opens
// centred over its owner.
ui::PanelDialogShape shape(int id, const QString& title, QSize client_size)
{
    // Id 105, for example, gives the object name DIALOG_105 and the dialog number 105.
    return { QStringLiteral("DIALOG_%1").arg(id), id, title, client_size };
}

// Modal, in the bootloader's face.
void prepare(ui::PanelDialog* d)
{
    // StartupDialog is opened with show rather than exec, so for it this call is what blocks input
    // to the main window.
    d->setModal(true);
    d->setFont(dialog_font(14));
}

}

QListWidget* make_list(QWidget* parent, int id, const QRect& geometry)
{
    auto* list = new QListWidget(parent);
    ui::set_control_id(list, id);
    list->setGeometry(geometry);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPixelSize(11); // a scan report line of 90 characters fits the log
    list->setFont(mono);
    // A single current row is all the callers use: choice reads it and select_node sets it.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QPushButton* make_button(QWidget* parent, int id, const QString& text, const QRect& geometry)
{
    auto* b = new QPushButton(text, parent);
    ui::set_control_id(b, id);
    b->setGeometry(geometry);
    b->setFont(dialog_font(15, true));
    // Otherwise a button inside a QDialog becomes the default when it has focus, and Enter would
    // press it.
    b->setAutoDefault(false);
    return b;
}

void set_lines(QListWidget* list, const std::vector<std::string>& lines)
{
    // Cleared first, so calling it again replaces the lines instead of appending to them.
    list->clear();
    for (const std::string& l : lines)
        list->addItem(QString::fromStdString(l));
}

// It has no title: a bare box everywhere.
StartupDialog::StartupDialog(QWidget* parent)
    : PanelDialog(shape(103, QString(), QSize(300, 300)), parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    prepare(this);
    // Frameless, so the stylesheet's border is the box's only outline.
    setStyleSheet(QStringLiteral("QDialog { background: white; border: 2px solid #33475b; }"));
    auto* picture = new QLabel(client());
    picture->setPixmap(resources::BitmapStore::instance().bootloader_pixmap(113));
    picture->setGeometry(30, 15, 240, 160);
    auto* version = new QLabel(QStringLiteral("Bootloader Version 2.01"), client());
    version->setFont(dialog_font(18, true));
    version->setAlignment(Qt::AlignCenter);
    version->setGeometry(10, 185, 280, 30);
    auto* ok = make_button(client(), 1017, QStringLiteral("OK"), QRect(50, 225, 200, 60));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

ScanDialog::ScanDialog(QWidget* parent)
    : PanelDialog(shape(105, QStringLiteral(" SCANNING NETWORK..."), QSize(620, 440)), parent)
{
    prepare(this);
    // Exposed through log(); the main window writes the scan's lines into it while exec runs.
    m_log = make_list(client(), 1002, QRect(10, 10, 600, 350));
    auto* exit_button = make_button(client(), 1003, QStringLiteral("EXIT"), QRect(10, 375, 200, 50));
    auto* scan_again = make_button(client(), 1004, QStringLiteral("SCAN AGAIN"), QRect(410, 375, 200, 50));
    connect(exit_button, &QPushButton::clicked, this, &QDialog::accept);
    // The dialog does not scan; it only forwards the press to whoever is connected.
    connect(scan_again, &QPushButton::clicked, this, &ScanDialog::scan_again_clicked);
}

ProgramDialog::ProgramDialog(QWidget* parent, const std::vector<std::string>& folders, int current_row)
    : PanelDialog(shape(106, QStringLiteral(" SELECT DRYER PROGRAM..."), QSize(460, 400)), parent)
{
    prepare(this);
    m_folders = make_list(client(), 1004, QRect(10, 10, 240, 380));
    m_folders->setFont(dialog_font(16, true));
    set_lines(m_folders, folders);
    // With an empty folder list no row becomes current, and choice then gives nullopt.
    m_folders->setCurrentRow(current_row);
    auto* up = make_button(client(), 1006, QStringLiteral("MOVE UP"), QRect(260, 10, 190, 60));
    auto* down = make_button(client(), 1007, QStringLiteral("MOVE DOWN"), QRect(260, 80, 190, 60));
    auto* accept_button = make_button(client(), 1005, QStringLiteral("ACCEPT / EXIT"), QRect(260, 330, 190, 60));
    connect(up, &QPushButton::clicked, this, [this] { move_selection(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move_selection(1); });
    connect(accept_button, &QPushButton::clicked, this, &QDialog::accept);
}

void ProgramDialog::move_selection(int by)
{
    // The count check matters because clamp needs a high bound of at least 0. With 5 rows, row 4
    // plus 1 clamps to 4; with no current row (-1), MOVE DOWN gives row 0.
    if (m_folders->count() > 0)
        m_folders->setCurrentRow(std::clamp(m_folders->currentRow() + by, 0, m_folders->count() - 1));
}

std::optional<ProgramDialog::Choice> ProgramDialog::choice() const
{
    int row = m_folders->currentRow();
    // Escape or the close button reject the dialog, so they give nullopt even with a row selected.
    if (result() != QDialog::Accepted || row < 0)
        return std::nullopt;
    // The row and its text go back together, so the caller can check that the folder still sits at
    // that row.
    return Choice { row, m_folders->item(row)->text().toStdString() };
}

// 456 high, so that with a caption bar it still fits the 480-line screen.
UploadDialog::UploadDialog(QWidget* parent, const std::vector<std::string>& node_lines, std::function<bool()> may_close)
    : PanelDialog(shape(107, QStringLiteral(" UPLOAD PROGRESS..."), QSize(630, 456)), parent)
    , m_may_close(std::move(may_close))
{
    prepare(this);
    m_log = make_list(client(), 1006, QRect(10, 10, 610, 300));
    m_nodes = make_list(client(), 1009, QRect(10, 320, 300, 130));
    set_lines(m_nodes, node_lines);
    auto* exit_button = make_button(client(), 1007, QStringLiteral("EXIT"), QRect(420, 400, 200, 50));
    auto* start = make_button(client(), 1008, QStringLiteral("START UPLOAD"), QRect(420, 340, 200, 50));
    start->hide();
    // EXIT rejects rather than accepts, so it too is subject to may_close.
    connect(exit_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(start, &QPushButton::clicked, this, &UploadDialog::start_clicked);
    // Fires once exec's event loop runs, after the owner has connected start_clicked and taken
    // log(), so the upload starts with its log in place.
    QTimer::singleShot(0, start, &QPushButton::click);
}

void UploadDialog::select_node(int index)
{
    // Indices at or past the end of the list are ignored.
    if (index < m_nodes->count())
        m_nodes->setCurrentRow(index);
}

void UploadDialog::reject()
{
    // With no callback, the dialog closes freely. accept, used when the upload finishes, does not
    // ask may_close.
    if (!m_may_close || m_may_close())
        QDialog::reject();
}

WarningDialog::WarningDialog(QWidget* parent, const std::vector<std::string>& lines)
    : PanelDialog(shape(108, QStringLiteral(" Warning / Error Messages"), QSize(620, 300)), parent)
{
    prepare(this);
    auto* list = make_list(client(), 1009, QRect(10, 10, 600, 210));
    set_lines(list, lines);
    auto* ok = make_button(client(), 1015, QStringLiteral("OK / EXIT"), QRect(210, 235, 200, 50));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}
