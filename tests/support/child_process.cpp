/*
 * Starts test programs with their standard streams redirected to files and either the inherited or
 * an exact environment, then reaps or ends them, and talks to a Unix-socket server one line at a
 * time. spawn_program and spawn_with_environment both build argv and envp and pass them to the
 * shared spawn. end_program relies on has_exited and eventually to escalate from SIGTERM to
 * SIGKILL. LineClient keeps bytes that arrive after a reply's newline in m_pending, so the next
 * command returns them first.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halcyr::testing {

pid_t ended_process_id()
{
    // The child exits at once and waitpid reaps it, so the returned id no longer names a child of
    // this process.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

namespace {

pid_t spawn(const std::vector<std::string>& args, std::vector<std::string> env, const std::string& stdin_path,
    const std::string& stdout_path, const std::string& stderr_path)
{
    // posix_spawn takes non-const char*, so it gets pointers into this copy; env is taken by value
    // for the same reason.
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (auto& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens run in the child before exec; stdout and stderr are created with mode 0600 or
    // truncated.
    posix_spawn_file_actions_addopen(&actions, 0, stdin_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // argv[0] is used as a path with no PATH search; rc is an error number, not errno.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}

pid_t spawn_program(const std::vector<std::string>& args, const std::string& stderr_path, const std::vector<std::string>& extra_env,
    const std::string& stdin_path, const std::string& stdout_path)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // Extra entries follow the inherited ones, so a name set in both appears twice.
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    return spawn(args, std::move(env), stdin_path, stdout_path, stderr_path);
}

pid_t spawn_with_environment(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& stderr_path,
    const std::string& stdout_path)
{
    return spawn(args, env, "/dev/null", stdout_path, stderr_path);
}

bool has_exited(pid_t pid, int* status)
{
    int s = 0;
    // A zero result (still running) or -1 (error, or already reaped) both give false; a status is
    // reported only by the call that reaps.
    if (::waitpid(pid, &s, WNOHANG) != pid)
        return false;
    if (status)
        *status = s;
    return true;
}

int end_program(pid_t pid)
{
    // This keeps the -1 from a failed spawn away from kill, where -1 or 0 would signal many
    // processes.
    if (pid <= 0)
        return -1;
    int status = 0;
    if (has_exited(pid, &status))
        return status;
    ::kill(pid, SIGTERM);
    if (eventually([&] { return has_exited(pid, &status); }, std::chrono::seconds(5)))
        return status;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return status;
}

LineClient::~LineClient() { close(); }

bool LineClient::connect(const std::string& path)
{
    close();
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // Paths longer than sun_path are cut short.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close();
        return false;
    }
    return true;
}

void LineClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Dropping leftover bytes keeps a previous connection's lines from being returned as replies.
    m_pending.clear();
}

std::string LineClient::command(const std::string& line)
{
    if (m_fd < 0)
        return {};
    std::string out = line + "\n";
    if (::write(m_fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
        return {};
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        // Buffered lines are returned before reading more, in arrival order.
        if (auto nl = m_pending.find('\n'); nl != std::string::npos) {
            std::string reply = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            return reply;
        }
        pollfd p { m_fd, POLLIN, 0 };
        // The 100 ms wait lets the loop recheck the deadline; a poll error also just retries.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[4096];
        ssize_t n = ::read(m_fd, buf, sizeof buf);
        // End of stream or a read error stops waiting early and gives an empty reply.
        if (n <= 0)
            break;
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
    return {};
}

}
