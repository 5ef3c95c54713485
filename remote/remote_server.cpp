/*
 * Runs Qt's HTTP server on a thread of its own and translates between Qt's request and response
 * types and the site's plain WebRequest and WebResponse. start() checks and loads the TLS files
 * first, then makes the thread and a context object that lives on it. It builds and binds the
 * server there through a blocking queued call, so the outcome, the bound port and any error are
 * known when start() returns. No routes are registered, so every request reaches the missing
 * handler, which passes it to RemoteSite::handle with a steady-clock time; stop() deletes the
 * server on its thread, then ends the thread.
 */
#include "remote/remote_server.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QMetaObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QThread>
#include <QUrlQuery>

#include <chrono>

namespace halcyr::remote {

namespace {

// Any method not listed becomes "UNKNOWN", which matches no route's method, so the site answers it
// with 405 when the path is known.
std::string method_name(QHttpServerRequest::Method method)
{
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get: return "GET";
    case M::Post: return "POST";
    case M::Put: return "PUT";
    case M::Delete: return "DELETE";
    case M::Head: return "HEAD";
    case M::Options: return "OPTIONS";
    case M::Patch: return "PATCH";
    case M::Connect: return "CONNECT";
    case M::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Names are compared without case, as HTTP header names are; the first match wins, and an absent
// header gives an empty string, which the site reads as not sent (an empty Origin falls back to
// Referer).
std::string header_value(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.toStdString();
    return {};
}

// An IPv4 client seen through an IPv6 socket counts as its IPv4 address.
std::string client_address(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return (v4 ? QHostAddress(ip) : address).toString().toStdString();
}

// `local` is the listening address, or null when it is any of this
// machine's: Qt's server does not say which one a client reached.
WebRequest to_web_request(const QHttpServerRequest& request, const QHostAddress& local, quint16 port)
{
    WebRequest r;
    r.method = method_name(request.method());
    r.path = request.url().path().toStdString();
    // Only the "limit" item is kept and every other query item is dropped; when it is missing the
    // string is empty and row_limit() uses the default.
    r.query = QUrlQuery(request.url()).queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded).toStdString();
    r.cookies = header_value(request, "Cookie");
    r.address = client_address(request.remoteAddress());
    r.host = header_value(request, "Host");
    r.origin = header_value(request, "Origin");
    r.referer = header_value(request, "Referer");
    // Empty when listening on every address, so own_host() can match the Host only against the
    // configured names.
    r.local_address = local.isNull() ? std::string() : client_address(local);
    // The bound port, read through the pointer to m_port at request time, so a Listen port of 0 is
    // compared as the port actually chosen.
    r.local_port = port;
    if (r.method == "POST" && r.path == "/login") {
        // A form's body: "+" stands for a blank; a real plus comes as %2B.
        QByteArray body = request.body();
        // Must come before decoding: afterwards a plus decoded from %2B could no longer be told
        // from a blank, and "a+b%2B" would become "a b " instead of "a b+".
        body.replace('+', ' ');
        r.password = QUrlQuery(QString::fromUtf8(body)).queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded).toStdString();
    }
    return r;
}

QHttpServerResponse to_qt_response(WebResponse&& r)
{
    // The int is cast straight to Qt's status code; with an empty content type the response is
    // made without a body, so any body is dropped.
    const auto status = static_cast<QHttpServerResponder::StatusCode>(r.status);
    QHttpServerResponse out = r.content_type.empty() ? QHttpServerResponse(status)
                                                     : QHttpServerResponse(QByteArray::fromStdString(r.content_type), QByteArray::fromStdString(r.body), status);
    for (auto& [name, value] : r.headers)
        out.addHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    return out;
}

std::int64_t steady_seconds()
{
    // Steady-clock seconds: setting the system clock neither ends nor extends sessions.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool load_tls(const QString& cert_file, const QString& key_file, QSslConfiguration& config, QString* error)
{
    QFile cert(cert_file);
    QFile key(key_file);
    // Both files are opened before either is parsed, so an unreadable file is reported before a
    // file that holds the wrong content.
    if (!cert.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the certificate %1: %2").arg(cert_file, cert.errorString());
        return false;
    }
    if (!key.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the key %1: %2").arg(key_file, key.errorString());
        return false;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
    const QByteArray key_bytes = key.readAll();
    QSslKey private_key;
    // A PEM key must be read with its algorithm named, so RSA, EC and DSA are tried in turn and
    // the first that reads wins; an encrypted key reads as none, since no passphrase is given.
    for (QSsl::KeyAlgorithm algorithm : { QSsl::Rsa, QSsl::Ec, QSsl::Dsa }) {
        private_key = QSslKey(key_bytes, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!private_key.isNull())
            break;
    }
    if (chain.isEmpty()) {
        *error = QStringLiteral("%1 holds no PEM certificate").arg(cert_file);
        return false;
    }
    if (private_key.isNull()) {
        *error = QStringLiteral("%1 holds no unencrypted PEM private key").arg(key_file);
        return false;
    }
    // Built on Qt's defaults, so protocols and ciphers are Qt's.
    config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(private_key);
    // Clients are not asked for certificates.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}

}

RemoteServer::RemoteServer(RemoteSite& site)
    : m_site(site)
{
}

RemoteServer::~RemoteServer() { stop(); }

bool RemoteServer::start(const Listen& listen, QString* error)
{
    QString why;
    QSslConfiguration tls;
    // Either file alone still selects HTTPS; load_tls then fails because the other, empty name
    // cannot be opened.
    const bool https = !listen.cert_file.isEmpty() || !listen.key_file.isEmpty();
    if (https && (!QSslSocket::supportsSsl() || !load_tls(listen.cert_file, listen.key_file, tls, &why))) {
        // Only reached when TLS support is missing, since load_tls fills `why` on each of its
        // failures.
        if (why.isEmpty())
            why = QStringLiteral("this system's Qt has no TLS support");
        if (error)
            *error = why;
        return false;
    }

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("halcyr-web"));
    m_context = new QObject;
    // Moved before the thread starts, so the queued calls below run on the new thread's event
    // loop.
    m_context->moveToThread(m_thread);
    m_thread->start();

    bool listening = false;
    // Blocks until the lambda has run on the web thread, which is why it may capture listen, tls,
    // why and listening by reference; it would deadlock if called from that thread.
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            m_server = new QHttpServer(m_context);
            RemoteSite* site = &m_site;
            const bool any_address = listen.address == QHostAddress::Any || listen.address == QHostAddress::AnyIPv4 || listen.address == QHostAddress::AnyIPv6;
            const QHostAddress local = any_address ? QHostAddress() : listen.address;
            // The handler keeps a pointer to m_port rather than the server object, and reads the
            // port per request, after start() has set it.
            const quint16* port = &m_port;
            // Every request comes here, as nothing else is bound: all routing is the site's.
            m_server->setMissingHandler([site, local, port](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                to_qt_response(site->handle(to_web_request(request, local, *port), steady_seconds())).write(std::move(responder));
            });
            QTcpServer* tcp = nullptr;
            if (https) {
                // Parented to m_server, so deleting the server in stop() deletes the listener too.
                auto* ssl = new QSslServer(m_server);
                ssl->setSslConfiguration(tls);
                tcp = ssl;
            } else {
                tcp = new QTcpServer(m_server);
            }
            // On failure the server stays allocated; the caller's stop() below deletes it on its
            // thread.
            if (!tcp->listen(listen.address, listen.port)) {
                why = QStringLiteral("cannot listen on %1 port %2: %3").arg(listen.address.toString()).arg(listen.port).arg(tcp->errorString());
                return;
            }
            m_server->bind(tcp);
            // Read back from the socket, so a request for port 0 records the port the system
            // picked.
            m_port = tcp->serverPort();
            listening = true;
        },
        Qt::BlockingQueuedConnection);

    // Tears down the thread and the half-built server; m_https stays false.
    if (!listening) {
        stop();
        if (error)
            *error = why;
        return false;
    }
    m_https = https;
    return true;
}

void RemoteServer::stop()
{
    // No thread means not started or already stopped, so stop() may run twice, as it does when the
    // destructor follows an explicit stop().
    if (!m_thread)
        return;
    // The server and its listeners were made on the web thread, so they are deleted there, while
    // its event loop still runs.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_server;
            m_server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    // quit() then wait(): the thread must have finished before it and its context are deleted.
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
    m_context = nullptr;
    m_thread = nullptr;
    m_port = 0;
}

}
