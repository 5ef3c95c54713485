// dryer-sim and the bootloader as separate processes on a pseudo-terminal,
// the bootloader driven through its automation socket as a technician would.

#include "bootloader/hex_builder.h"
#include "sim_process.h"
#include "support/child_process.h"
#include "support/srec_reference.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>

namespace halcyr::testing {
namespace {

using boot::testing::hex_record;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A firmware file of `size` bytes from linear address 65536, with a gap of
// unwritten bytes in it so the 0xFF fill shows.
std::string firmware(std::size_t size, std::uint8_t seed)
{
    std::string text;
    for (std::size_t at = 0; at < size; at += 32) {
        if (at % 65536 == 0)
            text += hex_record(4, 0, { 0, static_cast<std::uint8_t>(1 + at / 65536) });
        if (at % 1024 == 512)
            continue; // the gap
        std::vector<std::uint8_t> data;
        for (std::size_t i = at; i < std::min(size, at + 32); ++i)
            data.push_back(static_cast<std::uint8_t>(i * 31 + seed));
        text += hex_record(0, static_cast<std::uint16_t>(at & 0xFFFF), data);
    }
    return text + ":00000001FF\r\n";
}

void write_file(const fs::path& p, const std::string& text, bool executable = false)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    if (executable)
        ::chmod(p.c_str(), 0755);
}

// What a node holds after the upload of this file: the image srec_cat
// makes of it, in whole blocks.
void expect_node_image(const fs::path& images, int node, const fs::path& hex)
{
    char name[32];
    std::snprintf(name, sizeof name, "node-%02d.bin", node);
    std::vector<std::uint8_t> received = read_bytes(images / name);
    ASSERT_FALSE(received.empty()) << name;
    EXPECT_EQ(received.size() % 256, 0u);
    if (!srec_cat_installed()) {
        std::fprintf(stderr, "srec_cat is not installed (Debian package srecord): images compared by size only\n");
        return;
    }
    SrecImage reference = srec_cat_image(hex);
    ASSERT_TRUE(reference.ok) << hex;
    ASSERT_EQ(received.size(), (reference.end + 255) / 256 * 256) << name;
    EXPECT_TRUE(std::equal(received.begin(), received.end(), reference.bytes.begin())) << name;
}

class BootloaderE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(folder) / "root";
        images = fs::path(folder) / "images";
        fs::create_directories(root / "Hard Disk");
        fs::create_directories(images);
    }
    void TearDown() override
    {
        if (pid > 0)
            end_program(pid);
        sim.stop();
    }

    void start(const std::vector<std::string>& sim_args, const std::vector<std::string>& bootloader_args = {})
    {
        std::vector<std::string> args = sim_args;
        args.insert(args.end(), { "--node-images", images.string() });
        ASSERT_TRUE(sim.start(args));
        socket = folder + "/automation";
        stderr_path = folder + "/bootloader.log";
        std::vector<std::string> command_line { BOOTLOADER_PATH, "--port", sim.device(), "--root", root.string(), "--automation", socket };
        command_line.insert(command_line.end(), bootloader_args.begin(), bootloader_args.end());
        pid = spawn_program(command_line, stderr_path, { "QT_QPA_PLATFORM=offscreen" });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(eventually([&] { return automation.connect(socket); }, 10s)) << read_file(stderr_path);
    }
    std::string command(const std::string& line) { return automation.command(line); }
    bool log_has(const std::string& text) { return read_file(stderr_path).find(text) != std::string::npos; }

    void write_executables(const fs::path& program)
    {
        for (const char* exe : { "Dryer.exe", "StartDryer.exe", "HalcyrDryer.exe" })
            write_file(program / exe, "#!/bin/sh\n", true);
    }

    // Scan, pick the first program folder and start the upload.
    void scan_select_start()
    {
        // The start-up picture is modal until it closes by itself.
        EXPECT_TRUE(eventually([&] { return command("click 34817") == "ok"; }, 10s));
        EXPECT_TRUE(eventually([&] { return command("text 1002").find("Scan Complete") != std::string::npos; }, 10s));
        EXPECT_EQ(command("click 1003"), "ok");
        EXPECT_TRUE(eventually([&] { return command("click 34818") == "ok"; }, 5s));
        EXPECT_TRUE(eventually([&] { return command("click 1005") == "ok"; }, 5s));
        EXPECT_TRUE(eventually([&] { return command("click 34819") == "ok"; }, 5s));
    }
    // As scan_select_start(); true when the run ended, with `complete` or not.
    bool scan_select_upload(std::chrono::milliseconds limit, bool complete = true)
    {
        scan_select_start();
        const char* end = complete ? "PROGRAM UPLOAD TO DRYER COMPLETE." : "PROGRAM UPLOAD TO DRYER NOT COMPLETE.";
        return eventually([&] { return log_has(end); }, limit);
    }

    TempFolder temp { "bootloader-e2e" };
    std::string folder = temp.str();
    fs::path root, images;
    std::string socket, stderr_path;
    SimProcess sim;
    pid_t pid = -1;
    LineClient automation;
};

