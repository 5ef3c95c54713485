// A whole firmware upload between the real programs: dryer-sim on a
// pseudo-terminal with its replies paced at 38400 baud, and the bootloader
// driven through its automation socket as a technician would. It measures
// what the 50 ms tick gets out of the line: image bytes per second between
// the first and the last data block, against what the wire allows. One
// upload of 64 KiB takes about 25 seconds.

#include "bootloader/hex_builder.h"
#include "e2e/sim_process.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

using namespace halcyr::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t kImage = 64 * 1024;
constexpr double kBaud = 38400;
constexpr double kBitsPerByte = 11; // start, 8 data, even parity, stop

struct UploadRun {
    std::size_t blocks = 0;
    double seconds = 0; // first to last data block, as the simulator logged them
    std::string error;
};

UploadRun paced_upload()
{
    UploadRun run;
    TempFolder temp("bench-upload");
    std::string folder = temp.str();
    if (folder.empty())
        return { 0, 0, "cannot make a temporary folder" };
    fs::path root = temp / "root";
    fs::path program = "root/Hard Disk/CAN_DRYER_P001";
    temp.write(program / "FH.HEX", halcyr::boot::testing::hex_file_of_size(kImage, 7));
    for (const char* exe : { "Dryer.exe", "StartDryer.exe", "HalcyrDryer.exe" })
        ::chmod(temp.write(program / exe, "#!/bin/sh\n").c_str(), 0755);

    SimProcess sim;
    pid_t pid = -1;
    std::string log = folder + "/bootloader.log";
    auto fail = [&](std::string why) {
        run.error = std::move(why);
        return run;
    };
    auto finish = [&] {
        if (pid > 0)
            end_program(pid);
        sim.stop();
    };

    if (!sim.start({ "--pace", "--node", "2 fh" })) {
        finish();
        return fail("dryer-sim did not start");
    }
    std::string socket = folder + "/automation";
    pid = spawn_program({ BOOTLOADER_PATH, "--port", sim.device(), "--root", root.string(), "--automation", socket }, log,
        { "QT_QPA_PLATFORM=offscreen" });
    LineClient automation;
    bool driven = pid > 0 && eventually([&] { return automation.connect(socket); }, 10s)
        && eventually([&] { return automation.command("click 34817") == "ok"; }, 10s)
        && eventually([&] { return automation.command("text 1002").find("Scan Complete") != std::string::npos; }, 10s)
        && automation.command("click 1003") == "ok" && eventually([&] { return automation.command("click 34818") == "ok"; }, 5s)
        && eventually([&] { return automation.command("click 1005") == "ok"; }, 5s)
        && eventually([&] { return automation.command("click 34819") == "ok"; }, 5s)
        && eventually([&] { return read_file(log).find("PROGRAM UPLOAD TO DRYER COMPLETE.") != std::string::npos; }, 180s);
    if (!driven) {
        std::string why = "the upload did not complete: " + read_file(log);
        finish();
        return fail(why);
    }

    std::optional<double> first, last;
    for (const LoggedFrame& f : sim.frames()) {
        if (f.bytes.empty() || f.bytes[0] != 0x04)
            continue;
        ++run.blocks;
        if (!first)
            first = f.time;
        last = f.time;
    }
    finish();
    if (run.blocks != kImage / 256 || !first)
        return fail("expected " + std::to_string(kImage / 256) + " data blocks, the simulator logged " + std::to_string(run.blocks));
    run.seconds = *last - *first;
    return run;
}

void BM_PacedUpload(benchmark::State& state)
{
    for (auto _ : state) {
        UploadRun run = paced_upload();
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        double achieved = static_cast<double>(run.blocks - 1) * 256 / run.seconds;
        // Each block is 261 bytes out and 5 back.
        double wire_limit = 256 / ((261.0 + 5.0) * kBitsPerByte / kBaud);
        state.counters["image_bytes_per_s"] = achieved;
        state.counters["wire_limit_bytes_per_s"] = wire_limit;
        state.counters["ratio_to_wire"] = achieved / wire_limit;
        state.counters["ms_per_block"] = run.seconds * 1000 / static_cast<double>(run.blocks - 1);
    }
}
BENCHMARK(BM_PacedUpload)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}

BENCHMARK_MAIN();
