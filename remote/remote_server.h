#pragma once

#include "remote/remote_site.h"

#include <QHostAddress>
#include <QString>

class QThread;
class QObject;
class QHttpServer;

namespace halcyr::remote {

// Serves a RemoteSite with Qt's HTTP server on a thread of its own, so that
// neither a slow client, a password check nor a read of the stores ever
// holds up a paint or the poll cycle. The site is used on that thread only.
class RemoteServer {
public:
    struct Listen {
        QHostAddress address { QHostAddress::LocalHost };
        quint16 port = 0;    // 0: any free port
        QString cert_file;   // both given: HTTPS
        QString key_file;
    };

    explicit RemoteServer(RemoteSite& site);
    ~RemoteServer();
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Starts the thread and listens; false, with the reason, when it cannot.
    bool start(const Listen& listen, QString* error);
    void stop();

    quint16 port() const { return m_port; }
    bool https() const { return m_https; }

private:
    RemoteSite& m_site;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;   // lives on m_thread
    QHttpServer* m_server = nullptr; // made and deleted on m_thread
    quint16 m_port = 0;
    bool m_https = false;
};

}
