#include "shell/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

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

SingleInstance::~SingleInstance()
{
    delete m_notifier;
    ui::close_socket_file(m_socket, m_socket_path);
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
        ui::send_to_socket_file(m_socket_path, "raise\n", 1000);
        return Claim::AnotherPanel;
    }
    // Holding the lock, any socket file at the path is one a dead panel left.
    QFile::remove(m_socket_path);
    QString error;
    m_socket = ui::listen_on_socket_file(m_socket_path, &error);
    if (m_socket.fd < 0) {
        std::fprintf(stderr, "HalcyrDryer: a second start cannot bring this panel to the front: %s\n", qPrintable(error));
        return Claim::Claimed;
    }
    m_notifier = new QSocketNotifier(m_socket.fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::take_requests);
    return Claim::Claimed;
}

// Each connection is a request to come to the front; what it sends does not matter.
void SingleInstance::take_requests()
{
    for (;;) {
        const int fd = ::accept4(m_socket.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The caller stays queued; without a rest the notifier would spin.
                m_notifier->setEnabled(false);
                QTimer::singleShot(1000, m_notifier, [n = m_notifier] { n->setEnabled(true); });
            }
            return;
        }
        ::close(fd);
        emit raise_requested();
    }
}

}
