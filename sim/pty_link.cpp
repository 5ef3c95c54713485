#include "sim/pty_link.h"

#include "platform/serial_port.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace halcyr::sim {

std::unique_ptr<PtyLink> PtyLink::create(const std::string& link_path, std::string* error)
{
    std::unique_ptr<PtyLink> link(new PtyLink());
    auto fail = [&](const std::string& what) -> std::unique_ptr<PtyLink> {
        *error = what + ": " + std::strerror(errno);
        return nullptr;
    };

    struct stat st {};
    if (::lstat(link_path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        *error = link_path + " exists and is not a symlink; not replacing it";
        return nullptr;
    }

    link->m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (link->m_master < 0)
        return fail("cannot open a pseudo-terminal");
    if (::grantpt(link->m_master) != 0 || ::unlockpt(link->m_master) != 0)
        return fail("cannot unlock the pseudo-terminal");
    char name[128];
    if (::ptsname_r(link->m_master, name, sizeof name) != 0)
        return fail("cannot name the pseudo-terminal");
    link->m_slave_path = name;

    link->m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (link->m_slave < 0)
        return fail(std::string("cannot open ") + name);
    termios t {};
    if (::tcgetattr(link->m_slave, &t) != 0)
        return fail("cannot read the terminal settings");
    platform::apply_link_settings(t);
    if (::tcsetattr(link->m_slave, TCSANOW, &t) != 0)
        return fail("cannot set the terminal settings");

    int flags = ::fcntl(link->m_master, F_GETFL);
    if (flags < 0 || ::fcntl(link->m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("cannot make the pseudo-terminal non-blocking");

    // Made beside the target and renamed over it, so the panel never finds
    // the link missing or pointing nowhere. The temporary name is this
    // process's own: whatever else lies beside the link is not ours to remove.
    std::string temp = link_path + ".new." + std::to_string(::getpid());
    if (::symlink(name, temp.c_str()) != 0)
        return fail("cannot create the symlink " + temp);
    if (::rename(temp.c_str(), link_path.c_str()) != 0) {
        auto r = fail("cannot create the symlink " + link_path);
        ::unlink(temp.c_str());
        return r;
    }
    link->m_link_path = link_path;
    return link;
}

PtyLink::~PtyLink()
{
    if (!m_link_path.empty()) {
        // Remove the link only while it still points at this terminal: a
        // newer simulator may have taken the name over.
        char target[256];
        ssize_t n = ::readlink(m_link_path.c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            if (m_slave_path == target)
                ::unlink(m_link_path.c_str());
        }
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

void PtyLink::discard_unread()
{
    if (m_slave >= 0)
        ::tcflush(m_slave, TCIFLUSH);
}

}
