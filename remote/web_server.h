#pragma once

#include "remote/login_schedule.h"
#include "remote/remote_site.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct MHD_Daemon;
struct MHD_Connection;

namespace halcyr::remote {

// A line for the log: "remote view: ..." with the time, on standard error.
void log_line(const std::string& text);

// The site's lock: one request at a time uses the site. Slow work the site
// asks for (a password check, an export from the panel) lets it go meanwhile,
// so pages keep loading; the site keeps no reference across such a call.
class SiteLock {
public:
    std::unique_lock<std::mutex> hold() { return std::unique_lock(m_mutex); }
    // Called by the thread that holds the lock.
    template<typename F>
    auto released(F&& work)
    {
        m_mutex.unlock();
        struct Relock {
            std::mutex& m;
            ~Relock() { m.lock(); }
        } relock { m_mutex };
        return work();
    }

private:
    std::mutex m_mutex;
};

// Password checks in turn, as LoginSchedule says, on the threads that ask.
class LoginGate {
public:
    // Longest wait for a turn; past it the attempt is answered 429.
    static constexpr std::chrono::seconds kMostWait { 6 };

    explicit LoginGate(std::function<LoginSchedule::Ms()> now);
    // Waits for a turn: a ticket, or nothing when refused.
    std::optional<std::uint64_t> enter(const std::string& address);
    void leave(std::uint64_t ticket, const std::string& address, LoginSchedule::Outcome outcome);

private:
    std::function<LoginSchedule::Ms()> m_now;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    LoginSchedule m_schedule;
    int m_refused = 0;
    std::chrono::steady_clock::time_point m_refused_noted_at {};
};

// Serves a RemoteSite with libmicrohttpd, a thread per connection, within
// fixed limits: a client cannot hold more than its share of connections,
// memory or time, and what is over a limit is refused at once.
class WebServer {
public:
    struct Limits {
        unsigned most_connections = 64;
        unsigned most_per_address = 16;
        std::chrono::seconds idle { 10 };
        std::chrono::seconds headers { 10 }; // from the connection or the last answer to a whole request head
        std::chrono::seconds body { 10 };    // from the request head to its whole body
        std::size_t connection_memory = 16 * 1024; // request line and headers, and the answer's head
        std::size_t most_body = 4 * 1024;
    };
    struct Listen {
        std::string address = "127.0.0.1";
        unsigned port = 0;
        std::string cert_pem; // both given: HTTPS
        std::string key_pem;
    };

    WebServer(RemoteSite& site, SiteLock& lock, LoginGate& gate, Limits limits);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool start(const Listen& listen, std::string& error);
    void stop();
    unsigned port() const { return m_port; }

    // libmicrohttpd's callbacks.
    struct Request;
    int answer(MHD_Connection* connection, const char* url, const char* method, const char* upload, std::size_t* upload_size, void** state);
    void connection_started(MHD_Connection* connection, void** socket_state);
    void connection_closed(void** socket_state);
    void request_done(MHD_Connection* connection, void** state);

private:
    struct Watched;
    void watch_deadlines();
    void set_deadline(MHD_Connection* connection, std::optional<std::chrono::steady_clock::time_point> when);

    RemoteSite& m_site;
    SiteLock& m_lock;
    LoginGate& m_gate;
    Limits m_limits;
    MHD_Daemon* m_daemon = nullptr;
    unsigned m_port = 0;

    // Connections whose request head or body must arrive by a time.
    std::mutex m_watch_mutex;
    std::condition_variable m_watch_stop;
    bool m_stopping = false;
    std::map<MHD_Connection*, std::shared_ptr<Watched>> m_watched;
    std::thread m_watchdog;
};

}
