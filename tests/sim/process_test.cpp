// Starts the real dryer-sim and talks to it as the panel and a test script
// would: through its pseudo-terminal and its control socket.

#include "common/crc16.h"
#include "link/parameters.h"
#include "platform/serial_port.h"
#include "sim/event_loop.h"
#include "sim/pty_link.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halcyr::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using halcyr::testing::eventually;
using halcyr::testing::read_file;

// Generous: only a machine that stands still fails these.
constexpr auto kTimeout = 10s;

class DryerSimProcess : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    void start(std::vector<std::string> args)
    {
        args.insert(args.begin(), DRYER_SIM_PATH);
        m_pid = halcyr::testing::spawn_program(args, (m_dir / "stderr").string());
        ASSERT_GT(m_pid, 0);
    }

    // The exit status once the process has ended by itself.
    std::optional<int> wait_exit()
    {
        int status = 0;
        if (!eventually([&] { return halcyr::testing::has_exited(m_pid, &status); }, kTimeout))
            return std::nullopt;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Ends the process as a service manager would; its exit status.
    std::optional<int> stop()
    {
        if (m_pid <= 0)
            return std::nullopt;
        int status = halcyr::testing::end_program(m_pid);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    halcyr::testing::TempFolder m_dir { "dryer-sim-test" };
    pid_t m_pid = -1;
};

// Reads exactly `count` bytes, or what came before the time-out.
std::vector<std::uint8_t> read_reply(platform::TermiosPort& port, std::size_t count)
{
    std::vector<std::uint8_t> got;
    auto end = Clock::now() + kTimeout;
    while (got.size() < count && Clock::now() < end) {
        pollfd p { port.fd(), POLLIN, 0 };
        ::poll(&p, 1, 100);
        std::uint8_t buf[512];
        std::size_t n = port.read_available(std::span(buf, std::min(sizeof buf, count - got.size())));
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

TEST_F(DryerSimProcess, AnswersThePanelAndObeysTheControlSocket)
{
    fs::path link = m_dir / "link";
    fs::path control = m_dir / "control";
    fs::path frames = m_dir / "frames.log";
    // Model frozen: what the test sets is exactly what comes back.
    start({ "--pty", link.string(), "--control", control.string(), "--log-frames", frames.string(), "--speed", "0" });
    ASSERT_TRUE(eventually([&] { return fs::is_symlink(link) && fs::exists(control); }, kTimeout)) << read_file(m_dir / "stderr");
    EXPECT_EQ(fs::status(control).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    std::string error;
    auto port = platform::TermiosPort::open(link.string(), &error);
    ASSERT_TRUE(port) << error;

    ASSERT_TRUE(port->write(link::kIdleFrame));
    auto reply = read_reply(*port, 302);
    ASSERT_EQ(reply.size(), 302u);
    EXPECT_TRUE(crc16_matches(reply));

    halcyr::testing::LineClient client;
    ASSERT_TRUE(client.connect(control.string()));
    EXPECT_EQ(client.command("set plenum_1_temperature 300"), "ok");
    EXPECT_EQ(client.command("set nothing 1"), "error unknown field \"nothing\"");

    ASSERT_TRUE(port->write(link::kIdleFrame));
    reply = read_reply(*port, 302);
    ASSERT_EQ(reply.size(), 302u);
    EXPECT_TRUE(crc16_matches(reply));
    EXPECT_EQ(reply[81], 0x2C);
    EXPECT_EQ(reply[82], 0x01);

    ASSERT_TRUE(eventually([&] { return read_file(frames).find("\n", read_file(frames).find("\n") + 1) != std::string::npos; }, kTimeout));
    std::string log = read_file(frames);
    EXPECT_TRUE(std::regex_search(log, std::regex("^[0-9]+\\.[0-9]{3} 07 00 00 00 00 91 C0\n[0-9]+\\.[0-9]{3} 07 00 00 00 00 91 C0\n$")))
        << log;

    port.reset();
    EXPECT_EQ(stop(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link is removed on exit";
    EXPECT_FALSE(fs::exists(fs::symlink_status(control))) << "the socket is removed on exit";
}

TEST_F(DryerSimProcess, RefusesToReplaceAFileThatIsNoSymlink)
{
    fs::path link = m_dir / "link";
    std::ofstream(link) << "precious\n";
    start({ "--pty", link.string() });
    EXPECT_EQ(wait_exit(), 1);
    EXPECT_EQ(read_file(link), "precious\n");
    EXPECT_NE(read_file(m_dir / "stderr").find("not a symlink"), std::string::npos);
}

TEST_F(DryerSimProcess, ABadScenarioStopsTheStartWithItsLineNumber)
{
    fs::path scenario = m_dir / "scenario.txt";
    std::ofstream(scenario) << "# fine\nat 1s start\nat 2s explode\n";
    start({ "--pty", (m_dir / "link").string(), "--scenario", scenario.string() });
    EXPECT_EQ(wait_exit(), 2);
    EXPECT_NE(read_file(m_dir / "stderr").find("line 3: unknown command \"explode\""), std::string::npos)
        << read_file(m_dir / "stderr");
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir / "link"))) << "nothing was set up";
}

// A second simulator started on a running one's link and control socket
// fails (here in this process) without cutting the running one off: its
// link, its frame log and the files beside them stay as they were.
TEST_F(DryerSimProcess, ASecondSimulatorThatCannotStartLeavesTheRunningOneAlone)
{
    fs::path link = m_dir / "link";
    fs::path control = m_dir / "control";
    fs::path frames = m_dir / "frames.log";
    std::ofstream(m_dir / "link.new") << "not ours\n";
    start({ "--pty", link.string(), "--control", control.string(), "--log-frames", frames.string(), "--speed", "0" });
    ASSERT_TRUE(eventually([&] { return fs::is_symlink(link) && fs::exists(control); }, kTimeout)) << read_file(m_dir / "stderr");
    const fs::path running_line = fs::read_symlink(link);
    std::string error;
    auto port = platform::TermiosPort::open(link.string(), &error);
    ASSERT_TRUE(port) << error;
    ASSERT_TRUE(port->write(link::kIdleFrame));
    ASSERT_EQ(read_reply(*port, 302).size(), 302u);
    ASSERT_TRUE(eventually([&] { return !read_file(frames).empty(); }, kTimeout));
    const std::string logged = read_file(frames);

    Options second;
    second.pty_link = link.string();
    second.control_socket = control.string();
    second.log_frames = frames.string();
    EXPECT_EQ(run_simulator(second), 1);

    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(link, ec), running_line) << ec.message();
    EXPECT_EQ(read_file(m_dir / "link.new"), "not ours\n");
    EXPECT_EQ(read_file(frames).substr(0, logged.size()), logged) << "the running one's frame log was cut";
    ASSERT_TRUE(port->write(link::kIdleFrame));
    EXPECT_EQ(read_reply(*port, 302).size(), 302u) << "the running simulator no longer answers";
}

// The link is made under a temporary name of this process's own and removed
// on exit only while it still points at this simulator's terminal.
TEST_F(DryerSimProcess, ThePtyLinkRemovesOnlyWhatItMade)
{
    const fs::path link = m_dir / "link";
    std::ofstream(m_dir / "link.new") << "not ours\n";
    std::string error;
    {
        std::unique_ptr<PtyLink> pty = PtyLink::create(link.string(), &error);
        ASSERT_TRUE(pty) << error;
        EXPECT_EQ(fs::read_symlink(link), pty->slave_path());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "its own link goes with it";
    EXPECT_EQ(read_file(m_dir / "link.new"), "not ours\n");

    // A newer simulator took the name over: the older one leaves it.
    std::unique_ptr<PtyLink> older = PtyLink::create(link.string(), &error);
    ASSERT_TRUE(older) << error;
    fs::remove(link);
    fs::create_symlink("/dev/pts/newer-simulator", link);
    older.reset();
    EXPECT_EQ(fs::read_symlink(link), "/dev/pts/newer-simulator");
}

}
}
