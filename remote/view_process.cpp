/*
 * Runs the remote view as a child process joined to the panel by a Unix socket pair, and feeds it
 * from a thread of its own. start spawns the child, reads its first frame to learn the port it
 * listens on or why it failed, then launches run. run loops over feed_once, which reads the view's
 * short requests and, while someone watches the page, pushes status, screen and table frames on a
 * schedule. When a feed step fails or a spawn fails, the child is ended and the next spawn waits a
 * pause that doubles up to kLongestPause. stop sets m_stopping under m_mutex, wakes and joins the
 * thread, then ends the child.
 */
#include "remote/view_process.h"

#include "remote/feed.h"
#include "remote/panel_content.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halcyr::remote {

namespace {

// The feed's end of the socket pair becomes descriptor 3 in the child, just after standard input,
// output and error.
constexpr int kFeedFd = 3;
// The view sends only short frames; anything longer breaks the feed.
constexpr std::size_t kMostFrameFromView = 256;
// How many rows are asked of the history and of the journal table on each send.
constexpr std::size_t kRows = 1000;
// Within what the view reads in one frame (FeedContent::kMostFrame).
constexpr std::size_t kMostExport = 64 * 1024 * 1024;

void say(const std::string& text) { std::fprintf(stderr, "HalcyrDryer: %s\n", text.c_str()); }

// Turns a waitpid status into words for the log: an exit gives "ended with status" and its code, a
// signal gives "was ended by" and the signal's description, anything else plain "ended".
std::string ended_how(int status)
{
    if (WIFEXITED(status))
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("was ended by ") + ::strsignal(WTERMSIG(status));
    return "ended";
}

}

ViewProcess::ViewProcess(PanelContent& content, Settings settings)
    : m_content(content)
    , m_settings(std::move(settings))
{
}

ViewProcess::~ViewProcess() { stop(); }

pid_t ViewProcess::pid() const
{
    std::lock_guard lock(m_mutex);
    return m_pid;
}

// Builds the command line from m_settings, starts the view and keeps the parent's end of the
// socket pair in m_fd; on failure both ends are closed and error holds the reason. Each successful
// spawn resets the read buffer, the start time and the send schedule.
bool ViewProcess::spawn(std::string& error)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("cannot make the remote view's feed: ") + std::strerror(errno);
        return false;
    }
    // An address with a colon is taken as IPv6 and bracketed: address "::" with port 8443 gives
    // the argument "[::]:8443".
    const bool v6 = m_settings.address.find(':') != std::string::npos;
    std::vector<std::string> args { m_settings.program, "--root", m_settings.root, "--listen",
        (v6 ? "[" + m_settings.address + "]" : m_settings.address) + ":" + std::to_string(m_settings.port) };
    // Both options go out when either file is set, so a lone certificate or key still reaches the
    // view, with the other value empty.
    if (!m_settings.cert_file.empty() || !m_settings.key_file.empty())
        args.insert(args.end(), { "--cert", m_settings.cert_file, "--key", m_settings.key_file });
    for (const std::string& name : m_settings.names)
        args.insert(args.end(), { "--name", name });
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kFeedFd);
    // The view's standard input reads /dev/null; its output and error stay those of the panel.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The panel's blocked and caught signals are not the view's.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // argv[0] is used as a path, since posix_spawn does not search PATH; rc carries the error
    // number itself rather than setting errno.
    const int rc = ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(ends[1]);
    if (rc != 0) {
        ::close(ends[0]);
        error = "cannot start " + m_settings.program + ": " + std::strerror(rc);
        return false;
    }
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard lock(m_mutex);
        m_pid = pid;
    }
    m_fd = ends[0];
    m_read_buffer.clear();
    m_started_at = Clock::now();
    // Zero time points are always in the past, so the first watched feed_once sends status, screen
    // and tables at once.
    m_next_status = m_next_screen = m_next_tables = {};
    return true;
}

