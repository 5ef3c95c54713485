/*
 * Runs the Unix socket that control clients connect to: it opens a listening socket at a path,
 * accepts clients, reads their bytes into a per-client line buffer and sends back the reply text
 * queued in each client's output string. The caller drives everything: it calls accept_clients
 * when the listening socket is ready, read_client and flush_client for each client, and
 * drop_closed afterwards. drop_closed only removes entries whose fd is negative, so marking a
 * departed client that way is left to the caller. The destructor closes every remaining socket and
 * removes the socket file this server created.
 */
#include "sim/control_server.h"

#include "platform/unix_socket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace halcyr::sim {

std::unique_ptr<ControlServer> ControlServer::open(const std::string& path, std::string* error)
{
    sockaddr_un addr;
    // Going by the error text, an empty path and a path too long for sockaddr_un are the two ways
    // this fails.
    if (!platform::unix_socket_address(path, addr)) {
        *error = path.empty() ? std::string("no control socket path given") : path + ": socket path too long";
        return nullptr;
    }

    struct stat st {};
    // lstat does not follow a symbolic link, so a link at the path counts as a non-socket and is
    // refused rather than followed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *error = path + " exists and is not a socket; not replacing it";
            return nullptr;
        }
        // A socket file with nobody listening is stale and is unlinked so the listen below can
        // bind the path again.
        if (platform::someone_listens(addr)) {
            *error = path + ": another program is listening on it";
            return nullptr;
        }
        ::unlink(path.c_str());
    }

    std::unique_ptr<ControlServer> server(new ControlServer());
    server->m_listen = platform::listen_privately(addr);
    if (server->m_listen < 0) {
        *error = path + ": cannot listen: " + std::strerror(errno);
        return nullptr;
    }
    // The path is stored only once listening has succeeded, so the destructor never unlinks a file
    // this server did not create.
    server->m_path = path;
    return server;
}

ControlServer::~ControlServer()
{
    for (Client& c : m_clients)
        if (c.fd >= 0)
            ::close(c.fd);
    if (m_listen >= 0)
        ::close(m_listen);
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

void ControlServer::accept_clients()
{
    for (;;) {
        // Accepts every pending connection; any failure, including none pending, ends the loop.
        // Accepted sockets are non-blocking so the reads and sends below never stall, and
        // close-on-exec.
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Client c;
        c.fd = fd;
        m_clients.push_back(std::move(c));
    }
}

bool ControlServer::read_client(Client& client, std::vector<InputLine>& lines)
{
    char buffer[4096];
    for (;;) {
        // Reads until the socket would block, so one call drains everything the client has sent so
        // far.
        ssize_t n = ::read(client.fd, buffer, sizeof buffer);
        if (n > 0) {
            client.input.append({ buffer, static_cast<std::size_t>(n) }, lines);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        client.input.finish(lines); // end of input or an error: the client is gone
        return false;
    }
}

bool ControlServer::flush_client(Client& client)
{
    while (!client.output.empty()) {
        // MSG_NOSIGNAL stops a client that has closed its end from raising SIGPIPE; the send fails
        // instead and the client counts as gone.
        ssize_t n = ::send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
        if (n > 0) {
            client.output.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Unsent text stays queued; more than 1 << 20 bytes (1048576) still waiting makes the
        // client count as gone.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return client.output.size() <= kMaxBacklog;
        return false;
    }
    return true;
}

void ControlServer::drop_closed()
{
    std::erase_if(m_clients, [](const Client& c) { return c.fd < 0; });
}

}
