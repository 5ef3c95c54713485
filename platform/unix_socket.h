#pragma once

#include <string>

#include <sys/un.h>

namespace halcyr::platform {

// Socket files of the panel and the simulator: the address, whether a
// program is behind one, and a listener only its own user may reach.

// The address of the socket file `path`; false when the path is empty,
// holds a NUL or does not fit.
bool unix_socket_address(const std::string& path, sockaddr_un& address);

// Whether a program accepts connections at `address`. A full backlog is a
// live listener too; never blocks.
bool someone_listens(const sockaddr_un& address);

// A non-blocking listening socket bound at `address`, its file born with
// mode 0600 (never chmod-ed afterwards, so nobody else can connect in
// between). -1 with errno set when it cannot; a file it made is removed.
int listen_privately(const sockaddr_un& address, int backlog = 16);

}
