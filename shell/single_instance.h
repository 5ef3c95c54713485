#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace halcyr::shell {

// One panel per panel root: the first start holds a lock file under the
// root and listens on a local socket; a second start finds the lock, asks
// the running panel to come to the front and ends.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& root);

    // True when this process is the panel; false after asking the running one.
    bool claim();

signals:
    void raise_requested();

private:
    QString m_lock_path;
    QString m_socket_path;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

}
