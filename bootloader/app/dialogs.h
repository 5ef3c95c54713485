#pragma once

#include "platform/qt/panel_dialog.h"

#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

namespace halcyr::boot {

// The bootloader's dialogs, built in code with the ids of their templates
// in the panel's dialog frame. They hold no logic: the main window connects
// their buttons to the core.

QListWidget* make_list(QWidget* parent, int id, const QRect& geometry);
QPushButton* make_button(QWidget* parent, int id, const QString& text, const QRect& geometry);
void set_lines(QListWidget* list, const std::vector<std::string>& lines);

// 103: the start-up picture, the version and a large button that closes it.
class StartupDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    explicit StartupDialog(QWidget* parent);
};

// 105: the scan log with EXIT and SCAN AGAIN.
class ScanDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    explicit ScanDialog(QWidget* parent);
    QListWidget* log;
    QPushButton* exit_button;
    QPushButton* scan_again;
};

// 106: the program folders with ACCEPT / EXIT, MOVE UP and MOVE DOWN.
class ProgramDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    explicit ProgramDialog(QWidget* parent);
    QListWidget* folders;
    QPushButton* accept_button;
    QPushButton* up;
    QPushButton* down;
};

// 107: the upload log, the nodes to program, EXIT and the hidden START UPLOAD.
class UploadDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    explicit UploadDialog(QWidget* parent);
    QListWidget* log;
    QListWidget* nodes;
    QPushButton* exit_button;
    QPushButton* start;
    // Asked before EXIT, Escape or the window's close button end the
    // dialog; false keeps it open.
    std::function<bool()> may_close;

    void reject() override;
};

// 108: the firmware files that are missing, with OK / EXIT.
class WarningDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    WarningDialog(QWidget* parent, const std::vector<std::string>& lines);
};

}
