// Screenshots of the panel's screens in fixed states, and their exact
// comparison: for checking that a change meant to leave the screens alone
// does, against a build from before it.
//
//   panel_screens shoot HALCYR_DRYER OUT_DIR [REF_DIR]
//       runs the program on dryer-sim in each state and saves OUT_DIR/STATE-N.png
//       and the status image it showed, OUT_DIR/STATE.dump; with REF_DIR it
//       shows the status images saved there instead, byte for byte
//   panel_screens compare DIR_A DIR_B
//       compares the shots state by state
//
// With PANEL_SCREENS_STATES set (names separated by commas, e.g.
// "kv-series,timers") both take only those states.
//
// scripts/compare-screens.sh runs both for two build trees. The model is
// frozen and every byte of the status image held, the dryer's animations
// still (no flame, no grain moving); what still blinks is shot several
// times, and two states match when they show the same set of pictures.

#include "e2e/sim_process.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace halcyr::testing;
using namespace std::chrono_literals;

constexpr int kShots = 6;

struct State {
    const char* name;
    std::vector<std::string> sim;   // control commands, in order
    std::vector<std::string> panel; // automation commands once the screen shows
    bool running = false;           // start the dryer and hold its animations still
};

const std::vector<State>& states()
{
    static const std::vector<State> s {
        { "stopped", {}, {} },
        { "running", {}, {}, true },
        { "running-si", { "config units si" }, {}, true },
        { "graph", { "hold user_settings 0x40" }, {}, true },
        { "batch", { "mode batch" }, {}, true },
        { "four-fans", { "config fans 4" }, {}, true },
        { "six-fans-three-modules", { "config fans 6", "config modules 3" }, {}, true },
        { "kv-series", { "config kv on" }, {}, true },
        { "warning", { "warning 3 2" }, {} },
        { "airswitch", { "hold fan_heater_flags[1] 0x20" }, {} },
        { "timers", {}, { "click 0x8801" } },
        { "temps", {}, { "click 0x8802" } },
        { "setup", {}, { "click 0x8803" } },
        { "view-selection", {}, { "click 0x8804" } },
    };
    return s;
}

// Whether PANEL_SCREENS_STATES, when set, names the state.
bool selected(const State& state)
{
    const char* names = std::getenv("PANEL_SCREENS_STATES");
    if (!names || !*names)
        return true;
    const std::string list = std::string(",") + names + ",";
    return list.find(std::string(",") + state.name + ",") != std::string::npos;
}

