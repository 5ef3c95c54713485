// The remote view against hostile clients, with the panel started as a
// kiosk might be: 1,024 descriptors and 1 GB of address space. Whatever the
// clients do, the panel keeps its clock going out every second, opens its
// screens, records a warning in its history and stays within its memory;
// the owner still logs in during a login flood; and afterwards the view
// serves again.

#include "panel_and_sim.h"

#include "warnings/history_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halcyr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The same password is stored in SetUp. Only the owner's login during the flood uses it; the flood
// threads never do.
constexpr const char* kPassword = "harvest-moon-42";
// The panel's resident memory while the view is attacked: it runs at about
// 30 MB offscreen, and nothing a web client does may add to it.
#ifdef __SANITIZE_ADDRESS__
// Under AddressSanitizer freed memory waits in its quarantine (256 MB at
// most) before it is used again: only a growth past that is the panel's.
constexpr long kMostPanelRssKb = (80 + 256) * 1024;
#else
// The limit, in kB as /proc reports VmRSS, is 80 * 1024 = 81,920 kB. It is checked against the
// panel's largest sample during each attack.
constexpr long kMostPanelRssKb = 80 * 1024;
#endif

// A TCP connection to the view from `from` (an address in 127.0.0.0/8); -1 when refused.
int connect_from(const std::string& from, int port)
{
    // SOCK_CLOEXEC keeps these descriptors out of the programs this test spawns.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Binding to `from` before connecting makes the connection come from that loopback address, so
    // the view sees separate clients. Any failure closes the socket and reports -1.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends what the socket takes within `timeout`; the bytes sent.
std::size_t send_for(int fd, std::string_view bytes, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    std::size_t sent = 0;
    // Polls in 50 ms slices, so the deadline is still checked when the socket never becomes
    // writable; a poll timeout just loops again.
    while (sent < bytes.size() && Clock::now() < until) {
        pollfd p { fd, POLLOUT, 0 };
        if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLOUT))
            continue;
        // MSG_NOSIGNAL turns a reset by the peer into an error instead of a SIGPIPE that would end
        // the test. An error or zero ends the loop, returning what was sent so far.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

// The status of the answer's first line: 0 when none came within
// `timeout`, -1 when the server closed the connection without one.
int read_status(int fd, std::chrono::milliseconds timeout)
{
    std::string got;
    const auto until = Clock::now() + timeout;
    // Reads until the status line's CRLF arrives or the deadline passes.
    while (got.find("\r\n") == std::string::npos && Clock::now() < until) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char chunk[512];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        // A close or failed read gives -1 only when nothing arrived; a partial answer counts as
        // none (0).
        if (n <= 0)
            return got.empty() ? -1 : 0;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    // In "HTTP/1.1 413 Payload Too Large" the code starts at offset 9, so atoi gives 413. Fewer
    // than 12 bytes cannot hold "HTTP/1.x NNN", and such answers count as 0.
    if (got.rfind("HTTP/1.", 0) != 0 || got.size() < 12)
        return 0;
    return std::atoi(got.c_str() + 9);
}

// One request on a connection of its own: the answer's status (see read_status).
int request(const std::string& from, int port, const std::string& bytes, std::chrono::milliseconds timeout = 10s)
{
    // A refused connection reports -1, the same value as a connection closed without an answer.
    const int fd = connect_from(from, port);
    if (fd < 0)
        return -1;
    // The send's result is ignored, so a server that cuts the request short still has its answer
    // read.
    send_for(fd, bytes, timeout);
    const int status = read_status(fd, timeout);
    ::close(fd);
    return status;
}

// The Host a browser sends for the view on 127.0.0.1 (the view answers no other).
std::string host_line(int port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

// A login from the view's own page.
std::string login_request(int port, const std::string& password)
{
    // Origin names the view's own host and port. Connection: close has the server end the
    // connection after it answers.
    const std::string body = "password=" + password;
    return "POST /login HTTP/1.1\r\n" + host_line(port) + "Origin: http://127.0.0.1:" + std::to_string(port)
        + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The view's process: the panel's one child (started by any of its threads).
pid_t child_of(pid_t parent)
{
    // The error_code keeps a missing /proc entry, such as a panel that is gone, from throwing. The
    // loop then runs no times and the result is -1.
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", ec)) {
        // Each thread's children file lists the processes that thread started, so every task is
        // checked and the first pid found is returned.
        std::ifstream in(task.path() / "children");
        pid_t child = -1;
        if (in >> child)
            return child;
    }
    return -1;
}

long rss_kb(pid_t pid)
{
    // Returns -1 when the process or its VmRSS line is missing, for example when child_of found no
    // view. atol skips the spaces after "VmRSS:" and stops at " kB".
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// What a hostile client saw: answer status -> count.
class Tally {
public:
    // Several attack threads add at the same time, hence the lock.
    void add(int status)
    {
        std::lock_guard lock(m_mutex);
        ++m_counts[status];
    }
    std::map<int, int> counts()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so the checks can use operator[] (which inserts zero counts) without
        // holding the lock.
        return m_counts;
    }
    std::string text()
    {
        std::string out;
        // Statuses print in ascending order. -2 (could not connect) prints as "-2", -1 as "closed"
        // and 0 as "no answer".
        for (const auto& [status, n] : counts())
            out += (status == -1 ? std::string("closed") : status == 0 ? std::string("no answer") : std::to_string(status)) + " x" + std::to_string(n) + " ";
        return out;
    }

private:
    std::mutex m_mutex;
    std::map<int, int> m_counts;
};

// A hostile client: runs on threads of its own until `stop`, keeping what it opened until then.
struct Attack {
    // The name also labels the SCOPED_TRACE and the summary line.
    const char* name;
    // The number of threads that run `run`, each with its own index and its own kept vector.
    int threads;
    // Receives the view's port, the thread index, the stop flag, the shared tally, and this
    // thread's list of descriptors, which the test closes after joining.
    std::function<void(int port, int thread, const std::atomic<bool>& stop, Tally& tally, std::vector<int>& kept)> run;
    // What the tally must show.
    std::function<void(Tally& tally)> check;
};

void until_stopped(const std::atomic<bool>& stop, const std::function<void()>& once)
{
    // Calls `once` repeatedly until stop. For the variants that only sleep, this holds the thread,
    // and the connections it kept, open.
    while (!stop)
        once();
}

const std::vector<Attack>& attacks()
{
    // A function-local static, built once on the first call.
    static const std::vector<Attack> all {
        { "1,100 idle connections", 1,
            [](int port, int, const std::atomic<bool>& stop, Tally& tally, std::vector<int>& kept) {
                // 1,100 connections exceed the panel's limit of 1,024 descriptors. Refused
                // connections are simply not kept.
                for (int i = 0; i < 1100 && !stop; ++i) {
                    const int fd = connect_from("127.0.0.1", port);
                    if (fd >= 0)
                        kept.push_back(fd);
                }
                // After a second the view has had time to close what it will not keep. A readable
                // socket whose recv returns 0 or an error is counted as closed (-1); any other
                // socket is counted as still open (0).
                std::this_thread::sleep_for(1s);
                for (int fd : kept) {
                    pollfd p { fd, POLLIN, 0 };
                    char c;
                    const bool closed = ::poll(&p, 1, 0) > 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
                    tally.add(closed ? -1 : 0);
                }
                // Holds the kept connections open while the panel's own work is checked.
                until_stopped(stop, [] { std::this_thread::sleep_for(50ms); });
            },
            [](Tally& tally) {
                // The rest were refused at once: the view keeps no more than its per-address share.
                EXPECT_LE(tally.counts()[0], 16) << tally.text();
            } },
        { "2 MB bodies", 4,
            [](int port, int thread, const std::atomic<bool>& stop, Tally& tally, std::vector<int>&) {
                // A 2 MiB body. Even threads declare it with Content-Length; odd threads send it
                // as one chunk of hex size 200000, which is 2,097,152 bytes, so both framings are
                // tried.
                const std::string body(2 * 1024 * 1024, 'x');
                until_stopped(stop, [&] {
                    const int fd = connect_from("127.0.0.1", port);
                    // -2 marks a connection that could not be made, kept apart from -1, which is a
                    // close after connecting.
                    if (fd < 0)
                        return tally.add(-2);
                    const std::string head = thread % 2 == 0
                        ? "POST /login HTTP/1.1\r\n" + host_line(port) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"
                        : "POST /login HTTP/1.1\r\n" + host_line(port) + "Transfer-Encoding: chunked\r\n\r\n200000\r\n";
                    send_for(fd, head + body, 2s);
                    tally.add(read_status(fd, 3s));
                    ::close(fd);
                });
            },
            [](Tally& tally) {
                auto counts = tally.counts();
                EXPECT_GT(counts[413], 0) << "a declared length past the limit is answered 413: " << tally.text();
                // A 200, 303 or 401, or no answer at all, would mean the server went on to read
                // the whole body.
                EXPECT_EQ(counts[200] + counts[303] + counts[401] + counts[0], 0) << "never read whole: " << tally.text();
            } },
        { "64 KiB URL and header", 4,
            [](int port, int thread, const std::atomic<bool>& stop, Tally& tally, std::vector<int>&) {
                // Even threads put the 64 KiB into the request target; odd threads put it into one
                // header field.
                const std::string filler(64 * 1024, 'a');
                const std::string bytes = thread % 2 == 0 ? "GET /" + filler + " HTTP/1.1\r\n" + host_line(port) + "\r\n"
                                                          : "GET / HTTP/1.1\r\n" + host_line(port) + "X-Filler: " + filler + "\r\n\r\n";
                until_stopped(stop, [&] { tally.add(request("127.0.0.1", port, bytes, 3s)); });
            },
            [](Tally& tally) {
                auto counts = tally.counts();
                // 414 is the answer to the long target and 431 the answer to the long header; at
                // least one must appear.
                EXPECT_GT(counts[414] + counts[431], 0) << tally.text();
                EXPECT_EQ(counts[200] + counts[404] + counts[0], 0) << "never read whole: " << tally.text();
            } },
        { "100,000 pipelined GETs never read", 2,
            [](int port, int, const std::atomic<bool>& stop, Tally& tally, std::vector<int>& kept) {
                std::string gets;
                // 100,000 requests of about 50 bytes each, several MB in all, sent without reading
                // any answer.
                for (int i = 0; i < 100'000; ++i)
                    gets += "GET /api/status HTTP/1.1\r\n" + host_line(port) + "\r\n";
                const int fd = connect_from("127.0.0.1", port);
                if (fd < 0)
                    return tally.add(-2);
                kept.push_back(fd);
                // The server stops reading once its answers wait: most of these stay unsent.
                const std::size_t sent = send_for(fd, gets, 3s);
                // 1 records that every byte went out within 3 s and 2 that the send stalled. The
                // check fails on any 1.
                tally.add(sent == gets.size() ? 1 : 2);
                until_stopped(stop, [] { std::this_thread::sleep_for(50ms); });
            },
            [](Tally& tally) { EXPECT_EQ(tally.counts()[1], 0) << "the server took all 100,000 requests without sending: " << tally.text(); } },
        { "login flood from 20 addresses", 20,
            [](int port, int thread, const std::atomic<bool>& stop, Tally& tally, std::vector<int>&) {
                const std::string from = "127.0.0." + std::to_string(2 + thread);
                int n = 0;
                until_stopped(stop, [&] { tally.add(request(from, port, login_request(port, "guess-" + std::to_string(++n)), 10s)); });
            },
            [](Tally& tally) {
                auto counts = tally.counts();
                // No guess may log in (303), and some guesses must be answered 401 rather than all
                // being dropped.
                EXPECT_EQ(counts[303], 0) << tally.text();
                EXPECT_GT(counts[401], 0) << tally.text();
            } },
    };
    return all;
}

class RemoteViewUnderAttack : public PanelAndSim {
protected:
    void SetUp() override
    {
        // Room for the attackers' sockets in this process.
        rlimit files {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        // Raises this process's soft limit to 8,192, but not above the hard limit, because the
        // idle-connection attack alone opens 1,100 sockets.
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &files);
        ASSERT_GE(files.rlim_cur, 2048u) << "this test needs 2,048 descriptors of its own";

        ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
        const std::string root = m_folder.str() + "/root";
        const fs::path input = m_folder.write("password.txt", std::string(kPassword) + "\n");
        const pid_t set = spawn_program({ HALCYR_DRYER_PATH, "--set-web-password", "--root", root }, m_folder.str() + "/set.log", {}, input);
        int status = -1;
        // The password must be stored, with exit status 0, within 30 s before the panel starts.
        ASSERT_TRUE(set > 0 && eventually([&] { return has_exited(set, &status); }, 30s) && status == 0) << read_file(m_folder.str() + "/set.log");

#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer's shadow alone is terabytes of address space.
        m_panel.set_launcher({ PRLIMIT_PATH, "--nofile=1024", "--" });
#else
        // The panel runs under prlimit with 1,024 descriptors and 1024 * 1024 * 1024 =
        // 1,073,741,824 bytes of address space.
        m_panel.set_launcher({ PRLIMIT_PATH, "--nofile=1024", "--as=" + std::to_string(1024l * 1024 * 1024), "--" });
#endif
        ASSERT_NO_FATAL_FAILURE(start_panel_and_wait({ "--root", root, "--web", "127.0.0.1:0" }));
        std::smatch found;
        ASSERT_TRUE(eventually([&] {
            const std::string log = m_panel.log();
            // The port is read back from the log because the view binds port 0.
            if (!std::regex_search(log, found, std::regex("remote view on http://127.0.0.1:([0-9]+)/")))
                return false;
            m_port = std::stoi(found[1].str());
            return true;
        }, 15s)) << m_panel.log();
    }

    std::size_t history_size()
    {
        // Counts the entries in the history file under the panel's root, in order to see that
        // exactly one warning was added.
        return warnings::read_history_file(fs::path(m_panel.root()) / "Hard Disk" / "ShutdownHistoryDB", warnings::HistoryOrder::ByTime).entries.size();
    }

    // The panel's own work while it is attacked; the history's size afterwards.
    void panel_works(std::size_t history_before, int warning)
    {
        // Opens the temperature selection, then its editor, closes the editor with Escape, then
        // clicks once more. Each step waits up to 5 s for the window to change, so a panel starved
        // by the attack fails here.
        click(0x8802);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TEMP_SELECT_WINDOW"); }, 5s)) << "TEMPS";
        click(34853);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TEMPERATURE_EDITOR_DIALOG"); }, 5s)) << "the temperature editor";
        ASSERT_EQ(m_panel.command("key escape").substr(0, 2), "ok");
        ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("TEMPERATURE_EDITOR_DIALOG"); }, 5s));
        click(34837);

        // The caller passes a different warning value each time, so the panel adds a new history
        // entry on every call.
        sim("warning 14 " + std::to_string(warning));
        EXPECT_TRUE(eventually([&] { return history_size() == history_before + 1; }, 5s)) << "the warning is in the history";
        sim("clear-warning");
        EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("WARNING_WINDOW"); }, 5s));
    }

    // The largest gap between clock items the board received from frame `first` on, and their number.
    std::pair<double, int> clock_gaps(std::size_t first)
    {
        // A snapshot of the frames the simulator logged.
        const std::vector<LoggedFrame> frames = m_sim.frames();
        const std::vector<std::uint8_t> clock { 0x00, 0x35, 0x05 };
        double last = -1;
        double widest = 0;
        int n = 0;
        for (std::size_t i = first; i < frames.size(); ++i) {
            const auto& b = frames[i].bytes;
            // Skips frames shorter than 7 bytes. The three-byte pattern is searched between the
            // first two and last two bytes of a frame, and only frames that hold it are counted.
            if (b.size() < 7 || std::search(b.begin() + 2, b.end() - 2, clock.begin(), clock.end()) == b.end() - 2)
                continue;
            // Keeps the widest interval between consecutive matching frames, which the callers
            // compare against 1.6 s.
            if (last >= 0)
                widest = std::max(widest, frames[i].time - last);
            last = frames[i].time;
            ++n;
        }
        return { widest, n };
    }

    TempFolder m_folder { "halcyr-hostile" };
    int m_port = 0;
};

