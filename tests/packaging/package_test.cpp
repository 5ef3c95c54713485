// The Debian packages as a dealer gets them (cpack makes them first, the
// ctest fixture halcyr_packages): their contents and control data, lintian,
// the units under systemd-analyze verify, and the panel started from an
// unpacked package exactly as its service starts it.

#include "e2e/sim_process.h"
#include "packaging/unit_file.h"
#include "support/child_process.h"
#include "support/notify_socket.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halcyr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The result of one program run by run(): its status and what it wrote to standard output and
// standard error, read back from files.
struct Ran {
    int status = -1; // the exit status, -1 when it did not end by itself in time
    std::string out;
    std::string err;
};

// A program named without a folder is looked for on PATH.
std::string on_path(const std::string& program)
{
    // A name holding a slash is already a path and is not searched.
    if (program.find('/') != std::string::npos)
        return program;
    // Without PATH set, the search falls back to /usr/bin and then /bin.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // The <= lets the entry after the last colon be tried; an empty entry gives the bare program
    // name, e.g. PATH "/a::/b" tries /a/program, program, /b/program.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const fs::path candidate = fs::path(path.substr(start, end - start)) / program;
        // The first entry, in PATH order, holding a file this process may execute wins.
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return program;
}

// Waits at most `limit`; a program still running then, one killed by a signal, or one that could
// not be spawned leaves status -1. stdin_path feeds input, as the remote-view test does with a
// password file.
Ran run(std::vector<std::string> args, std::chrono::seconds limit = 60s, const std::string& stdin_path = "/dev/null")
{
    // Each call gets a folder of its own for the out and err files.
    TempFolder temp("halcyr-run");
    const std::string out = (temp / "out").string(), err = (temp / "err").string();
    // Only the program name is resolved on PATH; the other arguments pass through unchanged.
    args.front() = on_path(args.front());
    const pid_t pid = spawn_program(args, err, {}, stdin_path, out);
    Ran ran;
    int status = 0;
    if (pid > 0 && eventually([&] { return has_exited(pid, &status); }, limit))
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    else if (pid > 0)
        end_program(pid);
    // Output is read even after a timeout, so a stuck program's partial output still shows in
    // failure messages.
    ran.out = read_file(out);
    ran.err = read_file(err);
    return ran;
}

// The package file of this build's version.
fs::path package_file(const std::string& name)
{
    std::error_code ec;
    // With an error_code, a missing PACKAGES_DIR gives no entries and so an empty path, not an
    // exception.
    for (const auto& entry : fs::directory_iterator(PACKAGES_DIR, ec)) {
        const std::string file = entry.path().filename().string();
        // The build's exact version must follow the name and an underscore, e.g. for halcyr-dryer
        // with version 1.2.3, halcyr-dryer_1.2.3_amd64.deb matches but
        // halcyr-dryer-sim_1.2.3_amd64.deb does not.
        if (file.starts_with(name + "_" + HALCYR_VERSION + "_") && file.ends_with(".deb"))
            return entry.path();
    }
    return {};
}

// Unpacks a package into `root` as dpkg would install its files.
bool unpack(const fs::path& deb, const fs::path& root)
{
    // dpkg-deb -x extracts only the file tree, so no maintainer script runs and no root rights are
    // needed.
    const Ran r = run({ "/usr/bin/dpkg-deb", "-x", deb.string(), root.string() });
    // A function returning bool cannot use ASSERT_*, so the failure is recorded with EXPECT and
    // passed on in the result.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0;
}

// Unpacks both packages once for the whole suite into one shared folder; tests read those trees
// through unpacked(), and a test that changes files unpacks a copy of its own.
class Packages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder lives from here until TearDownTestSuite deletes it, across every test of the
        // suite.
        s_temp = new TempFolder("halcyr-packages");
        for (const char* name : { "halcyr-dryer", "halcyr-dryer-sim" }) {
            const fs::path deb = package_file(name);
            // A missing package, or one that fails to unpack, is left out of s_unpacked instead of
            // failing here, so SetUp reports it in each test.
            if (!deb.empty() && unpack(deb, *s_temp / name))
                s_unpacked[name] = *s_temp / name;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_temp;
        s_temp = nullptr;
        // Clearing the map keeps a later run of the suite in the same process from reading paths
        // into the deleted folder.
        s_unpacked.clear();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test reads from an empty path.
        for (const char* name : { "halcyr-dryer", "halcyr-dryer-sim" })
            ASSERT_TRUE(s_unpacked.count(name)) << name << " " << HALCYR_VERSION << " is not in " << PACKAGES_DIR
                                                << " (scripts/package.sh makes it)";
    }
    // operator[] would insert an empty path for an unknown name; SetUp has checked that both names
    // are present.
    static fs::path unpacked(const std::string& name) { return s_unpacked[name]; }

    static TempFolder* s_temp;
    static std::map<std::string, fs::path> s_unpacked;
};

