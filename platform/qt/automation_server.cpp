/*
 * Listens on a Unix socket file and serves each accepted client through a Connection, which splits
 * the client's bytes into lines and sends back one answer line for each. start() clears away a
 * stale socket, listens, and arms a QSocketNotifier whose activations run accept_connections().
 * Each Connection is a child of m_connections, so stop() closes them all by deleting that one
 * object before it closes the socket file. All clients share one AutomationCommands, including its
 * list of held buttons.
 */
#include "platform/qt/automation_server.h"

#include "platform/automation_parse.h"
#include "platform/qt/local_socket.h"

#include <QFile>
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

}

// One client: collects bytes into lines and answers each.
class AutomationServer::Connection final : public QObject {
public:
    Connection(int fd, AutomationCommands& commands, QObject* parent)
        : QObject(parent)
        , m_commands(commands)
        , m_socket(new LocalConnection(fd, this))
    {
        // Each chunk of bytes the socket reads is handed to read_commands().
        connect(m_socket, &LocalConnection::read, this, &Connection::read_commands);
        // Never deleted at once: a hang-up can be reported from inside
        // read_commands() while it still uses the connection.
        connect(m_socket, &LocalConnection::closed, this, &QObject::deleteLater);
    }

private:
    void read_commands(const QByteArray& bytes)
    {
        // After a cut-off or a refusal, any further bytes from this client are ignored.
        if (m_refused)
            return;
        using Added = platform::AutomationLines::Added;
        // The callback answers each whole line at once. It returns whether the unwritten backlog
        // is still within kMaxBacklog; Stopped is handled as a client that does not read its
        // answers, and TooLong as an over-long line.
        const Added added = m_lines.add(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), [this](std::string_view line) {
            send(m_commands.execute(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))));
            return m_socket->bytes_to_write() <= kMaxBacklog;
        });
        if (added == Added::Stopped)
            cut_off();
        else if (added == Added::TooLong)
            refuse();
    }

    void send(const QString& answer) { m_socket->write(QByteArray::fromStdString(platform::automation_answer_line(answer.toStdString()))); }

    void cut_off()
    {
        std::fprintf(stderr, "automation: a client that does not read its answers was disconnected\n");
        m_refused = true;
        // abort() drops any unsent answers, unlike refuse(), which lets its error line go out
        // first.
        m_socket->abort();
    }

    void refuse()
    {
        m_refused = true;
        send(QStringLiteral("error line too long"));
        // Closing only after writing lets the error line reach the client before the hang-up.
        m_socket->close_after_writing();
    }

    AutomationCommands& m_commands;
    LocalConnection* m_socket;
    platform::AutomationLines m_lines { kMaxLineLength };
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
    // Stopping first makes a second start() replace the old socket rather than leak it.
    stop();
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };

    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return fail(QStringLiteral("no automation socket path given"));
    // sun_path must hold the bytes plus a terminating zero, so the longest path is one byte
    // shorter than the field. An embedded zero byte would cut the path short, so it is refused
    // too.
    if (native.contains('\0') || static_cast<size_t>(native.size()) >= sizeof(sockaddr_un::sun_path))
        return fail(QStringLiteral("the automation socket path %1 is too long (at most %2 bytes)")
                        .arg(path)
                        .arg(sizeof(sockaddr_un::sun_path) - 1));
    struct stat st {};
    // lstat() examines a symbolic link itself, not its target, so a link at the path counts as
    // "not a socket".
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(QStringLiteral("%1 exists and is not a socket").arg(path));
        // A socket that some program still listens on is left in place rather than taken over.
        if (someone_listens(path))
            return fail(QStringLiteral("another program is listening on %1").arg(path));
        // ENOENT is tolerated because the file may have disappeared since lstat().
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return fail(QStringLiteral("cannot remove the stale socket %1: %2").arg(path, system_error(errno)));
    } else if (errno != ENOENT) {
        // Any other lstat() failure, such as a denied directory, refuses the path.
        return fail(QStringLiteral("cannot use %1: %2").arg(path, system_error(errno)));
    }

    QString reason;
    m_socket = listen_on_socket_file(path, &reason);
    if (m_socket.fd < 0)
        return fail(reason);
    m_path = path;
    // A fresh parent object groups this run's connections so that stop() can delete them together.
    m_connections = new QObject(this);
    m_notifier = new QSocketNotifier(m_socket.fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &AutomationServer::accept_connections);
    return true;
}

void AutomationServer::stop()
{
    if (m_socket.fd < 0)
        return;
    // Connections and the notifier go before the socket closes, so nothing is left using its
    // descriptor.
    delete m_connections;
    m_connections = nullptr;
    delete m_notifier;
    m_notifier = nullptr;
    close_socket_file(m_socket, m_path);
    m_path.clear();
}

void AutomationServer::accept_connections()
{
    for (;;) {
        // A nonblocking accept in a loop takes every client waiting at once. New sockets are
        // close-on-exec and nonblocking.
        int fd = ::accept4(m_socket.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            new Connection(fd, m_commands, m_connections);
            continue;
        }
        // An interrupted call or a client that gave up is retried at once.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting client stays queued; without a rest the notifier
            // would fire again at once and spin the event loop.
            qWarning("automation: cannot accept a connection: %s", std::strerror(errno));
            m_notifier->setEnabled(false);
            // The timer is tied to the notifier, so if stop() deletes the notifier within the
            // second, the re-enable is dropped.
            QTimer::singleShot(1000, m_notifier, [n = m_notifier] { n->setEnabled(true); });
        }
        // Any other error, including an empty queue, ends this round until the notifier fires
        // again.
        return;
    }
}

}
