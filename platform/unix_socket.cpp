/*
 * Builds AF_UNIX addresses from paths, probes whether a listener answers at one, and binds a
 * listener whose socket file is made owner-only. Both socket-making functions create non-blocking,
 * close-on-exec stream sockets.
 */
#include "platform/unix_socket.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::platform {

bool unix_socket_address(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The size check leaves room for the NUL that address = {} put in sun_path, so the path stays
    // terminated.
    if (path.empty() || path.find('\0') != std::string::npos || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool someone_listens(const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Saved before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    // Only a refused connection or a missing file means nobody listens; EAGAIN from a full backlog
    // counts as a listener.
    return rc == 0 || (error != ECONNREFUSED && error != ENOENT);
}

int listen_privately(const sockaddr_un& address, int backlog)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // bind() makes the file through the umask. The umask is the process's:
    // a file another thread makes in this instant comes out more private
    // than meant, never less.
    const mode_t old_mask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bind_error = errno;
    ::umask(old_mask);
    if (bound != 0 || ::listen(fd, backlog) != 0) {
        const int error = bound != 0 ? bind_error : errno;
        // Bind made the socket file but listen failed, so the file is removed before returning.
        if (bound == 0)
            ::unlink(address.sun_path);
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}
