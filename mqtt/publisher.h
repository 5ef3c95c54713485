#pragma once

#include "link/status_image.h"
#include "mqtt/credentials.h"
#include "mqtt/names.h"
#include "mqtt/outbox.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct mosquitto;

namespace halcyr::mqtt {

struct PublisherSettings {
    BrokerUrl broker;
    std::string url;     // as given, for log lines
    std::string ca_file; // mqtts: the broker's CA; empty: the system's
    Topics topics { "halcyr", "dryer" };
    Credentials credentials;
    bool discovery = false;
    std::filesystem::path marks_file;   // what the broker acknowledged
    std::filesystem::path history_file; // the shutdown history
    std::filesystem::path journal_file; // the change journal
};

// What the status message is made of, taken on the publisher's thread.
struct StatusSnapshot {
    link::StatusImage image;
    bool link_up = false;
    std::string panel_time; // 'YYYY-MM-DD HH:MM:SS'
};
using StatusSource = std::function<StatusSnapshot()>;
using Log = std::function<void(const std::string&)>;

// Publishes the panel's status, warnings and journal entries to a broker,
// all on a thread of its own: nothing here is ever waited for by the
// user-interface or link thread. A broker that is away, slow or refusing
// is tried again every few seconds, with one log line each time the state
// (or the reason) changes.
class Publisher {
public:
    Publisher(PublisherSettings settings, StatusSource status, Log log);
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    void start();
    // Publishes online=false (waiting up to a second for the broker to take
    // it), disconnects and ends the thread.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Stream;

    void run();
    void load_marks();
    void save_marks();
    void connect();
    void drop(const std::string& reason);
    void tell(const std::string& state);
    void on_connected();
    void pump(Clock::time_point now);
    void publish_status(Clock::time_point now);
    void pump_stream(Stream& stream, Clock::time_point now);
    void finish();

    static void on_connect(struct mosquitto*, void* self, int rc);
    static void on_disconnect(struct mosquitto*, void* self, int rc);
    static void on_publish(struct mosquitto*, void* self, int mid);

    PublisherSettings m_settings;
    StatusSource m_status;
    Log m_log;

    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::mutex m_wait_mutex;
    std::condition_variable m_wake;

    // The publisher thread's own.
    struct mosquitto* m_mosq = nullptr;
    bool m_connected = false;
    int m_refused = 0;     // the broker's CONNACK code when it refused
    int m_dropped = -1;    // the disconnect's reason once the connection went
    int m_final_mid = -1;  // online=false of a clean stop
    bool m_final_acked = false;
    Clock::time_point m_connect_started {};
    Clock::time_point m_retry_at {};
    std::chrono::seconds m_retry_delay { 1 };
    std::string m_last_state;

    Clock::time_point m_checked_at {};
    Clock::time_point m_status_at {};
    bool m_status_sent = false;
    std::string m_status_members;
    int m_discovery_shape = -1; // units and plenums of the discovery published

    Marks m_marks;
    bool m_marks_dirty = false;
    std::string m_marks_error; // the last failure to keep them, said once
    std::unique_ptr<Stream> m_warnings;
    std::unique_ptr<Stream> m_journal;
};

}
