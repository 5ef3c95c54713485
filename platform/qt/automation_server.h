#pragma once

#include "platform/qt/automation_commands.h"
#include "platform/qt/local_socket.h"

#include <QObject>
#include <QString>
#include <QWidget>

class QSocketNotifier;

namespace halcyr::ui {

// The automation socket: a Unix socket on which end-to-end tests and demos
// drive the panel with the commands of AutomationCommands, one per line,
// several clients at once. Only the panel's user may connect (mode 0600).
class AutomationServer final : public QObject {
    Q_OBJECT
public:
    // A longer line is refused and its connection closed.
    static constexpr qsizetype kMaxLineLength = 4096;
    // A client that sends and does not read its answers is cut off once
    // this much waits for it, rather than kept with an ever longer queue.
    static constexpr qint64 kMaxBacklog = 1 << 20;

    explicit AutomationServer(QWidget* main_window, QObject* parent = nullptr);
    ~AutomationServer() override;

    // Listens on the socket file `path`. A socket left behind by an earlier
    // run is replaced; anything else at the path, or a socket some program
    // still listens on, is left alone and refused. False, with the reason in
    // `error`, when it cannot listen.
    bool start(const QString& path, QString* error = nullptr);
    // Closes every connection and removes the socket file.
    void stop();

    bool is_listening() const { return m_socket.fd >= 0; }
    QString path() const { return m_path; }

private:
    class Connection;

    void accept_connections();

    AutomationCommands m_commands;
    QString m_path;
    ListeningSocket m_socket;
    QSocketNotifier* m_notifier = nullptr;
    QObject* m_connections = nullptr;
};

}
