// The panel against a bare Qt Widgets window, as whole processes side by
// side in one run: HalcyrDryer on dryer-sim with the dryer running, and
// bare_window, a 640 x 480 window with the panel's three timers connected
// to empty slots. For each platform (offscreen; xcb on a private Xvfb when
// Xvfb is installed) and each case (the home screen with the picture
// animating, the graph view, the warning window up) it prints both
// processes' steady CPU seconds over the same interval, their peak memory
// and the ratios; then the start to first paint of each, as the median of
// several starts. Timing figures of a shared machine move from run to run:
// compare ratios of one run, never figures of different runs.

#include "e2e/sim_process.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// spawn_piped copies every variable from here into each child's environment and then appends its
// extra ones.
extern char** environ;

namespace {

using namespace halcyr::testing;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Printed by --help, and again after an unknown argument.
const char* const kUsage =
    "Usage: bench_panel [options]\n"
    "\n"
    "Runs HalcyrDryer against dryer-sim beside a bare Qt Widgets window with the\n"
    "same three timers and prints both processes' steady CPU seconds, peak memory,\n"
    "start to first paint and the ratios panel / bare window.\n"
    "\n"
    "  --seconds S     steady interval measured per case (default 30)\n"
    "  --warmup S      time after the first paint before the interval starts (default 6)\n"
    "  --starts N      starts of each program for the first-paint median (default 5; 0 skips)\n"
    "  --platform P    offscreen or xcb (under a private Xvfb); repeat for both\n"
    "                  (default: offscreen, and xcb when Xvfb is installed)\n"
    "  --case C        home, graph or warning; repeat for several (default all three)\n"
    "  --sim-speed N   dryer-sim's model speed while measured (default 1, real time;\n"
    "                  5 as the demo runs: values change five times as often)\n"
    "  --running-for S model seconds the dryer has run before the panel starts\n"
    "                  (default 120: the plenums at their setpoints; 0: heating up)\n"
    "  --keep          keep the panel roots and logs (the folders are printed)\n"
    "  --help          this text\n"
    "\n"
    "Cases: home is the continuous-flow home screen with the dryer running and\n"
    "unloading (the picture animating, values changing); graph is the same with\n"
    "the graph view selected; warning is the home screen with warning 14 01 up.\n";

// Defaults for a run. An empty platforms list is filled in by main, because the default depends on
// whether Xvfb is present. An empty cases list is filled in by parse.
struct Options {
    double seconds = 30;
    double warmup = 6;
    int starts = 5;
    double sim_speed = 1;
    double running_for = 120;
    std::vector<std::string> platforms;
    std::vector<std::string> cases;
    bool keep = false;
};

// Returns nullopt after printing a message for any bad argument, and main then exits with 2.
// --help prints the usage and exits the process with 0 at once.
std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument by advancing i, so the outer loop does not read that argument
        // again as an option.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "bench_panel: %s needs a value\n", a.c_str());
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        // Accepts only a whole number string within [low, high]. For example, "--seconds 30s"
        // fails on the trailing character, and "--seconds 0.5" fails on the lower bound of 1.
        auto number = [&](double low, double high) -> std::optional<double> {
            auto v = value();
            if (!v)
                return std::nullopt;
            char* end = nullptr;
            const double d = std::strtod(v->c_str(), &end);
            if (v->empty() || *end != '\0' || d < low || d > high) {
                std::fprintf(stderr, "bench_panel: %s takes a number from %g to %g\n", a.c_str(), low, high);
                return std::nullopt;
            }
            return d;
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--seconds") {
            auto d = number(1, 3600);
            if (!d)
                return std::nullopt;
            o.seconds = *d;
        } else if (a == "--warmup") {
            auto d = number(0, 600);
            if (!d)
                return std::nullopt;
            o.warmup = *d;
        } else if (a == "--starts") {
            auto d = number(0, 100);
            if (!d)
                return std::nullopt;
            // The cast truncates, so "--starts 2.7" runs 2 starts.
            o.starts = static_cast<int>(*d);
        } else if (a == "--sim-speed") {
            auto d = number(0, 1000);
            if (!d)
                return std::nullopt;
            o.sim_speed = *d;
        } else if (a == "--running-for") {
            auto d = number(0, 3600);
            if (!d)
                return std::nullopt;
            o.running_for = *d;
        } else if (a == "--platform") {
            auto v = value();
            if (!v || (*v != "offscreen" && *v != "xcb")) {
                std::fprintf(stderr, "bench_panel: --platform is offscreen or xcb\n");
                return std::nullopt;
            }
            o.platforms.push_back(*v);
        } else if (a == "--case") {
            auto v = value();
            if (!v || (*v != "home" && *v != "graph" && *v != "warning")) {
                std::fprintf(stderr, "bench_panel: --case is home, graph or warning\n");
                return std::nullopt;
            }
            o.cases.push_back(*v);
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a.starts_with("--benchmark_")) {
            // scripts/bench.sh hands its arguments to every benchmark program.
            std::fprintf(stderr, "bench_panel: %s is for the Google Benchmark programs; ignored\n", a.c_str());
        } else {
            std::fprintf(stderr, "bench_panel: unknown argument \"%s\"\n%s", a.c_str(), kUsage);
            return std::nullopt;
        }
    }
    // Platforms are left empty here on purpose; main chooses them.
    if (o.cases.empty())
        o.cases = { "home", "graph", "warning" };
    return o;
}

