/*
 * Wraps Unix-domain stream sockets for Qt: listening on a socket file, a one-shot send with a
 * timeout, and LocalConnection, a connection driven by a read and a write socket notifier. Input
 * is read in chunks and emitted as read(); output is buffered in m_out and sent as the socket
 * takes it, with the write notifier enabled only while bytes wait. finish() closes the descriptor
 * once and emits closed(); it may run from inside a read() slot, so code after an emit checks
 * m_fd.
 */
#include "platform/qt/local_socket.h"

#include "platform/unix_socket.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace halcyr::ui {

namespace {

QString system_error(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The address of a socket file, or false when the path does not fit.
bool socket_address(const QString& path, sockaddr_un& address, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    if (platform::unix_socket_address(native.toStdString(), address))
        return true;
    if (error)
        *error = native.isEmpty() ? QStringLiteral("no socket path given")
                                  : QStringLiteral("the socket path %1 is too long (at most %2 bytes)").arg(path).arg(sizeof address.sun_path - 1);
    return false;
}

}

ListeningSocket listen_on_socket_file(const QString& path, QString* error)
{
    ListeningSocket socket;
    sockaddr_un address;
    if (!socket_address(path, address, error))
        return socket;
    const int fd = platform::listen_privately(address);
    struct stat st {};
    // A socket file that cannot be inspected counts as a failure too; errno is saved first because
    // unlink and close may change it.
    if (fd < 0 || ::stat(address.sun_path, &st) != 0) {
        const int failure = errno;
        if (fd >= 0) {
            ::unlink(address.sun_path);
            ::close(fd);
        }
        if (error)
            *error = QStringLiteral("cannot listen on %1: %2").arg(path, system_error(failure));
        return socket;
    }
    socket.fd = fd;
    // Device and inode let close_socket_file remove only this file, not one another listener put
    // at the same path later.
    socket.device = st.st_dev;
    socket.inode = st.st_ino;
    return socket;
}

void close_socket_file(ListeningSocket& socket, const QString& path)
{
    if (socket.fd < 0)
        return;
    ::close(socket.fd);
    socket.fd = -1;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat, so a symbolic link at the path is not followed.
    if (::lstat(native.constData(), &st) == 0 && st.st_dev == socket.device && st.st_ino == socket.inode)
        ::unlink(native.constData());
}

bool someone_listens(const QString& path)
{
    sockaddr_un address;
    return socket_address(path, address, nullptr) && platform::someone_listens(address);
}

bool send_to_socket_file(const QString& path, const QByteArray& bytes, int timeout_ms)
{
    sockaddr_un address;
    if (!socket_address(path, address, nullptr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The send timeout bounds the connect too when the listener's queue is full.
    const timeval timeout { timeout_ms / 1000, (timeout_ms % 1000) * 1000 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    for (qsizetype done = 0; sent && done < bytes.size();) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes or an error other than EINTR ends the loop with false.
        sent = n > 0;
        done += n > 0 ? n : 0;
    }
    ::close(fd);
    return sent;
}

LocalConnection::LocalConnection(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_reader(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    , m_writer(new QSocketNotifier(fd, QSocketNotifier::Write, this))
{
    // Off until a send would block; a notifier on a writable socket would otherwise fire
    // continually.
    m_writer->setEnabled(false);
    connect(m_reader, &QSocketNotifier::activated, this, &LocalConnection::take_input);
    connect(m_writer, &QSocketNotifier::activated, this, &LocalConnection::send_waiting);
}

LocalConnection::~LocalConnection()
{
    // Notifiers go before the descriptor closes, so none watches a closed number.
    delete m_reader;
    delete m_writer;
    if (m_fd >= 0)
        ::close(m_fd);
}

void LocalConnection::write(const QByteArray& bytes)
{
    // Bytes written after closing or after close_after_writing() are dropped.
    if (m_fd < 0 || m_closing)
        return;
    m_out += bytes;
    send_waiting();
}

void LocalConnection::close_after_writing()
{
    m_closing = true;
    // With bytes waiting, send_waiting() finishes once m_out empties.
    if (m_out.isEmpty())
        finish();
}

void LocalConnection::abort()
{
    m_out.clear();
    finish();
}

void LocalConnection::take_input()
{
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            emit read(QByteArray(chunk, n));
            // A slot may have closed the connection.
            if (m_fd < 0)
                return;
            // A short read means nothing more is queued for now; a full chunk may have more behind
            // it.
            if (static_cast<size_t>(n) < sizeof chunk)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of stream (n == 0) or a hard error closes the connection.
        finish();
        return;
    }
}

void LocalConnection::send_waiting()
{
    while (m_fd >= 0 && !m_out.isEmpty()) {
        const ssize_t n = ::send(m_fd, m_out.constData(), static_cast<size_t>(m_out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The notifier calls send_waiting() again once the socket can take more.
            m_writer->setEnabled(true);
            return;
        }
        // A hard send error drops everything still waiting.
        m_out.clear();
        finish();
        return;
    }
    if (m_fd < 0)
        return;
    m_writer->setEnabled(false);
    if (m_closing)
        finish();
}

void LocalConnection::finish()
{
    if (m_fd < 0)
        return;
    // Disabled before the descriptor closes so neither fires on a number that may be reused.
    m_reader->setEnabled(false);
    m_writer->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    // Emitted after m_fd is -1, so slots and take_input() see the connection closed.
    emit closed();
}

}
