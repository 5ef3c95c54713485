/*
 * Runs a mosquitto broker as a child process for the end-to-end tests and gives tests a
 * libmosquitto client to watch and drive it. BrokerProcess writes its ACL and configuration into
 * its temporary folder when constructed, may append a TLS listener, and start() makes the password
 * file once, spawns the broker and polls until each configured port takes a TCP connection.
 * MqttClient runs libmosquitto's network loop on a thread of its own. Its static callbacks find
 * the object through the userdata pointer and record connection, messages and acknowledgements
 * under one mutex, which connect(), publish() and received() poll or copy on the test's thread.
 */
#include "broker_process.h"

#include "support/child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halcyr::testing {

using namespace std::chrono_literals;

namespace {

// Spawns the program with its output going to the log and gives it up to 10 s; true only when it
// was spawned, exited in time and returned 0, so a timeout or a death by signal counts as failure.
bool run_to_end(const std::vector<std::string>& args, const std::string& log)
{
    const pid_t pid = spawn_program(args, log);
    int status = 0;
    // The && chain keeps the order: WIFEXITED reads status only after has_exited has filled it.
    return pid > 0 && eventually([&] { return has_exited(pid, &status); }, 10s) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool accepts_connections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Makes mosquitto_lib_init run once, however many MqttClient objects the process creates.
std::once_flag s_library;

}

// Binding to port 0 lets the kernel pick an unused loopback port, read back with getsockname. The
// socket is closed before returning, so the port is free only at that moment. Returns 0 when bind
// or getsockname fails.
int free_loopback_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

BrokerProcess::BrokerProcess()
{
    // Chosen once here, so every later start() listens on the same port.
    m_port = free_loopback_port();
    const std::string dir = m_folder.str();
    // In a pattern line %u stands for the connecting username, so dryer-1 may write under
    // halcyr/dryer-1/ and homeassistant/<any>/dryer-1/ but never under dryer-2's prefix; reader
    // may read every topic.
    std::ofstream(dir + "/acl") << "user reader\ntopic read #\n\n"
                                << "pattern write halcyr/%u/#\npattern write homeassistant/+/%u/#\n";
    // Persistence in the folder keeps sessions and queued QoS 1 messages across a stop and start;
    // the log lines go to stderr, which start() sends to broker.log.
    std::ofstream conf(dir + "/mosquitto.conf");
    conf << "listener " << m_port << " 127.0.0.1\n"
         << "allow_anonymous false\n"
         << "password_file " << dir << "/passwords\n"
         << "acl_file " << dir << "/acl\n"
         << "persistence true\npersistence_location " << dir << "/\n"
         << "log_dest stderr\nlog_type error\nlog_type warning\nlog_type notice\n";
    // Run as root, the broker would take on the mosquitto user, which cannot read the test's folder.
    if (::geteuid() == 0)
        conf << "user root\n";
}

// Appends a second listener block; the broker reads the file only when it starts, so this takes
// effect at the next start(). The one certificate is both CA file and server certificate, which
// fits a self-signed one.
void BrokerProcess::add_tls_listener(const std::string& cert, const std::string& key)
{
    m_tls_port = free_loopback_port();
    std::ofstream(m_folder.str() + "/mosquitto.conf", std::ios::app)
        << "listener " << m_tls_port << " 127.0.0.1\ncafile " << cert << "\ncertfile " << cert << "\nkeyfile " << key << "\n";
}

bool BrokerProcess::start()
{
    const std::string dir = m_folder.str();
    // Empty build-time paths mean the tools were not found; the test fails with an install hint
    // instead of spawning nothing.
    if (std::string(MOSQUITTO_PATH).empty() || std::string(MOSQUITTO_PASSWD_PATH).empty()) {
        std::fprintf(stderr, "the mosquitto broker is missing: apt-get install mosquitto (scripts/packages.txt)\n");
        return false;
    }
    // Made only on the first start, so a restart keeps it. -c creates the file with reader; each
    // dryer is then added with the password "pw-" plus its name, and the chain stops at the first
    // failure.
    if (!file_exists(dir + "/passwords")) {
        bool made = run_to_end({ MOSQUITTO_PASSWD_PATH, "-c", "-b", dir + "/passwords", "reader", "pw-reader" }, dir + "/passwd.log");
        for (const char* user : { "dryer-1", "dryer-2" })
            made = made && run_to_end({ MOSQUITTO_PASSWD_PATH, "-b", dir + "/passwords", user, std::string("pw-") + user }, dir + "/passwd.log");
        if (!made)
            return false;
    }
    m_pid = spawn_program({ MOSQUITTO_PATH, "-c", dir + "/mosquitto.conf" }, dir + "/broker.log");
    // Up to 5 s until the plain port, and the TLS port when one was added, both take a TCP
    // connection.
    return m_pid > 0 && eventually([&] { return accepts_connections(m_port) && (m_tls_port == 0 || accepts_connections(m_tls_port)); }, 5s);
}

void BrokerProcess::stop()
{
    // Ends the child only when one runs. Resetting the pid makes a second stop, or the destructor
    // after stop, do nothing.
    if (m_pid > 0)
        end_program(m_pid);
    m_pid = -1;
}

std::string BrokerProcess::log() const { return read_file(m_folder.str() + "/broker.log"); }

MqttClient::MqttClient(const std::string& id, const std::string& user, const std::string& password)
{
    std::call_once(s_library, [] { mosquitto_lib_init(); });
    // Clean session is false, so with a fixed id the broker keeps this client's subscriptions and
    // queued messages while it is away. `this` is the userdata the static callbacks cast back.
    m_mosq = mosquitto_new(id.c_str(), false, this);
    mosquitto_username_pw_set(m_mosq, user.c_str(), password.c_str());
    mosquitto_connect_callback_set(m_mosq, &MqttClient::on_connect);
    mosquitto_message_callback_set(m_mosq, &MqttClient::on_message);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::on_publish);
    // A reconnect delay of 1 s without backoff brings the client back soon after a broker restart.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
}