void pause(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

bool ok(const std::string& reply) { return reply.rfind("ok", 0) == 0; }

// The value a "get" answers, or -1.
long value_of(SimProcess& sim, const std::string& field)
{
    const std::string reply = sim.command("get " + field);
    return ok(reply) ? std::strtol(reply.c_str() + 2, nullptr, 0) : -1;
}

// Runs the dryer for a while and clears what the picture animates: the
// fans' flame bits, filling, unloading and the metering rolls.
bool run_dryer_still(SimProcess& sim)
{
    if (!ok(sim.command("start")) || !ok(sim.command("unload-start")) || !ok(sim.command("speed 30")))
        return false;
    pause(4s);
    if (!ok(sim.command("speed 0")))
        return false;
    struct Bits {
        std::string field;
        long set, clear;
    };
    std::vector<Bits> bits { { "run_flags", 0x80, 0x40 }, { "unload_flags_b", 0, 0x01 }, { "output_flags", 0, 0x08 } };
    for (int n = 1; n <= 6; ++n)
        bits.push_back({ "burner_output[" + std::to_string(n) + "]", 0, 0x01 });
    for (const Bits& b : bits) {
        const long v = value_of(sim, b.field);
        if (v < 0 || !ok(sim.command("set " + b.field + " " + std::to_string((v | b.set) & ~b.clear))))
            return false;
    }
    return true;
}

// Holds every byte of the status image at `image` (hex bytes, as "dump"
// gives them), so that both builds are shown the very same dryer.
bool hold_image(SimProcess& sim, const std::string& image)
{
    std::vector<std::string> bytes;
    std::size_t at = 0;
    while ((at = image.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = image.find(' ', at);
        bytes.push_back(image.substr(at, end - at));
        at = end;
    }
    if (bytes.size() != 300)
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!ok(sim.command("hold " + std::to_string(i) + " 0x" + bytes[i])))
            return false;
    return true;
}

void write_text(const std::string& path, const std::string& text)
{
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

int shoot(const std::string& program, const std::string& out_dir, const std::string& reference_dir)
{
    QDir().mkpath(QString::fromStdString(out_dir));
    int failures = 0;
    for (const State& state : states()) {
        if (!selected(state))
            continue;
        SimProcess sim;
        TempFolder temp("panel-screens");
        auto fail = [&](const std::string& why) {
            std::fprintf(stderr, "%s: %s\n", state.name, why.c_str());
            ++failures;
        };
        if (!sim.start()) {
            fail("dryer-sim did not start");
            continue;
        }
        bool set_up = true;
        for (const std::string& c : state.sim)
            set_up = set_up && ok(sim.command(c));
        if (set_up && state.running)
            set_up = run_dryer_still(sim);
        set_up = set_up && ok(sim.command("speed 0"));
        // The image the reference shots were taken of, else this one.
        const std::string dump_path = std::string(reference_dir.empty() ? out_dir : reference_dir) + "/" + state.name + ".dump";
        std::string image = reference_dir.empty() ? std::string() : read_file(dump_path);
        if (image.empty()) {
            const std::string reply = sim.command("dump");
            image = ok(reply) ? reply.substr(2) : std::string();
            write_text(out_dir + "/" + state.name + ".dump", image);
        }
        if (!set_up || !hold_image(sim, image)) {
            fail("dryer-sim refused the state's commands");
            continue;
        }
        const std::string socket = temp.str() + "/automation.sock";
        const pid_t pid = spawn_program({ program, "--port", sim.device(), "--root", temp.str() + "/root", "--automation", socket },
            temp.str() + "/panel.log", { "QT_QPA_PLATFORM=offscreen" });
        LineClient panel;
        if (pid < 0 || !eventually([&] { return panel.connect(socket); }, 15s)) {
            fail("the panel did not start");
            end_program(pid);
            continue;
        }
        // Decodes, the layout and the 1 s tick settle.
        pause(2500ms);
        for (const std::string& c : state.panel)
            if (!ok(panel.command(c)))
                fail("the panel refused \"" + c + "\"");
        pause(1500ms);
        for (int n = 0; n < kShots; ++n) {
            const std::string path = out_dir + "/" + state.name + "-" + std::to_string(n) + ".png";
            if (!ok(panel.command("shot " + path)))
                fail("no screenshot " + path);
            pause(370ms);
        }
        panel.close();
        end_program(pid);
    }
    return failures == 0 ? 0 : 1;
}

// The pictures of a state, each once.
std::vector<QImage> shots_of(const QString& dir, const char* state)
{
    std::vector<QImage> distinct;
    for (int n = 0; n < kShots; ++n) {
        QImage image(QStringLiteral("%1/%2-%3.png").arg(dir).arg(QLatin1String(state)).arg(n));
        if (image.isNull())
            continue;
        image = image.convertToFormat(QImage::Format_RGB32);
        bool seen = false;
        for (const QImage& d : distinct)
            seen = seen || d == image;
        if (!seen)
            distinct.push_back(image);
    }
    return distinct;
}

int pixels_differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

int compare(const QString& dir_a, const QString& dir_b)
{
    int differ = 0;
    for (const State& state : states()) {
        if (!selected(state))
            continue;
        const std::vector<QImage> a = shots_of(dir_a, state.name);
        const std::vector<QImage> b = shots_of(dir_b, state.name);
        if (a.empty() || b.empty()) {
            std::printf("%-24s missing shots\n", state.name);
            ++differ;
            continue;
        }
        // Every picture of one side is a picture of the other, pixel for pixel.
        int worst = 0;
        for (const auto* side : { &a, &b })
            for (const QImage& image : *side) {
                int closest = image.width() * image.height();
                for (const QImage& other : side == &a ? b : a)
                    closest = std::min(closest, pixels_differing(image, other));
                worst = std::max(worst, closest);
            }
        std::printf("%-24s %s (%zu and %zu distinct pictures)", state.name, worst == 0 ? "same" : "DIFFER", a.size(), b.size());
        if (worst)
            std::printf(", %d pixels differ", worst);
        std::printf("\n");
        differ += worst != 0;
    }
    return differ == 0 ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "shoot" && (argc == 4 || argc == 5)) || (mode == "compare" && argc == 4))) {
        std::fprintf(stderr, "usage: panel_screens shoot HALCYR_DRYER OUT_DIR [REF_DIR] | compare DIR_A DIR_B\n");
        return 2;
    }
    if (mode == "shoot")
        return shoot(argv[2], argv[3], argc == 5 ? argv[4] : "");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return compare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
}