TEST_F(BootloaderE2E, ScanSelectUploadThenBackToTheDryer)
{
    fs::path program = root / "Hard Disk" / "CAN_DRYER_P001";
    // Each image has a gap (from 512) and ends part way into its last block.
    const std::pair<const char*, std::size_t> files[] = { { "DI.HEX", 700 }, { "FH.HEX", 1100 }, { "mc.hex", 600 } };
    std::uint8_t seed = 1;
    for (const auto& [name, size] : files)
        write_file(program / name, firmware(size, seed++));
    write_executables(program);
    // The stand-in for the dryer's start-up program leaves a mark.
    write_file(program / "StartDryer.exe", "#!/bin/sh\necho started > '" + folder + "/dryer-started'\n", true);
    fs::create_directories(root / "Hard Disk" / "Languages");

    start({ "--node", "1 di", "--node", "2 fh", "--node", "3 fh", "--node", "15 mc" });
    ASSERT_TRUE(scan_select_upload(120s)) << read_file(stderr_path);

    // Every node got its file's image; the gaps and the rest of the last block are 0xFF.
    const std::pair<int, const char*> nodes[] = { { 1, "DI.HEX" }, { 2, "FH.HEX" }, { 3, "FH.HEX" }, { 15, "mc.hex" } };
    for (const auto& [node, file] : nodes) {
        SCOPED_TRACE(file);
        expect_node_image(images, node, program / file);
    }

    for (const char* exe : { "Dryer.exe", "StartDryer.exe", "HalcyrDryer.exe" })
        EXPECT_TRUE(fs::exists(root / "Hard Disk" / exe)) << exe;
    EXPECT_TRUE(log_has("PROGRAM UPLOAD TO DRYER COMPLETE."));
    EXPECT_FALSE(log_has("TERMINATED"));

    EXPECT_TRUE(eventually([&] { return command("click 34820") == "ok"; }, 5s));
    EXPECT_TRUE(eventually([&] { return file_exists(folder + "/dryer-started"); }, 10s));
    int status = 0;
    EXPECT_TRUE(eventually([&] { return has_exited(pid, &status); }, 10s));
    pid = -1;
}

// Under a service manager (--exit-only) EXIT TO DRYER only ends the
// bootloader, cleanly, and the manager starts the panel: starting the dryer
// program as well would put two panels on the screen.
TEST_F(BootloaderE2E, ExitToDryerStartsTheDryerProgramUnlessExitOnly)
{
    const struct {
        bool exit_only;
        bool dryer_started;
    } cases[] = { { false, true }, { true, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit_only ? "--exit-only" : "plain");
        const std::string mark = folder + "/dryer-started";
        std::filesystem::remove(mark);
        write_file(root / "Hard Disk" / "StartDryer.exe", "#!/bin/sh\necho started > '" + mark + "'\n", true);
        fs::create_directories(root / "Hard Disk" / "Languages");

        ASSERT_NO_FATAL_FAILURE(start({ "--node", "1 di" }, c.exit_only ? std::vector<std::string> { "--exit-only" } : std::vector<std::string> {}));
        ASSERT_TRUE(eventually([&] { return command("click 34820") == "ok"; }, 10s)) << read_file(stderr_path);
        int status = -1;
        ASSERT_TRUE(eventually([&] { return has_exited(pid, &status); }, 10s)) << read_file(stderr_path);
        pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        if (c.dryer_started)
            EXPECT_TRUE(eventually([&] { return file_exists(mark); }, 5s));
        else
            EXPECT_FALSE(eventually([&] { return file_exists(mark); }, 2s));
        automation.close();
        sim.stop();
    }
}

// Damaged and lost replies on every step of a node: each is recovered from,
// and the node ends with its whole image.
TEST_F(BootloaderE2E, DamagedAndLostRepliesStillProgramTheNode)
{
    fs::path program = root / "Hard Disk" / "CAN_DRYER_P001";
    write_file(program / "FH.HEX", firmware(1100, 5));
    write_executables(program);

    start({ "--node", "2 fh" });
    for (const char* fault : { "node damage link 1", "node damage erase 1", "node damage address 1", "node damage block 1",
             "node lose block 1", "node damage close 1" })
        ASSERT_EQ(sim.command(fault), "ok") << fault;
    ASSERT_TRUE(scan_select_upload(90s)) << read_file(stderr_path);

    expect_node_image(images, 2, program / "FH.HEX");
    EXPECT_TRUE(log_has("Starting Fan/Heater #1 again from its link."));
    EXPECT_FALSE(log_has("TERMINATED"));
    EXPECT_TRUE(fs::exists(root / "Hard Disk" / "HalcyrDryer.exe"));
}

