#include "remote/remote_view.h"

#include "remote/panel_content.h"
#include "remote/password_store.h"
#include "remote/remote_server.h"
#include "remote/remote_site.h"
#include "remote/screen_source.h"

#include <QNetworkInterface>

namespace halcyr::remote {

std::unique_ptr<RemoteView> RemoteView::start(const Settings& settings, const link::LinkState& link, const platform::PanelPaths& paths,
    const platform::Clock& clock, QWidget* main_window, std::string& error)
{
    if (!init_crypto()) {
        error = "libsodium cannot start";
        return nullptr;
    }
    auto password = std::make_shared<PasswordStore>(paths.root());
    if (std::string why; !password->ready(why)) {
        error = why + "; set one with HalcyrDryer --set-web-password --root " + paths.root().string();
        return nullptr;
    }
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(settings.address))) {
        error = "\"" + settings.address + "\" is not an IP address";
        return nullptr;
    }

    std::unique_ptr<RemoteView> view(new RemoteView);
    view->m_settings = settings;
    view->m_screen = std::make_unique<ScreenSource>(main_window);
    view->m_content = std::make_unique<PanelContent>(link, paths, clock, *view->m_screen);
    const bool https = !settings.cert_file.empty();
    std::vector<std::string> names = settings.names;
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6) {
        // Listening on every address: each of them is the view's own.
        names.emplace_back("localhost");
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            names.push_back(QHostAddress(a.toString().section(QLatin1Char('%'), 0, 0)).toString().toStdString());
    }
    view->m_site = std::make_unique<RemoteSite>([password](const std::string& p) { return password->check(p); }, *view->m_content, https,
        [] { return random_hex(32); }, std::move(names), [password] { return password->stamp(); });
    view->m_server = std::make_unique<RemoteServer>(*view->m_site);

    RemoteServer::Listen listen;
    listen.address = address;
    listen.port = static_cast<quint16>(settings.port);
    listen.cert_file = QString::fromStdString(settings.cert_file);
    listen.key_file = QString::fromStdString(settings.key_file);
    if (QString why; !view->m_server->start(listen, &why)) {
        error = why.toStdString();
        return nullptr;
    }
    view->m_settings.port = view->m_server->port();
    return view;
}

RemoteView::~RemoteView()
{
    // An asker waiting for the screen lets go before the server thread ends.
    if (m_screen)
        m_screen->close();
    m_server.reset();
}

std::string RemoteView::url() const
{
    const bool v6 = m_settings.address.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + m_settings.address + "]" : m_settings.address;
    return std::string(m_server && m_server->https() ? "https" : "http") + "://" + host + ":" + std::to_string(m_settings.port) + "/";
}

}
