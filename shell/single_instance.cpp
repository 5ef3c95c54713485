#include "shell/single_instance.h"

#include "platform/regular_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
    if (m_lock_fd >= 0) {
        // Removed while still held, so that no other start takes a file on its way out.
        ::unlink(QFile::encodeName(m_lock_path).constData());
        ::close(m_lock_fd);
    }
}

namespace {

// Locks the file at `path`, waiting up to about `wait_ms` for another holder
// to let go. The open descriptor holding the lock, or -1 with errno set
// (EWOULDBLOCK: someone else holds it).
int lock_file(const QByteArray& path, int wait_ms, std::string& refused)
{
    for (int waited = 0;;) {
        // Written to below: never through a link, nor into a FIFO.
        platform::RegularFile file = platform::RegularFile::open(path.constData(), platform::FileAccess::ReadWrite, platform::FileCreate::IfMissing);
        if (!file.ok()) {
            if (file.status() != platform::RegularFile::Status::Failed)
                refused = file.error();
            errno = file.error_number();
            return -1;
        }
        const int fd = ::dup(file.fd());
        file.close();
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A panel on its way out removes the file it held: a lock taken
            // on that file, no longer at the path, is no lock at all.
            struct stat held {}, at_path {};
            if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &at_path) == 0 && held.st_dev == at_path.st_dev
                && held.st_ino == at_path.st_ino)
                return fd;
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK || waited >= wait_ms) {
            errno = error;
            return -1;
        }
        ::usleep(10'000);
        waited += 10;
    }
}

}

SingleInstance::Claim SingleInstance::claim()
{
    const QByteArray native = QFile::encodeName(m_lock_path);
    std::string refused;
    m_lock_fd = lock_file(native, 100, refused);
    if (m_lock_fd < 0) {
        const int error = errno;
        if (!refused.empty()) {
            m_lock_problem = QString::fromStdString(refused);
            return Claim::NoLock;
        }
        if (error != EWOULDBLOCK) {
            m_lock_problem = error == EACCES || error == EPERM || error == EROFS
                ? QStringLiteral("no permission to make %1").arg(m_lock_path)
                : QStringLiteral("cannot make %1: %2").arg(m_lock_path, QString::fromLocal8Bit(std::strerror(error)));
            return Claim::NoLock;
        }
        ui::send_to_socket_file(m_socket_path, "raise\n", 1000);
        return Claim::AnotherPanel;
    }
    // Who holds it, for a person looking; nothing reads it back. Not synced
    // to the disk: the lock is the kernel's, not the file's.
    const QByteArray holder = QByteArray::number(static_cast<qint64>(::getpid())) + "\nHalcyrDryer\n";
    if (::ftruncate(m_lock_fd, 0) != 0 || ::write(m_lock_fd, holder.constData(), static_cast<size_t>(holder.size())) != holder.size())
        std::fprintf(stderr, "HalcyrDryer: cannot write %s: %s\n", native.constData(), std::strerror(errno));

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
