#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <sys/types.h>

class QSocketNotifier;

namespace halcyr::ui {

// Unix stream sockets on Qt's event loop with nothing but QtCore: the
// panel's own local sockets (the automation socket, the raise socket of a
// second start) should not load the network library for a file in its root.

// A socket file made by listen_on_socket_file(): its descriptor, and the
// file's identity so that only our own file is removed later.
struct ListeningSocket {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// Binds and listens on the socket file `path` (which must not exist),
// born with mode 0600 so that only the panel's user may connect. An fd of
// -1 with the reason in `error` when it cannot.
ListeningSocket listen_on_socket_file(const QString& path, QString* error);

// Closes the socket and removes its file if the file is still the one it
// made: another program may have taken the path since.
void close_socket_file(ListeningSocket& socket, const QString& path);

// Whether a program still accepts connections on the socket file `path`.
bool someone_listens(const QString& path);

// Sends `bytes` to whoever listens on `path` and hangs up; false when
// nobody takes them within about `timeout_ms`.
bool send_to_socket_file(const QString& path, const QByteArray& bytes, int timeout_ms);

// One accepted connection, non-blocking: emits read() with the bytes that
// came, closed() once when the peer hung up or the socket failed. What is
// written is queued and sent as the peer takes it.
class LocalConnection final : public QObject {
    Q_OBJECT
public:
    // Takes ownership of `fd`.
    LocalConnection(int fd, QObject* parent);
    ~LocalConnection() override;

    void write(const QByteArray& bytes);
    qint64 bytes_to_write() const { return m_out.size(); }
    // Closes once everything written has been sent.
    void close_after_writing();
    // Closes at once, dropping what waits to be sent.
    void abort();

signals:
    void read(const QByteArray& bytes);
    void closed();

private:
    void take_input();
    void send_waiting();
    void finish();

    int m_fd;
    QSocketNotifier* m_reader;
    QSocketNotifier* m_writer;
    QByteArray m_out;
    bool m_closing = false;
};

}