TEST_F(RemoteViewUnderAttack, ThePanelRunsOnAndTheViewServesAgain)
{
    const pid_t panel = m_panel.pid();
    // The panel's resident size at the start, printed to compare with each attack's maximum.
    std::fprintf(stderr, "panel at start: %ld kB resident\n", rss_kb(panel));
    int warning = 0;
    for (const Attack& attack : attacks()) {
        SCOPED_TRACE(attack.name);
        ++warning; // another each time: the panel records a warning when it changes
        const std::size_t history_before = history_size();
        const std::size_t frames_before = m_sim.frames().size();
        const auto began = Clock::now();

        std::atomic<bool> stop { false };
        Tally tally;
        // One kept vector per thread, so the threads push without sharing.
        std::vector<std::vector<int>> kept(static_cast<std::size_t>(attack.threads));
        std::vector<std::thread> threads;
        for (int t = 0; t < attack.threads; ++t)
            threads.emplace_back([&, t] { attack.run(m_port, t, stop, tally, kept[static_cast<std::size_t>(t)]); });
        // The 1.5 s pause lets the attack build up before the panel's own work is measured.
        std::this_thread::sleep_for(1500ms); // the attack is on

        long most_rss = 0;
        long most_view_rss = 0;
        std::atomic<bool> sampling { true };
        // Samples the panel and the view every 100 ms. The view is looked up on each pass; only
        // the panel's maximum is checked, and the view's is only printed.
        std::thread sampler([&] {
            while (sampling) {
                most_rss = std::max(most_rss, rss_kb(panel));
                most_view_rss = std::max(most_view_rss, rss_kb(child_of(panel)));
                std::this_thread::sleep_for(100ms);
            }
        });
        panel_works(history_before, warning);
        // During the login flood only, the owner's correct password must still be answered 303
        // within 5 s.
        if (std::string(attack.name).find("login flood") != std::string::npos) {
            const auto sent = Clock::now();
            EXPECT_EQ(request("127.0.0.1", m_port, login_request(m_port, kPassword), 10s), 303);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
            EXPECT_LT(took, 5s) << "the owner logs in during the flood";
            std::fprintf(stderr, "the owner's login during the flood took %lld ms\n", static_cast<long long>(took.count()));
        }
        // The sampler stops before the attackers do, so memory is measured while the attack is on.
        // Kept descriptors are closed only after every thread is joined, because the threads push
        // into kept until then.
        sampling = false;
        sampler.join();
        stop = true;
        for (std::thread& t : threads)
            t.join();
        for (const std::vector<int>& fds : kept)
            for (int fd : fds)
                ::close(fd);

        const auto [widest, clocks] = clock_gaps(frames_before);
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        EXPECT_LE(widest, 1.6) << "the clock goes out every second";
        // Allows two fewer clock frames than the whole seconds elapsed; for example, 12.7 s needs
        // at least 10.
        EXPECT_GE(clocks, static_cast<int>(seconds) - 2);
        EXPECT_LT(most_rss, kMostPanelRssKb);
        attack.check(tally);
        // has_exited must still be false, meaning the panel has not ended.
        EXPECT_TRUE(has_exited(panel) == false) << "the panel runs";
        // Once the attack stops, the view has up to 15 s to answer a plain GET with 200.
        EXPECT_TRUE(eventually([&] { return request("127.0.0.1", m_port, "GET / HTTP/1.1\r\n" + host_line(m_port) + "Connection: close\r\n\r\n", 2s) == 200; }, 15s))
            << "the view serves again";
        std::fprintf(stderr, "%-34s %4.1f s  panel %ld kB, view %ld kB at most  clock gaps %.2f s at most (%d)  clients saw: %s\n", attack.name, seconds,
            most_rss, most_view_rss, widest, clocks, tally.text().c_str());
    }
    // Checked once, after all the attacks: the panel's log must never say a warning was "not
    // recorded".
    EXPECT_EQ(m_panel.log().find("not recorded"), std::string::npos) << m_panel.log();
}

