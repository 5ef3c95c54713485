/*
 * Drives the simulator from a single poll loop. set_up checks the options, runs the startup
 * commands, and loads the state and scenario files, then opens the control socket, the signal
 * descriptor, the frame log and, last, the serial line. run then alternates three things:
 * advancing the Simulator to steady-clock time, pushing its output through the ReplyPacer, and
 * polling every input. Bytes from the line go to Simulator::receive. Text lines from stdin and
 * from control clients go to Simulator::execute, and each reply goes back to stdout or to that
 * client. A signal, a quit request or a lost line ends the loop.
 */
#include "sim/event_loop.h"

#include "platform/serial_port.h"
#include "sim/control_server.h"
#include "sim/line_buffer.h"
#include "sim/pty_link.h"
#include "sim/reply_pacer.h"
#include "sim/scenario.h"
#include "sim/simulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace halcyr::sim {

namespace {

// Usage status covers problems with the given options and files; failure covers anything after
// those checks and errors at run time.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Diagnostics go to stderr, leaving stdout to command replies.
void say(const std::string& line) { std::fprintf(stderr, "dryer-sim: %s\n", line.c_str()); }

// Output for stdout: each reply goes out whole, at once.
void write_stdout(const std::string& line)
{
    // Adding the newline before the single fwrite and flushing at once keeps a reply from sitting
    // in the buffer while the loop sleeps in poll.
    std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Appends each line to a file opened in append mode. With no file open, write does nothing, so the
// Simulator's frame callback can call it every time.
class FrameLogFile {
public:
    bool open(const std::string& path)
    {
        m_file = std::fopen(path.c_str(), "a");
        return m_file != nullptr;
    }
    ~FrameLogFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    void write(const std::string& line)
    {
        if (!m_file)
            return;
        std::fputs(line.c_str(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file); // readers follow the file while we run
    }

private:
    std::FILE* m_file = nullptr;
};

// The serial side: a pseudo-terminal or a real port, seen as one descriptor.
struct SerialLine {
    // set_up fills exactly one of these, and fd() picks the pseudo-terminal's master when there is
    // one, else the port; it is only called once set_up has succeeded.
    std::unique_ptr<PtyLink> pty;
    std::unique_ptr<platform::TermiosPort> port;

    int fd() const { return pty ? pty->master_fd() : port->fd(); }
};

class EventLoop {
public:
    // The frame callback writes to m_frame_log, which is declared before m_sim and so is
    // constructed first; m_options is held by reference, so the Options must outlive the loop.
    explicit EventLoop(const Options& options)
        : m_options(options)
        , m_pacer(options.pace)
        , m_sim(say, [this](const std::string& line) { m_frame_log.write(line); })
    {
    }

    int run();

private:
    bool set_up(std::string* error, int* status);
    // Milliseconds since construction on the monotonic clock, so model time does not jump when the
    // wall clock is changed.
    Millis now() const { return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - m_start); }
    void read_line_bytes(bool hung_up);
    void write_line_bytes();
    void read_stdin();
    void serve_clients(const std::vector<pollfd>& fds, std::size_t first_client);
    std::string answer(const InputLine& line);

    const Options& m_options;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    FrameLogFile m_frame_log;
    ReplyPacer m_pacer;
    Simulator m_sim;
    SerialLine m_line;
    std::unique_ptr<ControlServer> m_control;
    LineBuffer m_stdin_lines;
    bool m_stdin_open = true;
    // While set, write_line_bytes writes nothing and run ignores the pacer's deadline; poll asks
    // for POLLOUT and the loop clears it when the line is writable.
    bool m_line_blocked = false; // the line took no more: wait until it is writable
    int m_signal_fd = -1;
    bool m_stop = false;
    bool m_failed = false; // the line went away under us
    // Counts refused reply batches so the warning is said only once.
    std::uint64_t m_dropped = 0;
};

// Problems found before the first status change are the user's (usage status); after it, failures
// are the process's own. keep_start_settings runs after the startup commands and the state file
// have been applied and before any scenario is set.
bool EventLoop::set_up(std::string* error, int* status)
{
    *status = kExitUsage;
    m_sim.set_speed(m_options.speed);
    if (!m_options.node_images.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(m_options.node_images, ec)) {
            *error = m_options.node_images + ": no such folder";
            return false;
        }
        m_sim.nodes().set_image_folder(m_options.node_images);
    }
    for (const std::string& command : m_options.startup_commands) {
        // Startup commands run at model time zero; a missing reply or any reply not starting with
        // "ok" aborts set-up, and the error names the command.
        std::optional<std::string> reply = m_sim.execute(command, Millis { 0 });
        if (!reply || !reply->starts_with("ok")) {
            *error = command + ": " + reply.value_or("no reply");
            return false;
        }
    }
    if (!m_options.state_file.empty() && !m_sim.load_state_file(m_options.state_file, error))
        return false;
    m_sim.keep_start_settings();
    if (!m_options.scenario_file.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(m_options.scenario_file, ec)) {
            *error = m_options.scenario_file + ": no such file";
            return false;
        }
        ScenarioResult scenario = load_scenario(m_options.scenario_file);
        if (!scenario.scenario) {
            *error = scenario.error;
            return false;
        }
        m_sim.set_scenario(std::move(*scenario.scenario));
    }

