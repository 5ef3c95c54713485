/*
 * Holds the panel's latest feed frames and answers the site's content requests from them.
 * read_until_closed() stores each frame by name under m_mutex and wakes export waiters. The
 * getters copy under the same mutex, and refuse status and screen once they are older than kFresh.
 * send() serializes writes, watched() limits "watch" frames to one per two seconds, and
 * export_csv() waits for the panel's CSV with the site lock released.
 */
#include "remote/feed_content.h"

#include <cerrno>
#include <unistd.h>

namespace halcyr::remote {

FeedContent::FeedContent(int fd, SiteLock& lock)
    : m_fd(fd)
    , m_lock(lock)
{
}

FeedContent::~FeedContent() = default;

bool FeedContent::send(std::string_view name, std::string_view body)
{
    std::lock_guard lock(m_send_mutex);
    // The whole frame goes out under m_send_mutex, so frames from several threads never
    // interleave.
    return feed::write_all(m_fd, feed::frame(name, body), std::chrono::seconds(5));
}

void FeedContent::read_until_closed()
{
    feed::FrameReader reader(kMostFrame);
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, a read error or an overlong buffer ends the loop.
        if (n <= 0 || !reader.add(std::string_view(chunk.data(), static_cast<std::size_t>(n))))
            break;
        // One read may carry several frames, so all complete ones are taken before reading again;
        // unknown names are ignored.
        while (std::optional<feed::Frame> f = reader.next()) {
            std::lock_guard lock(m_mutex);
            if (f->name == "status") {
                m_status = std::move(f->body);
                m_status_at = Clock::now();
            } else if (f->name == "screen") {
                m_screen = std::move(f->body);
                m_screen_at = Clock::now();
            } else if (f->name == "history") {
                m_history = std::move(f->body);
            } else if (f->name == "journal") {
                m_journal = std::move(f->body);
            } else if (f->name == "csv" || f->name == "csv-error") {
                // A "csv" body is the export and a "csv-error" body is the reason: stored as
                // (true, body) or (false, body).
                m_export.emplace(f->name == "csv", std::move(f->body));
                m_export_done.notify_all();
            }
        }
        if (reader.broken())
            break;
    }
    std::lock_guard lock(m_mutex);
    // Marking the feed closed lets a waiting export_csv() return at once instead of waiting out
    // kExportWait.
    m_closed = true;
    m_export_done.notify_all();
}

void FeedContent::watched()
{
    {
        std::lock_guard lock(m_mutex);
        if (Clock::now() - m_watch_sent_at < std::chrono::seconds(2))
            return;
        m_watch_sent_at = Clock::now();
    }
    // Sent after m_mutex is released, so a slow write does not hold up the getters; the timestamp
    // set above keeps concurrent pages to one watch.
    send("watch");
}

std::string FeedContent::status_json()
{
    std::lock_guard lock(m_mutex);
    if (m_status.empty() || Clock::now() - m_status_at > kFresh)
        return "{\"error\":\"the panel is not answering\"}";
    return m_status;
}

std::string FeedContent::history_json(std::size_t limit)
{
    watched();
    std::lock_guard lock(m_mutex);
    return feed::entries_json(m_history, limit);
}

std::string FeedContent::journal_json(std::size_t limit)
{
    watched();
    std::lock_guard lock(m_mutex);
    return feed::entries_json(m_journal, limit);
}

bool FeedContent::screen_png(std::string& png)
{
    watched();
    std::lock_guard lock(m_mutex);
    if (m_screen.empty() || Clock::now() - m_screen_at > kFresh)
        return false;
    png = m_screen;
    return true;
}

bool FeedContent::export_csv(const std::string& kind, std::string& csv, std::string& why)
{
    // The panel makes the export; pages keep loading meanwhile.
    return m_lock.released([&] {
        // One export in flight at a time, so no other request can take its reply.
        std::lock_guard one(m_export_mutex);
        {
            std::lock_guard lock(m_mutex);
            // A late reply to an earlier, timed-out request is dropped before asking.
            m_export.reset();
        }
        if (!send("csv", kind)) {
            why = "the panel is not answering";
            return false;
        }
        std::unique_lock lock(m_mutex);
        // Gives up after kExportWait, or when the feed closed with no reply.
        if (!m_export_done.wait_for(lock, kExportWait, [&] { return m_export.has_value() || m_closed; }) || !m_export) {
            why = "the panel did not make the export in time";
            return false;
        }
        auto [ok, text] = std::move(*m_export);
        m_export.reset();
        (ok ? csv : why) = std::move(text);
        return ok;
    });
}

}
