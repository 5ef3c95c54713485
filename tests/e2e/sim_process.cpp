#include "sim_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halcyr::testing {

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

int connect_unix(const std::string& path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}

SimProcess::~SimProcess() { stop(); }

bool SimProcess::start(const std::vector<std::string>& extra_args)
{
    char pattern[] = "/tmp/halcyr-e2e-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    m_folder = pattern;
    m_device = m_folder + "/dryer-link";
    m_socket = m_folder + "/sim.sock";
    m_frame_log = m_folder + "/frames.log";

    std::vector<std::string> args { DRYER_SIM_PATH, "--pty", m_device, "--control", m_socket, "--log-frames", m_frame_log };
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string sim_log = m_folder + "/sim.log";
    posix_spawn_file_actions_addopen(&actions, 2, sim_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int rc = posix_spawn(&m_pid, DRYER_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_pid = -1;
        return false;
    }
    bool ready = eventually([&] { return exists(m_device) && exists(m_socket); }, std::chrono::seconds(10));
    if (!ready)
        return false;
    m_control = connect_unix(m_socket);
    return m_control >= 0;
}

void SimProcess::stop()
{
    if (m_control >= 0) {
        ::close(m_control);
        m_control = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        bool gone = eventually([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, std::chrono::seconds(5));
        if (!gone) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }
    if (!m_folder.empty() && !std::getenv("HALCYR_KEEP_TEST_FILES")) {
        std::string cmd_free_cleanup[] = { m_frame_log, m_folder + "/sim.log", m_device, m_socket };
        for (auto& f : cmd_free_cleanup)
            ::unlink(f.c_str());
        ::rmdir(m_folder.c_str());
        m_folder.clear();
    }
}

std::string SimProcess::command(const std::string& line)
{
    if (m_control < 0)
        return {};
    std::string out = line + "\n";
    if (::write(m_control, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
        return {};
    std::string reply;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p { m_control, POLLIN, 0 };
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char c;
        ssize_t n = ::read(m_control, &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            return reply;
        reply.push_back(c);
    }
    return reply;
}

std::vector<LoggedFrame> SimProcess::frames() const
{
    std::vector<LoggedFrame> out;
    std::ifstream in(m_frame_log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        LoggedFrame f;
        if (!(words >> f.time))
            continue;
        std::string byte;
        while (words >> byte)
            f.bytes.push_back(static_cast<std::uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
        out.push_back(std::move(f));
    }
    return out;
}

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b);
        s += buf;
    }
    return s;
}

}
