/*
 * Binds a Unix datagram socket at the given path with SO_PASSCRED on, so that each datagram comes
 * with the sender's credentials. receive() waits for one datagram, keeps its text and takes the
 * pid from the SCM_CREDENTIALS control message. If the constructor fails, the descriptor stays at
 * -1: ok() reports false, receive() gives nothing and the destructor does nothing.
 */
#include "support/notify_socket.h"

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace halcyr::testing {

NotifySocket::NotifySocket(std::string path)
    : m_path(std::move(path))
{
    sockaddr_un address {};
    // sun_path must also hold the terminating zero, so a path of exactly its size or longer leaves
    // the socket unmade rather than cut short.
    if (m_path.size() >= sizeof address.sun_path)
        return;
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    address.sun_family = AF_UNIX;
    // size()+1 copies the terminating zero too; the check above leaves room for it.
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
    // Option value for SO_PASSCRED; the unlink that follows clears a file left at the path, on
    // which bind would fail.
    const int on = 1;
    ::unlink(m_path.c_str());
    // Without SO_PASSCRED no credentials message arrives and every sender stays -1; either failure
    // closes the socket and marks it unusable.
    if (::setsockopt(m_fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0
        || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

NotifySocket::~NotifySocket()
{
    // Only a socket that was bound removes its path.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
}

std::optional<NotifySocket::Message> NotifySocket::receive(std::chrono::milliseconds timeout)
{
    if (m_fd < 0)
        return std::nullopt;
    pollfd p { m_fd, POLLIN, 0 };
    // A timeout (0) or an error (-1) gives nothing; only one ready descriptor goes on to read.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1)
        return std::nullopt;
    char buffer[4096];
    iovec io { buffer, sizeof buffer };
    // Room for one ucred control message, aligned as cmsghdr requires.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr header {};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(m_fd, &header, 0);
    if (n < 0)
        return std::nullopt;
    // A datagram longer than 4096 bytes is cut at the buffer's size; the time stamp is when it was
    // taken here.
    Message message { std::string(buffer, static_cast<std::size_t>(n)), -1, std::chrono::steady_clock::now() };
    // sender stays -1 when no credentials message came with the datagram.
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
            ucred credentials {};
            std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
            message.sender = credentials.pid;
        }
    }
    return message;
}

}
