#pragma once

#include "platform/qt/panel_dialog.h"

#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <optional>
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
    // Where the scan writes.
    QListWidget* log() const { return m_log; }

signals:
    void scan_again_clicked();

private:
    QListWidget* m_log;
};

// 106: the program folders with ACCEPT / EXIT, MOVE UP and MOVE DOWN, the
// current program's row selected.
class ProgramDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    ProgramDialog(QWidget* parent, const std::vector<std::string>& folders, int current_row);

    struct Choice {
        int row = -1;
        std::string folder;
    };
    // The row taken with ACCEPT / EXIT, as listed; nullopt when the dialog
    // was left otherwise or nothing was selected.
    std::optional<Choice> choice() const;

private:
    void move_selection(int by);

    QListWidget* m_folders;
};

// 107: the upload log, the nodes to program, EXIT and the hidden START
// UPLOAD, which the dialog presses itself as soon as it runs.
class UploadDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    // `may_close` is asked before EXIT, Escape or the window's close button
    // end the dialog; false keeps it open.
    UploadDialog(QWidget* parent, const std::vector<std::string>& node_lines, std::function<bool()> may_close);
    // Where the upload writes.
    QListWidget* log() const { return m_log; }
    // Marks line `index` of the nodes to program as the one in progress.
    void select_node(int index);

    void reject() override;

signals:
    void start_clicked();

private:
    QListWidget* m_log;
    QListWidget* m_nodes;
    std::function<bool()> m_may_close;
};

// 108: the firmware files that are missing, with OK / EXIT.
class WarningDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    WarningDialog(QWidget* parent, const std::vector<std::string>& lines);
};

}