TEST_F(RemoteViewUnderAttack, AViewThatDiesIsStartedAgainAndThePanelRunsOn)
{
    // The view is the panel's child process. Killing it with SIGKILL tests that the panel starts
    // it again.
    const pid_t view = child_of(m_panel.pid());
    ASSERT_GT(view, 0) << "the view runs as a process of its own";
    ASSERT_EQ(::kill(view, SIGKILL), 0);
    const std::size_t frames_before = m_sim.frames().size();
    // The panel's own work must go on while the view is down.
    ASSERT_NO_FATAL_FAILURE(panel_works(history_size(), 1));
    // Started again after a pause of 1 s.
    EXPECT_TRUE(eventually([&] { return request("127.0.0.1", m_port, "GET / HTTP/1.1\r\n" + host_line(m_port) + "Connection: close\r\n\r\n", 2s) == 200; }, 15s))
        << "the view is back on the same port";
    // A new child pid shows the view is a fresh process and not the killed one.
    const pid_t again = child_of(m_panel.pid());
    EXPECT_GT(again, 0);
    EXPECT_NE(again, view);
    EXPECT_LE(clock_gaps(frames_before).first, 1.6);
    // The panel logs how the view ended.
    EXPECT_NE(m_panel.log().find("the remote view was ended by"), std::string::npos) << m_panel.log();
}