// Checks the same fixed path that VirtualDisplay::start executes, so a server found here is the
// one that gets started.
bool xvfb_installed() { return ::access("/usr/bin/Xvfb", X_OK) == 0; }

// The pointers point into the strings' own buffers, so they stay valid only while `strings` lives
// unchanged. The trailing null ends the argv or envp array as posix_spawn requires.
std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A program started with its standard output on a pipe to us, its standard
// error into a log file.
struct Child {
    // -1 means never started or already stopped, so stop() skips it.
    pid_t pid = -1;
    // Read end of the pipe that carries the child's standard output.
    int out = -1;
    // Taken just before the spawn, so start-to-first-paint includes the spawn itself.
    Clock::time_point started;
    std::string name;

    // Can be called more than once: after the first call both handles are -1 and nothing further
    // is done.
    void stop()
    {
        if (pid > 0)
            end_program(pid);
        if (out >= 0)
            ::close(out);
        pid = -1;
        out = -1;
    }
};

// On pipe or spawn failure it returns a Child with pid -1, which callers test. argv[0] must be a
// path, because posix_spawn does not search PATH.
Child spawn_piped(const std::string& name, std::vector<std::string> args, const std::string& log, const std::vector<std::string>& extra_env)
{
    Child child;
    child.name = name;
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child's exec. The dup2 onto descriptor 1 gives
    // the child a copy without that flag, so standard output survives.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return child;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> argv = c_strings(args);
    std::vector<char*> envp = c_strings(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, and standard error goes to the log, truncated on each
    // start and created with mode 0600.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    child.started = Clock::now();
    const int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        child.pid = -1;
        ::close(fds[0]);
        return child;
    }
    child.out = fds[0];
    return child;
}

// Waits for `line` on the child's standard output; the time it came.
std::optional<Clock::time_point> wait_for_line(Child& child, const std::string& line, std::chrono::milliseconds timeout)
{
    // Collects everything read in `seen` and looks for the line followed by a newline. It returns
    // the time of the read that completed the match, nullopt on end of file or read error, and
    // nullopt when the timeout passes.
    const Clock::time_point until = Clock::now() + timeout;
    std::string seen;
    while (Clock::now() < until) {
        pollfd p { child.out, POLLIN, 0 };
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // The wait is at least 1 ms, so poll is never given 0 or a negative value (a negative
        // value would block). A timeout or an interrupted poll just goes round the loop until the
        // deadline.
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = ::read(child.out, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        const Clock::time_point now = Clock::now();
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find(line + "\n") != std::string::npos)
            return now;
    }
    return std::nullopt;
}

