#pragma once

#include "remote/feed.h"
#include "remote/remote_site.h"
#include "remote/web_server.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace halcyr::remote {

// The site's content in the remote view process: what the panel last sent
// over the feed, and the exports it makes when asked. Nothing here reads
// the panel's files or waits on the panel with the site's lock held.
class FeedContent final : public SiteContent {
public:
    // The largest frame the panel sends (a CSV export).
    static constexpr std::size_t kMostFrame = 96 * 1024 * 1024;
    // Older than this, the panel's status and screen are not shown as now.
    static constexpr std::chrono::seconds kFresh { 5 };
    static constexpr std::chrono::seconds kExportWait { 30 };

    FeedContent(int fd, SiteLock& lock);
    ~FeedContent() override;

    // Sends one frame to the panel; false when the panel is gone.
    bool send(std::string_view name, std::string_view body = {});
    // Reads the panel's frames until it closes the feed.
    void read_until_closed();

    std::string status_json() override;
    std::string history_json(std::size_t limit) override;
    std::string journal_json(std::size_t limit) override;
    bool export_csv(const std::string& kind, std::string& csv, std::string& why) override;
    bool screen_png(std::string& png) override;

private:
    using Clock = std::chrono::steady_clock;
    void watched(); // someone looks at the live page: the panel sends the screen and the tables

    int m_fd;
    SiteLock& m_lock;
    std::mutex m_send_mutex;
    std::mutex m_mutex;
    std::condition_variable m_export_done;
    std::string m_status;
    Clock::time_point m_status_at {};
    std::string m_screen;
    Clock::time_point m_screen_at {};
    std::string m_history;
    std::string m_journal;
    Clock::time_point m_watch_sent_at {};
    std::optional<std::pair<bool, std::string>> m_export; // ok, CSV or why
    bool m_closed = false;
    std::mutex m_export_mutex; // one export at a time
};

}