TempFolder* Packages::s_temp = nullptr;
std::map<std::string, fs::path> Packages::s_unpacked;

TEST_F(Packages, HoldTheProgramsServiceAndDocumentation)
{
    // Executable and LinkToExecutable both require the owner-execute bit on the final file; File
    // requires it to be absent.
    enum class Kind { Executable, File, LinkToExecutable };
    const struct {
        const char* package;
        const char* path;
        Kind kind;
    } files[] = {
        { "halcyr-dryer", "usr/bin/HalcyrDryer", Kind::LinkToExecutable },
        { "halcyr-dryer", "usr/bin/halcyr-bootloader", Kind::LinkToExecutable },
        { "halcyr-dryer", "usr/bin/halcyr-export", Kind::Executable },
        { "halcyr-dryer", "usr/lib/halcyr-dryer/HalcyrDryer", Kind::Executable },
        { "halcyr-dryer", "usr/lib/halcyr-dryer/bootloader", Kind::Executable },
        { "halcyr-dryer", "usr/lib/halcyr-dryer/halcyr-remote-view.so", Kind::File },
        { "halcyr-dryer", "usr/lib/halcyr-dryer/halcyr-remote-view", Kind::Executable },
        { "halcyr-dryer", "usr/lib/halcyr-dryer/kiosk-screen", Kind::Executable },
        { "halcyr-dryer", "usr/lib/systemd/system/halcyr-dryer.service", Kind::File },
        { "halcyr-dryer", "usr/lib/systemd/system/halcyr-dryer-bootloader.service", Kind::File },
        { "halcyr-dryer", "usr/lib/sysusers.d/halcyr-dryer.conf", Kind::File },
        { "halcyr-dryer", "etc/default/halcyr-dryer", Kind::File },
        { "halcyr-dryer", "usr/share/man/man1/HalcyrDryer.1.gz", Kind::File },
        { "halcyr-dryer", "usr/share/man/man1/halcyr-bootloader.1.gz", Kind::File },
        { "halcyr-dryer", "usr/share/man/man1/halcyr-export.1.gz", Kind::File },
        { "halcyr-dryer", "usr/share/doc/halcyr-dryer/README.md", Kind::File },
        { "halcyr-dryer", "usr/share/doc/halcyr-dryer/copyright", Kind::File },
        { "halcyr-dryer", "usr/share/doc/halcyr-dryer/changelog.gz", Kind::File },
        { "halcyr-dryer-sim", "usr/bin/dryer-sim", Kind::Executable },
        { "halcyr-dryer-sim", "usr/share/man/man1/dryer-sim.1.gz", Kind::File },
        { "halcyr-dryer-sim", "usr/share/halcyr-dryer-sim/scenarios/demo.txt", Kind::File },
        { "halcyr-dryer-sim", "usr/share/doc/halcyr-dryer-sim/README.md", Kind::File },
        { "halcyr-dryer-sim", "usr/share/doc/halcyr-dryer-sim/copyright", Kind::File },
    };
    for (const auto& f : files) {
        SCOPED_TRACE(std::string(f.package) + ": " + f.path);
        const fs::path path = unpacked(f.package) / f.path;
        std::error_code ec;
        fs::path target = path;
        // The link is resolved one step by hand, against its own folder, so the check stays in the
        // unpacked tree and never follows it into the host's /usr, e.g. usr/bin plus
        // ../lib/halcyr-dryer/HalcyrDryer.
        if (f.kind == Kind::LinkToExecutable) {
            ASSERT_TRUE(fs::is_symlink(path, ec));
            const fs::path link = fs::read_symlink(path, ec);
            EXPECT_TRUE(link.is_relative()) << link; // absolute links would leave the package's root
            target = path.parent_path() / link;
        }
        // A missing file ends the test here; the trace names the package and path.
        ASSERT_TRUE(fs::is_regular_file(target, ec)) << target;
        const bool executable = (fs::status(target, ec).permissions() & fs::perms::owner_exec) != fs::perms::none;
        EXPECT_EQ(executable, f.kind != Kind::File);
    }

    // Each program's man page is made from its --help: the options are in it.
    const Ran man = run({ "/bin/sh", "-c", "gzip -dc \"$0\"", (unpacked("halcyr-dryer") / "usr/share/man/man1/HalcyrDryer.1.gz").string() });
    // A man page writes each hyphen as \-, so the option is looked for in that escaped form.
    EXPECT_NE(man.out.find("set\\-web\\-password"), std::string::npos) << man.out.substr(0, 400);
    // The operators' README holds the service's section.
    EXPECT_NE(read_file((unpacked("halcyr-dryer") / "usr/share/doc/halcyr-dryer/README.md").string()).find("## The panel PC service"),
        std::string::npos);
}