// CPU seconds of all the process's threads: the scheduler's nanosecond
// run times where the kernel keeps them, else the clock ticks of /proc/PID/stat.
std::optional<double> cpu_seconds(pid_t pid)
{
    // If the process is gone, the iterator fails into `ec` and the loop is empty. The
    // /proc/PID/stat read below then yields no text, and the result is nullopt.
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    double total = 0;
    bool any = false;
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        // The first schedstat field is the thread's time on the CPU in nanoseconds.
        if (in >> ns) {
            total += static_cast<double>(ns) / 1e9;
            any = true;
        }
    }
    if (any)
        return total;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The last ')' ends the command name, which may itself contain spaces or parentheses. Skipping
    // ") " leaves field 3 first.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3.. after the name; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        if (n == 15)
            stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    // For example, with 100 ticks per second, utime 250 plus stime 50 gives 3.0 s.
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Peak resident memory in MB (VmHWM).
std::optional<double> peak_mb(pid_t pid)
{
    // VmHWM is in kB. Skipping "VmHWM:" leaves leading blanks, which strtod passes over. For
    // example, 51200 kB gives 50.0 MB.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return std::nullopt;
}

// A private X server for the xcb platform.
class VirtualDisplay {
public:
    // Ends the server when the optional in main goes out of scope at the end of each platform's
    // loop pass.
    ~VirtualDisplay() { stop(); }

