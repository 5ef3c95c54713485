#include "shell/service_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <systemd/sd-daemon.h>

namespace halcyr::shell {

ServiceManager::ServiceManager()
{
    const char* socket = std::getenv("NOTIFY_SOCKET");
    m_supervised = socket && *socket;
}

void ServiceManager::ready() { send("READY=1"); }

void ServiceManager::alive() { send("WATCHDOG=1"); }

void ServiceManager::stopping() { send("STOPPING=1"); }

void ServiceManager::send(const char* state)
{
    if (!m_supervised)
        return;
    // A message that cannot go out is said once a run: the watchdog then
    // restarts the panel, and the journal says why.
    static bool s_said = false;
    if (const int r = ::sd_notify(0, state); r < 0 && !s_said) {
        s_said = true;
        std::fprintf(stderr, "HalcyrDryer: cannot notify the service manager (%s): %s\n", state, std::strerror(-r));
    }
}

}
