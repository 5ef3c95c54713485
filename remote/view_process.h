#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace halcyr::remote {

class PanelContent;

// The remote view's process, seen from the panel: started beside the panel
// with one end of a socket pair (see feed.h), fed from a thread of the
// panel's own, and started again, after a pause that grows while it keeps
// failing, whenever it ends or stops reading. Nothing the view process does
// can block the user-interface or link threads: the feed thread waits on it
// at most a few seconds, then ends it.
class ViewProcess {
public:
    struct Settings {
        std::string program;       // halcyr-remote-view
        std::string root;
        std::string address;       // "127.0.0.1", "::"
        unsigned port = 0;         // 0: any free port, kept for the restarts
        std::string cert_file;     // both given: HTTPS
        std::string key_file;
        std::vector<std::string> names; // host names it also answers to
    };

    // Someone looked at the page this recently: the panel sends the screen and the tables.
    static constexpr std::chrono::seconds kWatchedFor { 10 };
    // The view's writes and reads on the feed wait no longer than this.
    static constexpr std::chrono::seconds kFeedWait { 5 };
    static constexpr std::chrono::seconds kFirstPause { 1 };
    static constexpr std::chrono::seconds kLongestPause { 60 };
    // A view that ran this long had not been failing: the pause starts afresh.
    static constexpr std::chrono::seconds kRanWell { 60 };

    ViewProcess(PanelContent& content, Settings settings);
    ~ViewProcess();
    ViewProcess(const ViewProcess&) = delete;
    ViewProcess& operator=(const ViewProcess&) = delete;

    // Starts the view and waits for it to listen: false with the reason
    // when it cannot (no password, the port taken, a bad certificate).
    bool start(std::string& error, std::chrono::milliseconds wait = std::chrono::seconds(15));
    void stop();

    unsigned port() const { return m_settings.port; }
    pid_t pid() const;

private:
    using Clock = std::chrono::steady_clock;

    bool spawn(std::string& error);
    void end_child(bool kill_now);
    void run();
    bool feed_once(Clock::time_point now);
    bool handle_frame(const std::string& name, const std::string& body, Clock::time_point now);
    bool send(const std::string& name, const std::string& body);

    PanelContent& m_content;
    Settings m_settings;
    int m_fd = -1;
    pid_t m_pid = -1;
    mutable std::mutex m_mutex; // m_pid, m_stopping
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;

    // The feed thread's own.
    std::string m_read_buffer;
    Clock::time_point m_started_at {};
    Clock::time_point m_watched_until {};
    Clock::time_point m_next_status {};
    Clock::time_point m_next_screen {};
    Clock::time_point m_next_tables {};
    std::chrono::seconds m_pause = kFirstPause;
};

}