TEST_F(Packages, ControlDataVersionDependenciesConffileAndScripts)
{
    const fs::path panel = package_file("halcyr-dryer"), sim = package_file("halcyr-dryer-sim");
    for (const fs::path& deb : { panel, sim }) {
        // dpkg-deb -f prints one control field's value followed by a newline.
        const Ran version = run({ "/usr/bin/dpkg-deb", "-f", deb.string(), "Version" });
        EXPECT_EQ(version.out, std::string(HALCYR_VERSION) + "\n") << deb;
    }
    // Library dependencies come from the binaries: Qt, SQLite and libsystemd
    // for the panel, none of them for the simulator.
    const std::string panel_depends = run({ "/usr/bin/dpkg-deb", "-f", panel.string(), "Depends" }).out;
    // Each library is matched as a substring of the whole Depends line, so version bounds around
    // it do not matter.
    for (const char* library : { "libqt6widgets6", "libsqlite3-0", "libsystemd0", "libsodium23", "libc6" })
        EXPECT_NE(panel_depends.find(library), std::string::npos) << library << " in " << panel_depends;
    const std::string sim_depends = run({ "/usr/bin/dpkg-deb", "-f", sim.string(), "Depends" }).out;
    EXPECT_NE(sim_depends.find("libc6"), std::string::npos) << sim_depends;
    // Searching the libqt6 prefix excludes every Qt 6 library, not only the widgets one.
    EXPECT_EQ(sim_depends.find("libqt6"), std::string::npos) << sim_depends;

    // The conffiles list must hold exactly the default file, so dpkg keeps an administrator's
    // edits to it over upgrades.
    EXPECT_EQ(run({ "/usr/bin/dpkg-deb", "-I", panel.string(), "conffiles" }).out, "/etc/default/halcyr-dryer\n");
    for (const char* script : { "postinst", "prerm", "postrm" }) {
        // Each maintainer script must be present (status 0) and start with a /bin/sh line.
        const Ran r = run({ "/usr/bin/dpkg-deb", "-I", panel.string(), script });
        EXPECT_EQ(r.status, 0) << script;
        EXPECT_TRUE(r.out.starts_with("#!/bin/sh")) << script;
    }
}

TEST_F(Packages, LintianFindsNoErrors)
{
    // lintian gets 240 s instead of run()'s default 60 s; --fail-on error makes its status
    // non-zero for error tags only.
    const Ran r = run({ "lintian", "--fail-on", "error", package_file("halcyr-dryer").string(),
                          package_file("halcyr-dryer-sim").string() },
        240s);
    // What lintian says stays in the test's output.
    std::cout << r.out;
    EXPECT_EQ(r.status, 0) << r.out << r.err << "(lintian is in the Debian package lintian)";
    // Error tags are also looked for in the text by their E: prefix, apart from the status.
    EXPECT_EQ(r.out.find("E: "), std::string::npos);
}

TEST_F(Packages, UnitsPassSystemdAnalyzeVerify)
{
    // The units are verified in a root of their own that also holds the
    // machine's units, which they name (multi-user.target, sysinit.target).
    TempFolder temp("halcyr-verify");
    const fs::path root = temp / "root";
    ASSERT_TRUE(unpack(package_file("halcyr-dryer"), root));
    std::error_code ec;
    // Units sit under /usr/lib or /lib depending on the host, so both are copied; skip_existing
    // keeps the package's own units over any host copy.
    for (const char* dir : { "/usr/lib/systemd/system", "/lib/systemd/system" }) {
        if (fs::is_directory(dir, ec))
            fs::copy(dir, root / "usr/lib/systemd/system", fs::copy_options::recursive | fs::copy_options::skip_existing | fs::copy_options::copy_symlinks, ec);
    }
    // --root resolves the units and those they name inside the prepared tree; --man=no skips
    // checking the man pages named by Documentation=.
    const Ran r = run({ "systemd-analyze", "verify", "--man=no", "--root=" + root.string(), "/usr/lib/systemd/system/halcyr-dryer.service",
        "/usr/lib/systemd/system/halcyr-dryer-bootloader.service" });
    EXPECT_EQ(r.status, 0) << r.out << r.err << "(systemd-analyze is in the Debian package systemd)";
    // Warnings alone can leave the status 0, so any printed text fails the test.
    EXPECT_EQ(r.out + r.err, "");
}