MqttClient::~MqttClient()
{
    // Disconnecting first lets the loop thread end; it is then force-stopped and joined before the
    // handle the callbacks use is freed.
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

bool MqttClient::connect(int port, const std::string& filter)
{
    // Stored before the loop starts, since on_connect reads it on the loop thread.
    m_filter = filter;
    if (mosquitto_connect_async(m_mosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS || mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS)
        return false;
    // connect_async returns before the handshake; this waits up to 5 s for on_connect to set
    // m_connected.
    return eventually(
        [&] {
            std::lock_guard lock(m_mutex);
            return m_connected;
        },
        5s);
}

void MqttClient::on_connect(struct mosquitto* mosq, void* self, int rc)
{
    auto* c = static_cast<MqttClient*>(self);
    // Runs after every CONNACK, reconnects included, so the subscription is renewed each time. A
    // refused login (nonzero rc) leaves m_connected false and connect() times out. An empty filter
    // subscribes to nothing.
    if (rc != 0)
        return;
    if (!c->m_filter.empty())
        mosquitto_subscribe(mosq, nullptr, c->m_filter.c_str(), 1);
    std::lock_guard lock(c->m_mutex);
    c->m_connected = true;
}

void MqttClient::on_message(struct mosquitto*, void* self, const struct mosquitto_message* message)
{
    auto* c = static_cast<MqttClient*>(self);
    std::lock_guard lock(c->m_mutex);
    // Copies topic, payload (by its length, not up to a NUL) and retain flag, since libmosquitto
    // frees the message once the callback returns.
    c->m_received.push_back({ message->topic, std::string(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen)),
        message->retain });
}

void MqttClient::on_publish(struct mosquitto*, void* self, int mid)
{
    auto* c = static_cast<MqttClient*>(self);
    std::lock_guard lock(c->m_mutex);
    // Each publish id the broker has acknowledged.
    c->m_acked.push_back(mid);
}

bool MqttClient::publish(const std::string& topic, const std::string& payload)
{
    int mid = 0;
    // QoS 1, not retained. The mid filled in here is looked for in m_acked for up to 5 s, so true
    // means the broker acknowledged this publish.
    if (mosquitto_publish(m_mosq, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false) != MOSQ_ERR_SUCCESS)
        return false;
    return eventually(
        [&] {
            std::lock_guard lock(m_mutex);
            return std::find(m_acked.begin(), m_acked.end(), mid) != m_acked.end();
        },
        5s);
}

std::vector<MqttClient::Received> MqttClient::received()
{
    // A copy taken under the lock, so the caller iterates while the loop thread keeps appending.
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<std::string> MqttClient::payloads(const std::string& topic)
{
    std::vector<std::string> out;
    for (const Received& r : received())
        if (r.topic == topic)
            out.push_back(r.payload);
    return out;
}

}
