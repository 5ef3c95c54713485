#pragma once

#include "sim/line_buffer.h"

#include <memory>
#include <string>
#include <vector>

namespace halcyr::sim {

// The Unix socket that outside scripts drive the simulator through: one
// command per line in, one reply line out, any number of clients.
class ControlServer {
public:
    struct Client {
        int fd = -1;
        LineBuffer input;
        std::string output; // replies not yet taken by the client
    };

    // A stale socket file (nobody listening) is replaced; a live one, or any
    // other kind of file, is refused.
    static std::unique_ptr<ControlServer> open(const std::string& path, std::string* error);
    ~ControlServer();

    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    int listen_fd() const { return m_listen; }
    void accept_clients();
    std::vector<Client>& clients() { return m_clients; }

    // Reads what a client sent; false when the client has gone.
    bool read_client(Client& client, std::vector<InputLine>& lines);
    // Writes what the client will take; false when the client has gone.
    bool flush_client(Client& client);
    void drop_closed();

private:
    ControlServer() = default;

    // A client that stops reading its replies is cut off rather than kept
    // with an ever longer backlog.
    static constexpr std::size_t kMaxBacklog = 1 << 20;

    int m_listen = -1;
    std::string m_path;
    std::vector<Client> m_clients;
};

}