    // Everything that can fail and belongs to this process alone comes first.
    // A simulator that cannot start (its control socket is taken by a running
    // one, say) must leave the running one's files and link as they were.
    *status = kExitFailure;
    if (!m_options.control_socket.empty()) {
        m_control = ControlServer::open(m_options.control_socket, error);
        if (!m_control)
            return false;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocking SIGINT and SIGTERM before creating the signalfd makes them arrive as readable data
    // on m_signal_fd, handled as one more poll entry, instead of interrupting the process.
    if (::sigprocmask(SIG_BLOCK, &signals, nullptr) != 0
        || (m_signal_fd = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC)) < 0) {
        *error = std::string("cannot take signals: ") + std::strerror(errno);
        return false;
    }
    // With SIGPIPE ignored, writing to a client or line whose reader is gone returns an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!m_options.log_frames.empty() && !m_frame_log.open(m_options.log_frames)) {
        *error = "cannot open " + m_options.log_frames + ": " + std::strerror(errno);
        return false;
    }

    // The line last: a pseudo-terminal link takes its name over.
    if (!m_options.pty_link.empty()) {
        m_line.pty = PtyLink::create(m_options.pty_link, error);
        if (!m_line.pty)
            return false;
        say("line " + m_options.pty_link + " -> " + m_line.pty->slave_path());
    } else {
        m_line.port = platform::TermiosPort::open(m_options.device, error);
        if (!m_line.port)
            return false;
        say("line " + m_options.device);
    }
    return true;
}

// Each round advances the simulator to now, writes what is due, then waits in poll until the next
// simulator or pacer deadline, capped at one second.
int EventLoop::run()
{
    std::string error;
    int status = 0;
    if (!set_up(&error, &status)) {
        say(error);
        return status;
    }

    std::vector<pollfd> fds;
    while (!m_stop) {
        Millis t = now();
        m_sim.advance(t);
        write_line_bytes();
        if (m_sim.quit_requested())
            break;

        Millis deadline = m_sim.next_deadline();
        // A blocked line is woken by POLLOUT instead; using the pacer's passed deadline then would
        // spin poll. Example: simulator deadline 1200 ms, pacer 1050, now 1000, so the wait is 50
        // ms; while blocked it is 200.
        if (auto d = m_pacer.deadline(t); d && !m_line_blocked)
            deadline = std::min(deadline, *d);
        long long wait = std::clamp<long long>((deadline - now()).count(), 0, 1000);

        fds.clear();
        // Slots 0 to 3 are always signal, line, stdin and listener, and -1 makes poll skip an
        // entry without shifting the others. Clients follow in clients() order, which
        // serve_clients relies on.
        fds.push_back({ m_signal_fd, POLLIN, 0 });
        short line_events = POLLIN;
        if (m_line_blocked)
            line_events |= POLLOUT;
        fds.push_back({ m_line.fd(), line_events, 0 });
        fds.push_back({ m_stdin_open ? STDIN_FILENO : -1, POLLIN, 0 });
        fds.push_back({ m_control ? m_control->listen_fd() : -1, POLLIN, 0 });
        std::size_t first_client = fds.size();
        if (m_control) {
            for (const ControlServer::Client& c : m_control->clients()) {
                short events = POLLIN;
                if (!c.output.empty())
                    events |= POLLOUT;
                fds.push_back({ c.fd, events, 0 });
            }
        }

        int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            say(std::string("poll failed: ") + std::strerror(errno));
            return kExitFailure;
        }
        // A timeout leaves nothing to read; the loop top advances the model.
        if (ready == 0)
            continue;

        // The signal is checked first and ends the loop even if other entries are ready; reading
        // it only serves the message.
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info {};
            if (::read(m_signal_fd, &info, sizeof info) > 0)
                say(std::string("stopping on ") + (info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM"));
            break;
        }
        // Clearing the block before reading lets the write_line_bytes call at the end of
        // read_line_bytes send at once.
        if (fds[1].revents & POLLOUT)
            m_line_blocked = false;
        if (fds[1].revents & (POLLIN | POLLERR | POLLHUP))
            read_line_bytes(fds[1].revents & (POLLHUP | POLLERR));
        // A lost line sets m_stop in read_line_bytes; no other input is served after that.
        if (m_stop)
            break;
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR))
            read_stdin();
        if (m_control) {
            serve_clients(fds, first_client);
            // Accepting after serve_clients keeps new clients out of this round, whose fds hold no
            // entries for them.
            if (fds[3].revents & POLLIN)
                m_control->accept_clients();
        }
    }
    if (m_signal_fd >= 0)
        ::close(m_signal_fd);
    return m_failed ? kExitFailure : 0;
}

