#include "platform/qt/automation_server.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace halcyr::ui {

namespace {

QString system_error(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Whether a program still accepts connections on the socket file at `address`.
bool someone_listens(const sockaddr_un& address)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int error = errno;
    ::close(fd);
    // A full backlog (EAGAIN) is a live listener too.
    return rc == 0 || (error != ECONNREFUSED && error != ENOENT);
}

}

// One client: collects bytes into lines and answers each.
class AutomationServer::Connection final : public QObject {
public:
    Connection(int fd, AutomationCommands& commands, QObject* parent)
        : QObject(parent)
        , m_commands(commands)
        , m_socket(new QLocalSocket(this))
    {
        m_socket->setReadBufferSize(4 * kMaxLineLength);
        if (!m_socket->setSocketDescriptor(fd)) {
            ::close(fd);
            deleteLater();
            return;
        }
        connect(m_socket, &QLocalSocket::readyRead, this, &Connection::read_commands);
        // Never deleted at once: a disconnect can be reported from inside
        // read_commands() while it still uses the connection.
        connect(m_socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    void read_commands()
    {
        if (m_refused) {
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        qsizetype start = 0;
        for (qsizetype end; (end = m_buffer.indexOf('\n', start)) >= 0; start = end + 1) {
            if (end - start > kMaxLineLength)
                return refuse();
            QByteArray line = m_buffer.sliced(start, end - start);
            if (line.endsWith('\r'))
                line.chop(1);
            send(m_commands.execute(QString::fromUtf8(line)));
            if (m_socket->bytesToWrite() > kMaxBacklog)
                return cut_off();
        }
        m_buffer.remove(0, start);
        if (m_buffer.size() > kMaxLineLength)
            refuse();
    }

    void send(QString answer)
    {
        // Exactly one line per command, whatever a text held.
        answer.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        m_socket->write(answer.toUtf8() + '\n');
        m_socket->flush();
    }

    void cut_off()
    {
        std::fprintf(stderr, "automation: a client that does not read its answers was disconnected\n");
        m_refused = true;
        m_buffer.clear();
        m_socket->abort();
        deleteLater();
    }

    void refuse()
    {
        m_refused = true;
        m_buffer.clear();
        send(QStringLiteral("error line too long"));
        m_socket->disconnectFromServer();
    }

    AutomationCommands& m_commands;
    QLocalSocket* m_socket;
    QByteArray m_buffer;
    bool m_refused = false;
};

AutomationServer::AutomationServer(QWidget* main_window, QObject* parent)
    : QObject(parent)
    , m_commands(main_window)
{
}

AutomationServer::~AutomationServer() { stop(); }

bool AutomationServer::start(const QString& path, QString* error)
{
    stop();
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };

    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (native.isEmpty())
        return fail(QStringLiteral("no automation socket path given"));
    if (native.contains('\0') || static_cast<size_t>(native.size()) >= sizeof address.sun_path)
        return fail(QStringLiteral("the automation socket path %1 is too long (at most %2 bytes)")
                        .arg(path)
                        .arg(sizeof address.sun_path - 1));
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));

    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(QStringLiteral("%1 exists and is not a socket").arg(path));
        if (someone_listens(address))
            return fail(QStringLiteral("another program is listening on %1").arg(path));
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return fail(QStringLiteral("cannot remove the stale socket %1: %2").arg(path, system_error(errno)));
    } else if (errno != ENOENT) {
        return fail(QStringLiteral("cannot use %1: %2").arg(path, system_error(errno)));
    }

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(QStringLiteral("cannot make a socket: %1").arg(system_error(errno)));
    // bind() makes the file through the umask, so with 0177 it is born 0600
    // and nobody else can connect in between. The umask is the process's:
    // a file another thread makes in this instant comes out more private
    // than meant, never less.
    const mode_t old_mask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bind_error = errno;
    ::umask(old_mask);
    if (bound != 0) {
        ::close(fd);
        return fail(QStringLiteral("cannot listen on %1: %2").arg(path, system_error(bind_error)));
    }
    if (::listen(fd, 16) != 0 || ::stat(native.constData(), &st) != 0) {
        const int listen_error = errno;
        ::unlink(native.constData());
        ::close(fd);
        return fail(QStringLiteral("cannot listen on %1: %2").arg(path, system_error(listen_error)));
    }

    m_fd = fd;
    m_path = path;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_connections = new QObject(this);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &AutomationServer::accept_connections);
    return true;
}

void AutomationServer::stop()
{
    if (m_fd < 0)
        return;
    delete m_connections;
    m_connections = nullptr;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    // Only our own socket: another panel may have taken the path since.
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(native.constData());
    m_path.clear();
}

void AutomationServer::accept_connections()
{
    for (;;) {
        int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            new Connection(fd, m_commands, m_connections);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting client stays queued; without a rest the notifier
            // would fire again at once and spin the event loop.
            qWarning("automation: cannot accept a connection: %s", std::strerror(errno));
            m_notifier->setEnabled(false);
            QTimer::singleShot(1000, m_notifier, [n = m_notifier] { n->setEnabled(true); });
        }
        return;
    }
}

}
