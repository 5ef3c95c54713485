#include "bootloader/app/dialogs.h"

#include "platform/qt/controls.h"
#include "resources/bitmap_store.h"

#include <QLabel>

namespace halcyr::boot {

namespace {

QFont dialog_font(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void shape(QDialog* d, int id, const QString& title, QSize size)
{
    ui::set_control_id(d, id);
    d->setObjectName(QStringLiteral("DIALOG_%1").arg(id));
    d->setWindowTitle(title);
    d->setFixedSize(size);
    d->setModal(true);
    d->setFont(dialog_font(14));
    // Centred over the main window, as every dialog of the panel.
    if (QWidget* owner = d->parentWidget()) {
        QPoint centre = owner->mapToGlobal(owner->rect().center());
        d->move(centre.x() - size.width() / 2, std::max(0, centre.y() - size.height() / 2));
    }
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
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QPushButton* make_button(QWidget* parent, int id, const QString& text, const QRect& geometry)
{
    auto* b = new QPushButton(text, parent);
    ui::set_control_id(b, id);
    b->setGeometry(geometry);
    b->setFont(dialog_font(15, true));
    b->setAutoDefault(false);
    return b;
}

void set_lines(QListWidget* list, const std::vector<std::string>& lines)
{
    list->clear();
    for (const std::string& l : lines)
        list->addItem(QString::fromStdString(l));
}

StartupDialog::StartupDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    shape(this, 103, QString(), QSize(300, 300));
    setStyleSheet(QStringLiteral("QDialog { background: white; border: 2px solid #33475b; }"));
    auto* picture = new QLabel(this);
    picture->setPixmap(resources::BitmapStore::instance().bootloader_pixmap(113));
    picture->setGeometry(30, 15, 240, 160);
    auto* version = new QLabel(QStringLiteral("Bootloader Version 2.01"), this);
    version->setFont(dialog_font(18, true));
    version->setAlignment(Qt::AlignCenter);
    version->setGeometry(10, 185, 280, 30);
    auto* ok = make_button(this, 1017, QStringLiteral("OK"), QRect(50, 225, 200, 60));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

ScanDialog::ScanDialog(QWidget* parent) : QDialog(parent)
{
    shape(this, 105, QStringLiteral(" SCANNING NETWORK..."), QSize(620, 440));
    log = make_list(this, 1002, QRect(10, 10, 600, 350));
    exit_button = make_button(this, 1003, QStringLiteral("EXIT"), QRect(10, 375, 200, 50));
    scan_again = make_button(this, 1004, QStringLiteral("SCAN AGAIN"), QRect(410, 375, 200, 50));
}

ProgramDialog::ProgramDialog(QWidget* parent) : QDialog(parent)
{
    shape(this, 106, QStringLiteral(" SELECT DRYER PROGRAM..."), QSize(460, 400));
    folders = make_list(this, 1004, QRect(10, 10, 240, 380));
    folders->setFont(dialog_font(16, true));
    up = make_button(this, 1006, QStringLiteral("MOVE UP"), QRect(260, 10, 190, 60));
    down = make_button(this, 1007, QStringLiteral("MOVE DOWN"), QRect(260, 80, 190, 60));
    accept_button = make_button(this, 1005, QStringLiteral("ACCEPT / EXIT"), QRect(260, 330, 190, 60));
}

UploadDialog::UploadDialog(QWidget* parent) : QDialog(parent)
{
    shape(this, 107, QStringLiteral(" UPLOAD PROGRESS..."), QSize(630, 460));
    log = make_list(this, 1006, QRect(10, 10, 610, 300));
    nodes = make_list(this, 1009, QRect(10, 320, 300, 130));
    exit_button = make_button(this, 1007, QStringLiteral("EXIT"), QRect(420, 400, 200, 50));
    start = make_button(this, 1008, QStringLiteral("START UPLOAD"), QRect(420, 340, 200, 50));
    start->hide();
    connect(exit_button, &QPushButton::clicked, this, &QDialog::reject);
}

void UploadDialog::reject()
{
    if (!may_close || may_close())
        QDialog::reject();
}

WarningDialog::WarningDialog(QWidget* parent, const std::vector<std::string>& lines) : QDialog(parent)
{
    shape(this, 108, QStringLiteral(" Warning / Error Messages"), QSize(620, 300));
    auto* list = make_list(this, 1009, QRect(10, 10, 600, 210));
    set_lines(list, lines);
    auto* ok = make_button(this, 1015, QStringLiteral("OK / EXIT"), QRect(210, 235, 200, 50));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}