// Drains the descriptor until it would block, passing each chunk to receive stamped with the
// current time, then sends any replies those bytes produced. hung_up is set when poll reported
// POLLHUP or POLLERR.
void EventLoop::read_line_bytes(bool hung_up)
{
    std::uint8_t buffer[1024];
    for (;;) {
        ssize_t n = ::read(m_line.fd(), buffer, sizeof buffer);
        if (n > 0) {
            m_sim.receive({ buffer, static_cast<std::size_t>(n) }, now());
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A serial port set not to wait reads 0 when nothing more has come;
        // only with a hangup does it mean the port is gone.
        if ((n == 0 && !hung_up) || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            break;
        // A real port that went away. (The pseudo-terminal never gets here:
        // we hold its slave open.)
        say(n == 0 ? "the serial line hung up" : std::string("serial line read failed: ") + std::strerror(errno));
        m_stop = true;
        m_failed = true;
        return;
    }
    write_line_bytes();
}

// Hands the simulator's new output to the pacer, then writes what the pacer says is due. consumed
// advances past the bytes written, so after a partial write the loop sends the rest.
void EventLoop::write_line_bytes()
{
    Millis t = now();
    std::vector<std::uint8_t> replies = m_sim.take_output();
    // A queue refused by the pacer is dropped, and only the first drop is reported.
    if (!replies.empty() && !m_pacer.queue(replies, t)) {
        // Nobody is reading: a real line would lose these bytes too.
        if (m_dropped++ == 0)
            say("replies are not being read; dropping them");
    }
    while (!m_line_blocked) {
        std::span<const std::uint8_t> due = m_pacer.due(t);
        if (due.empty())
            return;
        ssize_t n = ::write(m_line.fd(), due.data(), due.size());
        if (n > 0) {
            m_pacer.consumed(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // On a pseudo-terminal, EAGAIN means the panel side holds unread bytes; those are
            // thrown away and one more write is tried before the line counts as blocked.
            if (m_line.pty) {
                // The panel is not reading: old replies are worthless to it.
                m_line.pty->discard_unread();
                ssize_t again = ::write(m_line.fd(), due.data(), due.size());
                if (again > 0) {
                    m_pacer.consumed(static_cast<std::size_t>(again));
                    continue;
                }
            }
            m_line_blocked = true;
            return;
        }
        // Any other write error empties the pacer's queue; the loop keeps running.
        say(std::string("serial line write failed: ") + std::strerror(errno));
        m_pacer.clear();
        return;
    }
}

// An overlong line is answered with an error and never executed; a command with no reply gives an
// empty string, which callers do not send.
std::string EventLoop::answer(const InputLine& line)
{
    if (line.too_long)
        return "error line longer than " + std::to_string(LineBuffer::kMaxLine) + " bytes";
    return m_sim.execute(line.text, now()).value_or("");
}

// One read per call. End of input or a read error hands any unfinished last line to finish and
// drops stdin from later polls.
void EventLoop::read_stdin()
{
    char buffer[4096];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    std::vector<InputLine> lines;
    if (n > 0) {
        m_stdin_lines.append({ buffer, static_cast<std::size_t>(n) }, lines);
    } else if (n < 0 && errno == EINTR) {
        return;
    } else {
        // End of input is not the end of the simulator: tests start it with
        // stdin from /dev/null.
        m_stdin_lines.finish(lines);
        m_stdin_open = false;
    }
    for (const InputLine& line : lines) {
        std::string reply = answer(line);
        if (!reply.empty())
            write_stdout(reply);
    }
    write_line_bytes();
}

// Client i matches fds[first_client + i] because the client list is unchanged since poll. Closed
// clients are only marked with fd -1 during the walk and removed by drop_closed afterwards, so the
// indexes stay aligned.
void EventLoop::serve_clients(const std::vector<pollfd>& fds, std::size_t first_client)
{
    auto& clients = m_control->clients();
    // Only the clients that were polled; new ones join the next round.
    std::size_t polled = fds.size() - first_client;
    for (std::size_t i = 0; i < polled && i < clients.size(); ++i) {
        ControlServer::Client& c = clients[i];
        short revents = fds[first_client + i].revents;
        bool alive = true;
        if (revents & (POLLIN | POLLHUP | POLLERR)) {
            std::vector<InputLine> lines;
            alive = m_control->read_client(c, lines);
            for (const InputLine& line : lines) {
                std::string reply = answer(line);
                if (!reply.empty())
                    c.output += reply + "\n";
            }
        }
        // Pending output is flushed whether or not POLLOUT was reported; a failed flush or
        // POLLNVAL closes the client.
        if (!c.output.empty() && !m_control->flush_client(c))
            alive = false;
        if (!alive || (revents & POLLNVAL)) {
            ::close(c.fd);
            c.fd = -1;
        }
    }
    m_control->drop_closed();
    write_line_bytes();
}

}

int run_simulator(const Options& options)
{
    EventLoop loop(options);
    return loop.run();
}

}