    bool start(const std::string& log)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // The write end must survive the exec: Xvfb writes its display number there.
        const int writer = ::fcntl(fds[1], F_DUPFD, 10);
        ::close(fds[1]);
        std::vector<std::string> args { "/usr/bin/Xvfb", "-displayfd", std::to_string(writer), "-screen", "0", "640x480x24", "-nolisten",
            "tcp", "-noreset" };
        m_pid = spawn_program(args, log);
        ::close(writer);
        if (m_pid < 0) {
            ::close(fds[0]);
            return false;
        }
        std::string number;
        const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
        // Waits up to 10 s, in polls of 200 ms, for a whole line.
        while (Clock::now() < until && number.find('\n') == std::string::npos) {
            pollfd p { fds[0], POLLIN, 0 };
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char c[16];
            const ssize_t n = ::read(fds[0], c, sizeof c);
            if (n <= 0)
                break;
            number.append(c, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        // Without a newline the display number is unknown, so the server is ended and start fails.
        // For example, "1\n" gives the display ":1".
        if (number.find('\n') == std::string::npos) {
            stop();
            return false;
        }
        m_display = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    void stop()
    {
        if (m_pid > 0)
            end_program(m_pid);
        m_pid = -1;
    }

    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

std::vector<std::string> platform_env(const std::string& platform, const VirtualDisplay* display)
{
    // The variables each child gets on top of the inherited environment. DISPLAY is added only
    // when there is a private X server.
    std::vector<std::string> env { "QT_QPA_PLATFORM=" + platform };
    if (display)
        env.push_back("DISPLAY=" + display->display());
    return env;
}

struct Figures {
    // CPU seconds used during the measured interval only.
    double cpu = 0;
    double peak = 0;
    // The process's cumulative CPU seconds at the end of the interval.
    double total_cpu = 0;
};

struct CaseResult {
    std::string platform;
    std::string name;
    Figures panel;
    Figures bare;
    // Empty on success; main prints the figures only then.
    std::string error;
};

// The dryer state a case runs in, set through the simulator's control socket.
void sleep_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Any reply that starts with "ok" counts as accepted; anything else is printed together with the
// command.
bool send(SimProcess& sim, const std::string& command)
{
    const std::string reply = sim.command(command);
    if (reply.rfind("ok", 0) == 0)
        return true;
    std::fprintf(stderr, "bench_panel: dryer-sim: %s: %s\n", command.c_str(), reply.c_str());
    return false;
}

// The dryer state a case runs in, set through the simulator's control
// socket: started and unloading, run on fast for the model time asked for
// (so that the plenums are at their setpoints, as on a dryer that has been
// running a while), then at the benchmark's speed.
bool set_up_case(SimProcess& sim, const std::string& name, const Options& o)
{
    // Must agree with the literal "speed 30" below. For example, a running_for of 120 model
    // seconds takes 120 / 30 = 4 s of real time.
    constexpr double kFast = 30;
    if (!send(sim, "start") || !send(sim, "unload-start"))
        return false;
    // With running_for 0 the simulator keeps the speed given on its command line, so no speed
    // command is sent.
    if (o.running_for > 0) {
        if (!send(sim, "speed 30"))
            return false;
        sleep_for(o.running_for / kFast);
        char speed[48];
        std::snprintf(speed, sizeof speed, "speed %g", o.sim_speed);
        if (!send(sim, speed))
            return false;
    }
    // Graph and warning each add one command to the home setup; home needs nothing further.
    if (name == "graph")
        return send(sim, "hold user_settings 0x40");
    if (name == "warning")
        return send(sim, "warning 14 1");
    return true;
}

std::vector<std::string> sim_arguments(const Options& o)
{
    char speed[32];
    // %g writes 1 as "1" and 0.5 as "0.5".
    std::snprintf(speed, sizeof speed, "%g", o.sim_speed);
    return { "--speed", speed };
}

// Each case gets a fresh simulator and its own panel root. Both programs start together, so they
// share the same warm-up and interval, and their logs are kept per platform and case in `folder`.
CaseResult run_case(const Options& o, const std::string& platform, const VirtualDisplay* display, const std::string& name,
    const fs::path& folder)
{
    CaseResult r { platform, name, {}, {}, {} };
    SimProcess sim;
    if (!sim.start(sim_arguments(o))) {
        r.error = "dryer-sim did not start";
        return r;
    }
    if (!set_up_case(sim, name, o)) {
        r.error = "dryer-sim refused the case's commands";
        return r;
    }
    const fs::path root = folder / (platform + "-" + name + "-root");
    fs::create_directories(root);
    const std::vector<std::string> env = platform_env(platform, display);
    Child panel = spawn_piped("HalcyrDryer", { HALCYR_DRYER_PATH, "--port", sim.device(), "--root", root.string(), "--report-first-paint" },
        (folder / (platform + "-" + name + "-panel.log")).string(), env);
    Child bare = spawn_piped("bare_window", { BARE_WINDOW_PATH, "--panel-timers", "--report-first-paint" },
        (folder / (platform + "-" + name + "-bare.log")).string(), env);
    // Every return after the spawns goes through here, so both children are stopped on success and
    // on every failure.
    auto finish = [&](std::string error) {
        r.error = std::move(error);
        panel.stop();
        bare.stop();
        return r;
    };
    if (panel.pid < 0 || bare.pid < 0)
        return finish("a program did not start");
    // The bare window's line waits in its pipe meanwhile; only whether it comes matters here, not
    // when.
    if (!wait_for_line(panel, "first paint", std::chrono::seconds(30)))
        return finish("the panel never painted (see " + folder.string() + ")");
    if (!wait_for_line(bare, "first paint", std::chrono::seconds(30)))
        return finish("the bare window never painted");

    sleep_for(o.warmup);
    // Both programs are sampled back to back, in the same order at both ends, so their intervals
    // nearly coincide.
    const auto panel_0 = cpu_seconds(panel.pid);
    const auto bare_0 = cpu_seconds(bare.pid);
    sleep_for(o.seconds);
    const auto panel_1 = cpu_seconds(panel.pid);
    const auto bare_1 = cpu_seconds(bare.pid);
    const auto panel_peak = peak_mb(panel.pid);
    const auto bare_peak = peak_mb(bare.pid);
    // A program that ended during the interval would yield figures for less time, so the case
    // fails instead. Its pid is cleared so that finish does not try to end it again.
    for (Child* c : { &panel, &bare }) {
        int status = 0;
        if (has_exited(c->pid, &status)) {
            const std::string how = WIFSIGNALED(status) ? "on signal " + std::to_string(WTERMSIG(status))
                                                        : "with status " + std::to_string(WEXITSTATUS(status));
            c->pid = -1;
            return finish(c->name + " ended during the run " + how + " (run with --keep for its log)");
        }
    }
    if (!panel_0 || !panel_1 || !bare_0 || !bare_1 || !panel_peak || !bare_peak)
        return finish("cannot read /proc");
    // For example, a panel at 12.4 s and then 13.9 s used 1.5 s in the interval.
    r.panel = { *panel_1 - *panel_0, *panel_peak, *panel_1 };
    r.bare = { *bare_1 - *bare_0, *bare_peak, *bare_1 };
    return finish({});
}

// Takes its argument by value so it can sort a copy. An even count averages the middle two, so {3,
// 1, 4, 2} gives 2.5; an empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct StartResult {
    std::string platform;
    double panel_ms = 0;
    double bare_ms = 0;
    int runs = 0;
    std::string error;
};

// Start to first paint, each program started alone in turn so that the two
// do not compete; one start of each first, not counted, warms the caches.
StartResult run_starts(const Options& o, const std::string& platform, const VirtualDisplay* display, const fs::path& folder)
{
    StartResult r { platform, 0, 0, 0, {} };
    SimProcess sim;
    // The panel is started against the running home case, as in the steady measurements.
    if (!sim.start(sim_arguments(o)) || !set_up_case(sim, "home", o)) {
        r.error = "dryer-sim did not start";
        return r;
    }
    const fs::path root = folder / (platform + "-starts-root");
    fs::create_directories(root);
    const std::vector<std::string> env = platform_env(platform, display);
    // The child is stopped right after its first paint, so the next program starts alone. The time
    // runs from just before the spawn to the read that saw the line.
    auto time_start = [&](const std::string& name, std::vector<std::string> args) -> std::optional<double> {
        Child child = spawn_piped(name, std::move(args), (folder / (platform + "-starts-" + name + ".log")).string(), env);
        if (child.pid < 0)
            return std::nullopt;
        const auto painted = wait_for_line(child, "first paint", std::chrono::seconds(30));
        child.stop();
        if (!painted)
            return std::nullopt;
        return std::chrono::duration<double, std::milli>(*painted - child.started).count();
    };
    std::vector<double> panel_ms, bare_ms;
    // Runs starts + 1 rounds, and round 0 is not counted. For example, 5 starts means 6 rounds, 5
    // of them kept. Each round starts the bare window first.
    for (int i = 0; i <= o.starts; ++i) {
        const auto b = time_start("bare_window", { BARE_WINDOW_PATH, "--panel-timers", "--report-first-paint" });
        const auto p = time_start("HalcyrDryer",
            { HALCYR_DRYER_PATH, "--port", sim.device(), "--root", root.string(), "--report-first-paint" });
        // One failed start ends this platform's series; no median is given for it.
        if (!b || !p) {
            r.error = std::string(!b ? "the bare window" : "the panel") + " did not paint within 30 s";
            return r;
        }
        if (i == 0)
            continue;
        bare_ms.push_back(*b);
        panel_ms.push_back(*p);
    }
    r.panel_ms = median(panel_ms);
    r.bare_ms = median(bare_ms);
    r.runs = o.starts;
    return r;
}

}

int main(int argc, char** argv)
{
    // Bad arguments exit with 2, unlike failed cases, which exit with 1.
    std::optional<Options> options = parse(argc, argv);
    if (!options)
        return 2;
    Options& o = *options;
    if (o.platforms.empty()) {
        o.platforms.push_back("offscreen");
        if (xvfb_installed())
            o.platforms.push_back("xcb");
        else
            std::printf("Xvfb is not installed: offscreen only\n");
    }
    // Children that end early must not end this program through a broken pipe.
    ::signal(SIGPIPE, SIG_IGN);

    // An empty path means the folder could not be made.
    TempFolder temp("bench-panel");
    if (temp.str().empty()) {
        std::fprintf(stderr, "bench_panel: cannot make a temporary folder\n");
        return 1;
    }
    // Set in this process's own environment, so every child spawned afterwards inherits it through
    // environ.
    if (o.keep)
        ::setenv("HALCYR_KEEP_TEST_FILES", "1", 1);

    // A ratio at or below its goal prints "yes". The goals do not change the exit status.
    constexpr double kCpuGoal = 3.0, kStartGoal = 1.3, kMemoryGoal = 1.3;
    std::printf("HalcyrDryer against bare_window: steady CPU over %.0f s after %.0f s of warm-up; dryer running for %g s,"
                " then dryer-sim at speed %g; ratio = panel / bare\n",
        o.seconds, o.warmup, o.running_for, o.sim_speed);
    std::printf("%-9s %-8s %10s %10s %7s %5s  %9s %9s %6s %5s\n", "platform", "case", "panel cpu", "bare cpu", "ratio", "<=3",
        "panel MB", "bare MB", "ratio", "<=1.3");
    bool failed = false;
    std::vector<StartResult> starts;
    for (const std::string& platform : o.platforms) {
        // Made anew for each platform and destroyed at the end of its pass, which ends that pass's
        // Xvfb.
        std::optional<VirtualDisplay> display;
        if (platform == "xcb") {
            display.emplace();
            // Checked again because xcb can be asked for with --platform even when Xvfb is
            // missing.
            if (!xvfb_installed() || !display->start((temp / "xvfb.log").string())) {
                std::printf("%-9s Xvfb did not start: skipped\n", platform.c_str());
                continue;
            }
        }
        const VirtualDisplay* d = display ? &*display : nullptr;
        for (const std::string& name : o.cases) {
            // A failed case is reported and marks the run as failed, but the remaining cases still
            // run.
            const CaseResult r = run_case(o, platform, d, name, temp.path());
            if (!r.error.empty()) {
                std::printf("%-9s %-8s %s\n", platform.c_str(), name.c_str(), r.error.c_str());
                failed = true;
                continue;
            }
            // For example, 0.9 s for the panel against 0.3 s for the bare window gives 3.00,
            // printed as "yes". A zero bare figure gives 0 rather than a division by zero.
            const double cpu_ratio = r.bare.cpu > 0 ? r.panel.cpu / r.bare.cpu : 0;
            const double memory_ratio = r.bare.peak > 0 ? r.panel.peak / r.bare.peak : 0;
            std::printf("%-9s %-8s %9.3fs %9.3fs %7.2f %5s  %9.1f %9.1f %6.2f %5s\n", platform.c_str(), name.c_str(), r.panel.cpu, r.bare.cpu,
                cpu_ratio, cpu_ratio <= kCpuGoal ? "yes" : "no", r.panel.peak, r.bare.peak, memory_ratio,
                memory_ratio <= kMemoryGoal ? "yes" : "no");
            // Flushed so that each row appears as soon as its case ends, before the next case's
            // long run begins.
            std::fflush(stdout);
        }
        // Runs after the cases, while this platform's Xvfb is still up; the table is printed at
        // the end.
        if (o.starts > 0)
            starts.push_back(run_starts(o, platform, d, temp.path()));
    }
    if (!starts.empty()) {
        std::printf("\nstart to first paint, median of %d starts each\n", o.starts);
        std::printf("%-9s %10s %10s %7s %5s\n", "platform", "panel ms", "bare ms", "ratio", "<=1.3");
        for (const StartResult& s : starts) {
            if (!s.error.empty()) {
                std::printf("%-9s %s\n", s.platform.c_str(), s.error.c_str());
                failed = true;
                continue;
            }
            const double ratio = s.bare_ms > 0 ? s.panel_ms / s.bare_ms : 0;
            std::printf("%-9s %10.1f %10.1f %7.2f %5s\n", s.platform.c_str(), s.panel_ms, s.bare_ms, ratio, ratio <= kStartGoal ? "yes" : "no");
        }
    }
    if (o.keep)
        std::printf("\nlogs and panel roots: %s\n", temp.str().c_str());
    // Only cases and start series that failed to produce figures make the exit status 1.
    return failed ? 1 : 0;
}