// A node that refuses its erase to the end: the upload says it did not
// complete and which node needs attention, the next node is programmed,
// and the panel programs stay as they were.
TEST_F(BootloaderE2E, NodeGivenUpIsNamedAndNothingIsCopied)
{
    fs::path program = root / "Hard Disk" / "CAN_DRYER_P001";
    write_file(program / "DI.HEX", firmware(600, 1));
    write_file(program / "FH.HEX", firmware(900, 2));
    write_executables(program);

    start({ "--node", "1 di", "--node", "2 fh" });
    ASSERT_EQ(sim.command("node fail erase 7"), "ok");
    ASSERT_TRUE(scan_select_upload(90s, false)) << read_file(stderr_path);

    EXPECT_TRUE(log_has("Display I/O NOT PROGRAMMED"));
    EXPECT_TRUE(log_has("Dryer.exe, StartDryer.exe and HalcyrDryer.exe were NOT copied."));
    EXPECT_FALSE(log_has("PROGRAM UPLOAD TO DRYER COMPLETE."));
    expect_node_image(images, 2, program / "FH.HEX");
    for (const char* exe : { "Dryer.exe", "StartDryer.exe", "HalcyrDryer.exe" })
        EXPECT_FALSE(fs::exists(root / "Hard Disk" / exe)) << exe;
    // The upload dialog stays open with the report.
    EXPECT_NE(command("text 1006").find("NOT COMPLETE"), std::string::npos);
}

// SIGTERM while a node takes its data: the bootloader closes the link to
// that node, then ends as on a normal exit; nothing is copied.
TEST_F(BootloaderE2E, TerminationSignalClosesTheNodeLinkFirst)
{
    fs::path program = root / "Hard Disk" / "CAN_DRYER_P001";
    write_file(program / "FH.HEX", firmware(20000, 5));
    write_executables(program);

    start({ "--node", "2 fh" });
    scan_select_start();
    auto first_block = [&] {
        std::vector<LoggedFrame> frames = sim.frames();
        return std::any_of(frames.begin(), frames.end(), [](const LoggedFrame& f) { return !f.bytes.empty() && f.bytes[0] == 0x04; });
    };
    ASSERT_TRUE(eventually(first_block, 30s)) << read_file(stderr_path);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(eventually([&] { return has_exited(pid, &status); }, 20s)) << read_file(stderr_path);
    pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The last frame the board got closes the link to Fan/Heater #1 (node 2).
    std::vector<LoggedFrame> frames = sim.frames();
    ASSERT_FALSE(frames.empty());
    const std::vector<std::uint8_t> close_head { 0x01, 0x02, 0x02, 0x00 };
    ASSERT_GE(frames.back().bytes.size(), close_head.size());
    EXPECT_TRUE(std::equal(close_head.begin(), close_head.end(), frames.back().bytes.begin())) << hex(frames.back().bytes);
    EXPECT_TRUE(log_has("stopping on SIGTERM"));
    EXPECT_TRUE(log_has(" >> Link with Fan/Heater #1 Closed."));
    for (const auto& entry : fs::directory_iterator(root / "Hard Disk"))
        EXPECT_TRUE(entry.is_directory()) << entry.path() << ": nothing is copied";
}

// A scan whose dialog was closed before its answer came: the late answer
// is not taken, so START UPLOAD still knows of no nodes.
TEST_F(BootloaderE2E, ScanEndsWithItsDialog)
{
    fs::path program = root / "Hard Disk" / "CAN_DRYER_P001";
    write_file(program / "FH.HEX", firmware(600, 5));
    write_executables(program);

    start({ "--node", "2 fh" });
    ASSERT_EQ(sim.command("node late 500"), "ok");
    auto scan_requests = [&] {
        std::vector<LoggedFrame> frames = sim.frames();
        return std::count_if(frames.begin(), frames.end(), [](const LoggedFrame& f) { return !f.bytes.empty() && f.bytes[0] == 0x05; });
    };
    ASSERT_TRUE(eventually([&] { return command("click 34817") == "ok"; }, 10s));
    ASSERT_TRUE(eventually([&] { return scan_requests() == 1; }, 5s));
    ASSERT_EQ(command("click 1003"), "ok");
    // The answer, 0.5 s late, has come by then.
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(eventually([&] { return command("click 34818") == "ok"; }, 5s));
    EXPECT_TRUE(eventually([&] { return command("click 1005") == "ok"; }, 5s));
    EXPECT_TRUE(eventually([&] { return command("click 34819") == "ok"; }, 5s));
    ASSERT_TRUE(eventually([&] { return log_has("PROGRAM UPLOAD TO DRYER NOT COMPLETE."); }, 10s)) << read_file(stderr_path);
    EXPECT_TRUE(log_has("No scan result: the nodes of the dryer are not known. SCAN NETWORK first."));
    EXPECT_FALSE(log_has("Scan Complete"));
    EXPECT_EQ(scan_requests(), 1);
}

}
}
