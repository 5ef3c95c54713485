// The remote view against the running panel and dryer-sim, in headless
// chromium driven by tests/e2e/browser/remote_view.mjs (playwright-core).
// The browser checks run in that script; this test starts the programs,
// sets the password, hands the script what it needs and reads its verdict.
// A missing tool fails the test with what to install: it never skips.

#include "panel_and_sim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace halcyr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The same password is stored in SetUp and handed to the browser script as HALCYR_PASSWORD, so the
// script can log in.
constexpr const char* kPassword = "harvest-moon-42";

// What the browser test needs that the build does not make.
std::string missing_tools()
{
    // Gathers one install hint per missing tool, each ending in "; ", so an empty result means all
    // three are present. NODE_PATH and CHROMIUM_PATH come from the build, and an empty one counts
    // as missing just like a path that does not exist.
    std::string missing;
    if (std::string(NODE_PATH).empty() || !fs::exists(NODE_PATH))
        missing += "node (Debian: nodejs npm); ";
    if (std::string(CHROMIUM_PATH).empty() || !fs::exists(CHROMIUM_PATH))
        missing += "chromium (Debian: chromium); ";
    // playwright-core is looked for by its package.json under node_modules in the script's folder,
    // which is where npm ci puts it.
    if (!fs::exists(fs::path(BROWSER_TEST_DIR) / "node_modules" / "playwright-core" / "package.json"))
        missing += std::string("playwright-core (npm ci in ") + BROWSER_TEST_DIR + "); ";
    return missing;
}

class RemoteViewInBrowser : public PanelAndSim {
protected:
    void SetUp() override
    {
        const std::string missing = missing_tools();
        // An ASSERT in SetUp ends the test here, so a missing tool fails the test rather than
        // skipping it.
        ASSERT_TRUE(missing.empty()) << "the browser test cannot run; scripts/setup.sh installs what is missing: " << missing;
        ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
        m_root = m_folder.str() + "/root";
        const fs::path input = m_folder.write("password.txt", std::string(kPassword) + "\n");
        // Stores the view's password by feeding the password file as standard input to the dryer's
        // --set-web-password mode, on the same root the panel is later started with.
        const pid_t set = spawn_program({ HALCYR_DRYER_PATH, "--set-web-password", "--root", m_root }, m_folder.str() + "/set.log", {}, input);
        ASSERT_GT(set, 0);
        ASSERT_EQ(end_program_when_done(set), 0) << read_file(m_folder.str() + "/set.log");
    }

    static int end_program_when_done(pid_t pid)
    {
        int status = -1;
        // Waits up to 30 s. A program still running then is ended, and end_program's result is
        // returned instead. A program ended by a signal gives -1, which the callers' ASSERT_EQ
        // against 0 rejects.
        if (!eventually([&] { return has_exited(pid, &status); }, 30s))
            return end_program(pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts the panel with the remote view; its address from the log.
    std::string start_panel(const std::vector<std::string>& extra)
    {
        // Port 0 lets the system pick a free port, which is why the address has to be read back
        // from the log.
        std::vector<std::string> args { "--root", m_root, "--web", "127.0.0.1:0" };
        args.insert(args.end(), extra.begin(), extra.end());
        if (!m_panel.start(m_sim.device(), args))
            return {};
        std::smatch found;
        const std::regex address("remote view on (https?://[^ \n]+)");
        // Polls the log for up to 15 s and keeps the last read in m_log so a failing caller can
        // print it. If no address line ever appears, `found` stays empty and an empty string is
        // returned.
        eventually([&] {
            m_log = m_panel.log();
            return std::regex_search(m_log, found, address);
        }, 15s);
        return found.empty() ? std::string() : found[1].str();
    }

    // Runs the browser script; its exit status, its log in `log`.
    int run_browser(const std::string& url, const std::string& mode, std::string& log)
    {
        const std::string log_file = m_folder.str() + "/browser-" + mode + ".log";
        // The script gets all it needs through environment variables: the view's URL, the
        // password, both control sockets, the browser binary, a folder for screenshots, the mode
        // that selects its checks, and the dryer binary and root.
        const pid_t pid = spawn_program({ NODE_PATH, std::string(BROWSER_TEST_DIR) + "/remote_view.mjs" }, log_file,
            { "HALCYR_URL=" + url, std::string("HALCYR_PASSWORD=") + kPassword, "HALCYR_SIM_SOCKET=" + m_sim.control_socket(),
                "HALCYR_PANEL_SOCKET=" + m_panel.automation_socket(), std::string("HALCYR_CHROMIUM=") + CHROMIUM_PATH,
                std::string("HALCYR_SHOTS=") + SHOTS_DIR, "HALCYR_MODE=" + mode, std::string("HALCYR_DRYER=") + HALCYR_DRYER_PATH,
                "HALCYR_ROOT=" + m_root });
        int status = -1;
        // The script gets up to 180 s. A failed spawn (pid 0 or less) skips the wait and makes the
        // result -1.
        if (pid > 0 && !eventually([&] { return has_exited(pid, &status); }, 180s))
            status = end_program(pid);
        log = read_file(log_file);
        return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder m_folder { "halcyr-remote" };
    std::string m_root;
    std::string m_log;
};

TEST_F(RemoteViewInBrowser, LooksButNeverTouches)
{
    const std::string url = start_panel({});
    ASSERT_FALSE(url.empty()) << "no remote view address in the panel's log:\n" << m_log;
    std::string log;
    EXPECT_EQ(run_browser(url, "full", log), 0) << log;
    // On success the browser's log is echoed as well, so its output is visible; on failure the
    // EXPECT message already carries it.
    if (!HasFailure())
        std::fprintf(stderr, "%s", log.c_str());
}

TEST_F(RemoteViewInBrowser, ServesHttpsWithASecureCookie)
{
    const std::string cert = m_folder.str() + "/cert.pem";
    const std::string key = m_folder.str() + "/key.pem";
    // Makes a throwaway self-signed P-256 certificate and key for 127.0.0.1. The key is left
    // unencrypted (-nodes) so the panel can read it without a passphrase.
    const pid_t openssl = spawn_program({ OPENSSL_PATH, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                            "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1" },
        m_folder.str() + "/openssl.log");
    ASSERT_GT(openssl, 0) << "openssl is missing (Debian: openssl)";
    ASSERT_EQ(end_program_when_done(openssl), 0) << read_file(m_folder.str() + "/openssl.log");

    const std::string url = start_panel({ "--web-cert", cert, "--web-key", key });
    // rfind at position 0 acts as a starts-with test: given a certificate and key, the panel must
    // announce an https address.
    ASSERT_EQ(url.rfind("https://", 0), 0u) << m_log;
    std::string log;
    EXPECT_EQ(run_browser(url, "https", log), 0) << log;
}

TEST_F(RemoteViewInBrowser, WithoutAPasswordTheViewStaysOffAndThePanelRuns)
{
    // Removes the password SetUp stored, so the panel starts without one.
    fs::remove(fs::path(m_root) / "web-password");
    ASSERT_TRUE(m_panel.start(m_sim.device(), { "--root", m_root, "--web", "127.0.0.1:0" })) << m_panel.log();
    EXPECT_TRUE(eventually([&] { return m_panel.log().find("the remote view is off: no remote view password is stored") != std::string::npos; }, 15s))
        << m_panel.log();
    // Drawn texts in the status bar show that the panel still paints after leaving the view off.
    EXPECT_TRUE(eventually([&] { return !m_panel.texts("DRYER_RIGHT_STATUS_BAR_WINDOW").empty(); }, 10s)) << "the panel runs on";
}

}
}