// Closes the feed, then reaps the child: with kill_now false it polls waitpid every 20 ms for up
// to 2 s before SIGKILL, with kill_now true it checks once and kills. It then logs how the view
// ended, unless a stop is under way, and resets m_pause when the view had run at least kRanWell.
void ViewProcess::end_child(bool kill_now)
{
    if (m_fd >= 0) {
        // The view ends by itself once its feed closes.
        ::close(m_fd);
        m_fd = -1;
    }
    pid_t pid;
    {
        std::lock_guard lock(m_mutex);
        pid = m_pid;
        m_pid = -1;
    }
    // m_pid is -1 when there is no child, so a second call does nothing past closing.
    if (pid <= 0)
        return;
    int status = 0;
    bool gone = false;
    const auto until = Clock::now() + (kill_now ? std::chrono::milliseconds(0) : std::chrono::milliseconds(2000));
    // With a zero wait the loop still checks once, because waitpid runs before the time test.
    while (!(gone = ::waitpid(pid, &status, WNOHANG) == pid) && Clock::now() < until)
        ::usleep(20'000);
    if (!gone) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // Quiet only for a deliberate end (kill_now false while m_stopping); the feed thread's
    // kill_now calls always log.
    if (!kill_now && m_stopping)
        return;
    const auto ran = Clock::now() - m_started_at;
    // A view that ran five minutes before ending restarts after kFirstPause; one that ended after
    // three seconds keeps the pause run has doubled so far.
    if (ran >= kRanWell)
        m_pause = kFirstPause;
    say("the remote view " + ended_how(status) + "; starting it again in " + std::to_string(m_pause.count()) + " s");
}

// Waits up to wait for the view's first frame, polling 100 ms at a time. "listening" carries the
// port, kept in m_settings.port so restarts reuse it even when 0 first asked for any free port;
// "failed" carries the error. Any other frame, end of file, a read error, a rejected chunk or the
// timeout ends the child. The feed thread starts only on success.
bool ViewProcess::start(std::string& error, std::chrono::milliseconds wait)
{
    if (!spawn(error))
        return false;
    // Its first word: where it listens, or why it cannot.
    feed::FrameReader reader(kMostFrameFromView);
    const auto until = Clock::now() + wait;
    std::optional<feed::Frame> first;
    while (!first && Clock::now() < until) {
        pollfd p { m_fd, POLLIN, 0 };
        ::poll(&p, 1, 100);
        char chunk[512];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        // EAGAIN after a poll timeout just loops; a false add means the reader would not take the
        // bytes.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) || (n > 0 && !reader.add(std::string_view(chunk, static_cast<std::size_t>(n)))))
            break;
        first = reader.next();
    }
    if (!first || first->name != "listening") {
        error = first && first->name == "failed" ? first->body : "the remote view process did not start (" + m_settings.program + ")";
        m_stopping = true; // no restart for a view that cannot start
        end_child(false);
        m_stopping = false;
        return false;
    }
    // A body that is not a number gives port 0.
    m_settings.port = static_cast<unsigned>(std::strtoul(first->body.c_str(), nullptr, 10));
    m_thread = std::thread([this] { run(); });
    return true;
}

void ViewProcess::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && !m_thread.joinable())
            return;
        m_stopping = true;
    }
    // Wakes run from a restart pause, so join need not wait out as much as kLongestPause.
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // The feed thread has ended here, so m_fd is used by this thread alone.
    end_child(false);
}

// Writes one whole frame, waiting at most kFeedWait; false makes the feed thread end and restart
// the view.
bool ViewProcess::send(const std::string& name, const std::string& body)
{
    return feed::write_all(m_fd, feed::frame(name, body), kFeedWait);
}

