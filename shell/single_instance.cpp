#include "shell/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace halcyr::shell {

SingleInstance::SingleInstance(const QString& root)
    : m_lock_path(QDir(root).filePath(QStringLiteral(".HalcyrDryer.lock")))
{
    // Unix socket paths are short; a long root gets a name of its own in the temp folder.
    QString path = QDir(root).filePath(QStringLiteral(".HalcyrDryer.sock"));
    if (path.toLocal8Bit().size() > 100) {
        QByteArray hash = QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        path = QDir::temp().filePath(QStringLiteral("halcyr-dryer-%1.sock").arg(QString::fromLatin1(hash)));
    }
    m_socket_path = path;
}

SingleInstance::Claim SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(m_lock_path);
    m_lock->setStaleLockTime(0); // a lock left by a dead process is taken over
    if (!m_lock->tryLock(100)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_lock_problem = m_lock->error() == QLockFile::PermissionError
                ? QStringLiteral("no permission to make %1").arg(m_lock_path)
                : QStringLiteral("cannot make %1").arg(m_lock_path);
            m_lock.reset();
            return Claim::NoLock;
        }
        QLocalSocket peer;
        peer.connectToServer(m_socket_path);
        if (peer.waitForConnected(1000)) {
            peer.write("raise\n");
            peer.waitForBytesWritten(1000);
            peer.disconnectFromServer();
        }
        return Claim::AnotherPanel;
    }
    QLocalServer::removeServer(m_socket_path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_socket_path);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server.nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            emit raise_requested();
        }
    });
    return Claim::Claimed;
}

}