// A request that trickles in, a line or a byte a second, keeps its
// connection no longer than the head's or the body's time (10 s).
TEST_F(RemoteViewUnderAttack, ARequestThatTricklesInIsCutOff)
{
    // "a head" never finishes its headers, and "a body" declares 4000 bytes but sends them one at
    // a time.
    struct Case {
        const char* what;
        std::string head;
        std::string drip;
    };
    const std::vector<Case> cases {
        { "a head a line a second", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-A: b\r\n" },
        { "a body a byte a second", "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\n\r\n", "a" },
    };
    // Stays -1 when no connection was made or it was not cut within 20 s; the check that the value
    // is at least 9 then fails.
    std::vector<double> closed_after(cases.size(), -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cases.size(); ++i)
        threads.emplace_back([&, i] {
            const int fd = connect_from("127.0.0.1", m_port);
            if (fd < 0)
                return;
            const auto began = Clock::now();
            send_for(fd, cases[i].head, 1s);
            while (Clock::now() - began < 20s) {
                // Each pass drips once and then waits up to 1 s for an answer, so about one line
                // or byte goes out per second. A send that puts nothing out, an answer, or a close
                // (-1) marks the cut.
                if (send_for(fd, cases[i].drip, 100ms) == 0 || read_status(fd, 1s) != 0) {
                    closed_after[i] = std::chrono::duration<double>(Clock::now() - began).count();
                    break;
                }
            }
            ::close(fd);
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The cut must come between 9 and 13 s, around the 10 s limit, with slack for the
        // one-second loop.
        EXPECT_GE(closed_after[i], 9.0) << cases[i].what;
        EXPECT_LE(closed_after[i], 13.0) << cases[i].what;
    }
}

}
}
