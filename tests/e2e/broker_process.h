#pragma once

#include "support/temp_folder.h"

#include <mosquitto.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace halcyr::testing {

// A mosquitto broker on a free loopback port, with a configuration, a
// password file and an ACL made for the test: users dryer-1 and dryer-2
// (passwords "pw-dryer-1", "pw-dryer-2") may each write only under their
// own prefix, "reader" reads everything. It keeps its sessions across a
// stop and start, so a subscriber that was away gets what came meanwhile.
class BrokerProcess {
public:
    BrokerProcess();
    ~BrokerProcess() { stop(); }
    BrokerProcess(const BrokerProcess&) = delete;
    BrokerProcess& operator=(const BrokerProcess&) = delete;

    // A second listener on a port of its own that speaks TLS with this
    // certificate and key (PEM), from the next start on.
    void add_tls_listener(const std::string& cert, const std::string& key);
    int tls_port() const { return m_tls_port; }

    // Starts it (again, on the same port) and waits until it takes connections.
    bool start();
    void stop();

    int port() const { return m_port; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(m_port); }
    std::string log() const;

private:
    TempFolder m_folder { "halcyr-broker" };
    int m_port = 0;
    int m_tls_port = 0;
    pid_t m_pid = -1;
};

// A port on 127.0.0.1 that nothing listens on at the moment.
int free_loopback_port();

// A client of the broker on libmosquitto's own thread.
class MqttClient {
public:
    struct Received {
        std::string topic;
        std::string payload;
        bool retained = false;
    };

    MqttClient(const std::string& id, const std::string& user, const std::string& password);
    ~MqttClient();
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Connects (keeping its session at the broker) and subscribes to `filter` with QoS 1.
    bool connect(int port, const std::string& filter);
    // Publishes with QoS 1 and waits for the broker's acknowledgement.
    bool publish(const std::string& topic, const std::string& payload);

    std::vector<Received> received();
    // Payloads on one topic, in the order they came.
    std::vector<std::string> payloads(const std::string& topic);

private:
    static void on_connect(struct mosquitto*, void* self, int rc);
    static void on_message(struct mosquitto*, void* self, const struct mosquitto_message* message);
    static void on_publish(struct mosquitto*, void* self, int mid);

    struct mosquitto* m_mosq = nullptr;
    std::string m_filter;
    std::mutex m_mutex;
    std::vector<Received> m_received;
    bool m_connected = false;
    std::vector<int> m_acked;
};

}
