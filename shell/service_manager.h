#pragma once

namespace halcyr::shell {

// What the panel tells a service manager that started it as a notify
// service: READY=1 once its first screen is drawn, WATCHDOG=1 each second
// while its UI thread runs, STOPPING=1 on the way out. A panel started any
// other way (no NOTIFY_SOCKET) sends nothing.
class ServiceManager {
public:
    ServiceManager();

    bool supervised() const { return m_supervised; }
    void ready();
    void alive();
    void stopping();

private:
    void send(const char* state);

    bool m_supervised = false;
};

}