// An administrator's edit of the default file: KEY=value in place of the
// line that sets or shows it (commented out).
void set_setting(std::string& text, const std::string& key, const std::string& value)
{
    // The multiline flag makes ^ and $ match at each line, so only a whole line starting KEY= or
    // #KEY= is replaced, e.g. #HALCYR_PORT=x becomes HALCYR_PORT=/dev/pts/3.
    const std::regex line("^#?" + key + "=.*$", std::regex::multiline);
    ASSERT_TRUE(std::regex_search(text, line)) << key << " is not in the default file";
    // Only the first matching line changes; any later line for the same key stays as it is.
    text = std::regex_replace(text, line, key + "=" + value, std::regex_constants::format_first_only);
}

// The panel from the unpacked package, started as halcyr-dryer.service
// starts it: the unit's command line and environment, the default file
// with the port, the USB mount point, an automation socket and the
// offscreen platform set in it; the service's folders under the unpacked
// root. It draws its home screen, polls the board, tells the manager it is
// ready from the process the manager started, and SIGTERM ends it within
// 2 s leaving no lock or socket behind.
TEST_F(Packages, PanelRunsAsItsServiceStartsIt)
{
    TempFolder temp("halcyr-install");
    const fs::path root = temp / "root";
    // A copy of its own, since this test rewrites the default file and makes the service's folders
    // inside it.
    ASSERT_TRUE(unpack(package_file("halcyr-dryer"), root));
    SimProcess sim;
    ASSERT_TRUE(sim.start());
    const std::string automation = (temp / "automation").string();

    const UnitFile unit = parse_unit_file(read_file((root / "usr/lib/systemd/system/halcyr-dryer.service").string()));
    EXPECT_EQ(unit.value("Service", "Type"), "notify");
    EXPECT_EQ(unit.value("Service", "User"), "halcyr");
    // %S, %t and %C map to the state, runtime and cache roots inside the unpacked tree, so
    // expanded paths stay under root.
    const std::map<char, std::string> specifiers { { 'S', (root / "var/lib").string() }, { 't', (root / "run").string() },
        { 'C', (root / "var/cache").string() } };

    // The folders the service manager makes for the service.
    const struct {
        const char* directory;
        const char* mode;
        fs::path base;
    } folders[] = { { "StateDirectory", "StateDirectoryMode", root / "var/lib" }, { "RuntimeDirectory", "RuntimeDirectoryMode", root / "run" },
        { "CacheDirectory", "CacheDirectoryMode", root / "var/cache" } };
    for (const auto& f : folders) {
        for (const std::string& name : unit.values("Service", f.directory)) {
            fs::create_directories(f.base / name);
            // The mode is read as octal, e.g. 0750; a unit without the mode key gets 0755.
            const std::string mode = unit.value("Service", f.mode);
            ::chmod((f.base / name).c_str(), mode.empty() ? 0755 : static_cast<mode_t>(std::stoul(mode, nullptr, 8)));
        }
    }

    // The environment: the manager's own, the unit's, then its files.
    Environment env { { "PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin" }, { "HOME", (root / "var/lib/halcyr-dryer").string() },
        { "LANG", "C.UTF-8" } };
    // Each Environment= line is expanded for specifiers and applied in order after the manager's
    // base variables, so later assignments override earlier ones.
    for (const std::string& value : unit.values("Service", "Environment")) {
        std::string error;
        const auto expanded = expand_specifiers(value, specifiers, error);
        ASSERT_TRUE(expanded) << error;
        add_environment_assignments(*expanded, env);
    }
    const std::vector<std::string> files = unit.values("Service", "EnvironmentFile");
    ASSERT_FALSE(files.empty());
    for (std::string file : files) {
        // A leading - only lets the manager skip a missing file; the path follows it.
        if (file.starts_with("-"))
            file.erase(0, 1);
        // relative_path drops the leading slash, so the unit's absolute path lands in root instead
        // of the host's /etc.
        const fs::path installed = root / fs::path(file).relative_path();
        std::string text = read_file(installed.string());
        if (file == "/etc/default/halcyr-dryer") {
            set_setting(text, "HALCYR_PORT", sim.device());
            set_setting(text, "HALCYR_USB", (temp / "usb").string());
            // The double quotes stay in the file, so add_environment_file removes them and the
            // option with its path becomes one value.
            set_setting(text, "HALCYR_OPTIONS", "\"--automation " + automation + "\"");
            set_setting(text, "QT_QPA_PLATFORM", "offscreen");
            std::ofstream(installed) << text;
        }
        // Files are read after the Environment= lines, so their assignments override those.
        add_environment_file(read_file(installed.string()), env);
    }
    NotifySocket notify((temp / "notify").string());
    ASSERT_TRUE(notify.ok());
    // The panel's readiness message comes to the test's own socket rather than to a service
    // manager.
    env["NOTIFY_SOCKET"] = notify.path();

    std::string error;
    // value() gives the last ExecStart=, expanded with the final environment.
    auto command = expand_exec_line(unit.value("Service", "ExecStart"), env, specifiers, error);
    ASSERT_TRUE(command) << error;
    // The package's own files are where it was unpacked.
    for (std::string& word : *command)
        if (word.starts_with("/usr/"))
            word = (root / fs::path(word).relative_path()).string();
    ASSERT_TRUE(fs::exists(command->front())) << command->front();

    const std::string log = (temp / "panel.log").string();
    std::vector<std::string> exact_env;
    // The map becomes NAME=value strings, in name order, for spawn_with_environment.
    for (const auto& [name, value] : env)
        exact_env.push_back(name + "=" + value);
    const pid_t pid = spawn_with_environment(*command, exact_env, log);
    ASSERT_GT(pid, 0);
    // Ends the panel if a failed ASSERT returns early; its pid is set to -1 once the panel has
    // exited by itself, so it is not ended again.
    struct Ender {
        pid_t pid;
        ~Ender()
        {
            if (pid > 0)
                end_program(pid);
        }
    } ender { pid };

    const auto ready = notify.receive(20s);
    ASSERT_TRUE(ready) << read_file(log);
    EXPECT_EQ(ready->state, "READY=1");
    // Type=notify by default takes readiness from the main process only, so a message from a
    // forked helper or a wrapper must fail here.
    EXPECT_EQ(ready->sender, pid) << "READY=1 must come from the process the manager started";

    LineClient client;
    // The automation socket may appear after READY=1, so connecting is retried for up to 5 s.
    ASSERT_TRUE(eventually([&] { return client.connect(automation); }, 5s)) << read_file(log);
    const std::string windows = client.command("windows");
    for (const char* w : { "DRYER_PIC_WINDOW", "DRYER_RIGHT_STATUS_BAR_WINDOW", "BUTTON_BAR_WINDOW" })
        EXPECT_NE(windows.find(w), std::string::npos) << w << " in " << windows;
    // The count so far is a baseline, so three new frames show polling after startup, not earlier
    // traffic.
    const std::size_t polls = sim.frames().size();
    EXPECT_TRUE(eventually([&] { return sim.frames().size() >= polls + 3; }, 5s)) << "the panel does not poll the board";

    const fs::path panel_root = root / "var/lib/halcyr-dryer";
    const std::vector<fs::path> leftovers { panel_root / ".HalcyrDryer.lock", panel_root / ".HalcyrDryer.sock", automation };
    // Each must exist while the panel runs, so their absence after it stops shows the panel
    // removed them, not that it never made them.
    for (const fs::path& p : leftovers)
        EXPECT_TRUE(fs::exists(p)) << p;

    client.close();
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(eventually([&] { return has_exited(pid, &status); }, 2s)) << "still running 2 s after SIGTERM";
    ender.pid = -1;
    EXPECT_LE(std::chrono::steady_clock::now() - signalled, 2s);
    // A clean stop is exit code 0 from handling SIGTERM; death by the signal fails WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << read_file(log);
    for (const fs::path& p : leftovers)
        EXPECT_FALSE(fs::exists(p)) << p;
}

// The remote view is loaded from beside the real program, through the link in /usr/bin.
TEST_F(Packages, InstalledPanelLoadsItsRemoteView)
{
    TempFolder temp("halcyr-remote-module");
    const fs::path password = temp.write("password", "a long enough password\n");
    const Ran r = run({ (unpacked("halcyr-dryer") / "usr/bin/HalcyrDryer").string(), "--root", (temp / "root").string(), "--set-web-password" },
        30s, password.string());
    EXPECT_EQ(r.status, 0) << r.err;
    // The written web-password file shows the command did its work, not just that it exited with
    // 0.
    EXPECT_TRUE(fs::exists(temp / "root" / "web-password")) << r.err;
}

}
}