// "watch" extends m_watched_until to now plus kWatchedFor; "csv" asks the panel content for an
// export named by the body and answers "csv" or "csv-error"; "failed" is logged; other names are
// ignored. False only when an answer cannot be sent.
bool ViewProcess::handle_frame(const std::string& name, const std::string& body, Clock::time_point now)
{
    if (name == "watch") {
        m_watched_until = now + kWatchedFor;
    } else if (name == "csv") {
        std::string csv;
        std::string why;
        if (!m_content.export_csv(body, csv, why))
            return send("csv-error", why);
        if (csv.size() > kMostExport)
            return send("csv-error", "the export is too large for the remote view; copy it with halcyr-export");
        return send("csv", csv);
    } else if (name == "failed") {
        say("the remote view cannot go on: " + body);
    }
    return true;
}

// One feed step: waits up to 200 ms for input, handles each complete frame in m_read_buffer, then
// sends what is due. False means the view closed, erred, sent too much or a broken frame, or a
// send failed.
bool ViewProcess::feed_once(Clock::time_point now)
{
    pollfd p { m_fd, POLLIN, 0 };
    ::poll(&p, 1, 200);
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char chunk[1024];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (n > 0) {
            m_read_buffer.append(chunk, static_cast<std::size_t>(n));
            // 16 frames of at most 256 bytes: a buffer over 4096 bytes ends the view.
            if (m_read_buffer.size() > 16 * kMostFrameFromView)
                return false; // the view says more than it ever should
        }
        // A fresh reader parses the whole buffer each time, so a partial frame left over is read
        // again once its rest arrives.
        feed::FrameReader reader(kMostFrameFromView);
        reader.add(m_read_buffer);
        std::size_t used = 0;
        while (std::optional<feed::Frame> f = reader.next()) {
            // Counts the bytes each frame took: name, one byte, the body length in decimal digits,
            // one byte, body; name "csv" with a 12-byte body counts 3+1+2+1+12 = 19.
            used += f->name.size() + 1 + std::to_string(f->body.size()).size() + 1 + f->body.size();
            if (!handle_frame(f->name, f->body, now))
                return false;
        }
        if (reader.broken())
            return false;
        m_read_buffer.erase(0, used);
    }
    // Unwatched, nothing is sent and the schedule stays put, so every due kind goes out right
    // after the next "watch".
    if (now >= m_watched_until)
        return true;
    if (now >= m_next_status) {
        m_next_status = now + std::chrono::seconds(1);
        if (!send("status", m_content.status_json()))
            return false;
    }
    if (now >= m_next_screen) {
        m_next_screen = now + std::chrono::seconds(1);
        // No screen from screen_png sends nothing and is no failure.
        if (std::string png; m_content.screen_png(png) && !send("screen", png))
            return false;
    }
    if (now >= m_next_tables) {
        m_next_tables = now + std::chrono::seconds(2);
        // A failed history send skips the journal send.
        if (!send("history", m_content.history_rows(kRows)) || !send("journal", m_content.journal_rows(kRows)))
            return false;
    }
    return true;
}

// Loops until m_stopping: without a feed it waits for restart_at, woken early by stop, then
// spawns; with one it runs feed_once. Each failure doubles m_pause up to kLongestPause: 1, 2, 4 …
// 32, then 60 s.
void ViewProcess::run()
{
    Clock::time_point restart_at {};
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_stopping)
                return;
            if (m_fd < 0 && Clock::now() < restart_at) {
                // Returns at restart_at or once stop sets m_stopping; continue rechecks both.
                m_wake.wait_until(lock, restart_at, [&] { return m_stopping; });
                continue;
            }
        }
        if (m_fd < 0) {
            std::string why;
            if (!spawn(why)) {
                say(why);
                restart_at = Clock::now() + m_pause;
                m_pause = std::min(m_pause * 2, kLongestPause);
                continue;
            }
        }
        if (!feed_once(Clock::now())) {
            // kill_now: a view that failed its feed gets no two-second grace.
            end_child(true);
            restart_at = Clock::now() + m_pause;
            m_pause = std::min(m_pause * 2, kLongestPause);
        }
    }
}

}
