#include "bootloader/bootloader_core.h"
#include "common/crc16.h"
#include "hex_builder.h"
#include "support/queued_asker.h"
#include "support/scripted_prompts.h"
#include "support/scripted_serial_port.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/mount.h>
#include <sys/resource.h>

namespace halcyr::boot {
namespace {

using platform::PromptAnswer;

std::vector<std::uint8_t> wire(const RequestFrame& f) { return { f.wire().begin(), f.wire().end() }; }

std::vector<std::uint8_t> reply(std::vector<std::uint8_t> head)
{
    head.resize(head.size() + 2);
    append_crc16(head, head.size() - 2);
    return head;
}

// A Display I/O board with its nodes, as far as the bootloader sees it. A
// node takes data blocks only in sequence from its link's opening and
// loses its program on erase. Each request is answered at once, or as
// scripted per command code:
//   Refuse  not carried out, answered "no";
//   Damage  carried out, answered "yes" with a wrong CRC;
//   Ignore  lost on the way: not carried out, not answered;
//   Lose    carried out, its answer lost;
//   Stray   carried out, answered after a reply that answers nothing asked.
struct FakeBoard {
    enum class Act { Answer, Refuse, Damage, Ignore, Lose, Stray };
    std::vector<std::vector<std::uint8_t>> scan_records; // 5 bytes each
    std::map<std::uint8_t, std::vector<Act>> script;     // per command, used up front first
    std::vector<std::uint8_t> opened;                    // nodes a link was opened to, in order
    std::vector<std::uint8_t> closed;                    // nodes whose link was closed, in order
    std::vector<std::uint8_t> block_numbers;             // of the blocks written
    std::map<std::uint8_t, std::vector<std::uint8_t>> programs; // per node since its erase, padding included
    std::uint8_t linked = 0;
    std::uint8_t next_block = 0;
    ::halcyr::testing::ScriptedSerialPort* port = nullptr;

    Act next_act(std::uint8_t command)
    {
        auto& acts = script[command];
        if (acts.empty())
            return Act::Answer;
        Act a = acts.front();
        acts.erase(acts.begin());
        return a;
    }

    void on_frame(const std::vector<std::uint8_t>& f)
    {
        Act act = next_act(f[0]);
        if (act == Act::Ignore)
            return;
        bool carried_out = act != Act::Refuse;
        bool ok = carried_out;
        std::vector<std::uint8_t> r;
        switch (f[0]) {
        case 0x01:
            if (f[3] == 1 && carried_out) {
                opened.push_back(f[2]);
                linked = f[2];
                next_block = 0;
            } else if (f[3] == 0 && carried_out) {
                closed.push_back(f[2]);
                linked = 0;
            }
            r = reply({ 0x81, 0x02, f[2], static_cast<std::uint8_t>(f[3] == 1 ? (ok ? 1 : 2) : 0) });
            break;
        case 0x02:
            ok = ok && linked != 0;
            if (ok)
                programs[linked].clear();
            r = reply({ 0x82, 0x03, linked, 0, static_cast<std::uint8_t>(ok ? 1 : 0) });
            break;
        case 0x03:
            r = reply({ 0x83, 0x02, linked, static_cast<std::uint8_t>(ok ? 1 : 0) });
            break;
        case 0x04:
            ok = ok && linked != 0 && f[2] == next_block;
            if (ok) {
                ++next_block;
                block_numbers.push_back(f[2]);
                programs[linked].insert(programs[linked].end(), f.begin() + 3, f.begin() + 259);
            }
            r = reply({ 0x84, 0x01, static_cast<std::uint8_t>(ok ? 1 : 0) });
            break;
        case 0x05: {
            std::vector<std::uint8_t> s(162, 0);
            s[0] = 0x85;
            s[1] = 160;
            for (std::size_t i = 0; i < scan_records.size(); ++i)
                std::copy(scan_records[i].begin(), scan_records[i].end(), s.begin() + 2 + 5 * static_cast<std::ptrdiff_t>(i));
            r = reply(s);
            break;
        }
        }
        if (act == Act::Lose)
            return;
        if (act == Act::Damage)
            r[r.size() - 1] ^= 0x5A;
        if (act == Act::Stray)
            port->arrive(reply({ 0x81, 0x02, static_cast<std::uint8_t>(f[2] + 1), 0 })); // another node's link closed
        port->arrive(r);
    }
};

// What the board does with the requests of one command code, in turn.
struct BoardScript {
    const char* name = "";
    std::uint8_t command = 0;
    std::vector<FakeBoard::Act> acts;
};

// A folder whose disk runs out of room: a tmpfs of `size` bytes mounted on
// it where this process may mount (as root), else a limit on the size of
// any file this process writes. squeeze() and make_room() bring the shortage
// on and off.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, std::size_t size, std::size_t file_limit)
        : m_folder(folder)
        , m_file_limit(file_limit)
    {
        std::filesystem::create_directories(folder);
        std::string options = "size=" + std::to_string(size);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        ::getrlimit(RLIMIT_FSIZE, &m_saved_limit);
    }
    ~SmallDisk()
    {
        make_room();
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    void squeeze()
    {
        if (m_mounted)
            return; // small from the start
        // A write past the limit fails with EFBIG instead of ending the process.
        m_saved_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved_limit;
        limit.rlim_cur = m_file_limit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        m_squeezed = true;
    }
    void make_room()
    {
        if (m_mounted)
            ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT, "size=4m");
        if (m_squeezed) {
            ::setrlimit(RLIMIT_FSIZE, &m_saved_limit);
            std::signal(SIGXFSZ, m_saved_handler);
            m_squeezed = false;
        }
    }
    bool mounted() const { return m_mounted; }

private:
    std::filesystem::path m_folder;
    std::size_t m_file_limit;
    bool m_mounted = false;
    bool m_squeezed = false;
    rlimit m_saved_limit {};
    void (*m_saved_handler)(int) = SIG_DFL;
};

struct RecordingOutput final : BootloaderOutput {
    std::vector<std::string> scan, upload, upload_history;
    std::vector<int> selected;
    int finished = 0;

    std::vector<std::string>& log(LogId id) { return id == LogId::Scan ? scan : upload; }
    void add_line(LogId id, const std::string& line) override
    {
        log(id).push_back(line);
        if (id == LogId::Upload)
            upload_history.push_back(line);
    }
    void replace_last_line(LogId id, const std::string& line) override
    {
        auto& l = log(id);
        if (l.empty())
            l.push_back(line);
        else
            l.back() = line;
        if (id == LogId::Upload)
            upload_history.push_back(line);
    }
    void clear_log(LogId id) override { log(id).clear(); }
    void select_node_line(int index) override { selected.push_back(index); }
    void upload_finished() override { ++finished; }

    int count(const std::string& line) const { return static_cast<int>(std::count(upload_history.begin(), upload_history.end(), line)); }
};

struct FakeLauncher final : Launcher {
    std::vector<std::filesystem::path> started;
    bool succeed = true;
    bool start(const std::filesystem::path& program) override
    {
        started.push_back(program);
        return succeed;
    }
};

class Upload : public ::testing::Test {
protected:
    Upload()
        : paths(root.path())
        , core(paths, prompts, asker, launcher, output, [this] { return now; })
    {
        board.port = &port;
        port.on_write = [this](const std::vector<std::uint8_t>& f) { board.on_frame(f); };
        core.set_transport(&port);
    }

    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            core.tick();
            now += 50;
        }
    }
    // Ticks until the run is over; false when it is not over within `limit` ticks.
    bool run_upload(int limit = 20000)
    {
        core.start_upload();
        for (int i = 0; i < limit && core.upload_active(); ++i)
            tick();
        return !core.upload_active();
    }
    void present(std::initializer_list<std::vector<std::uint8_t>> records)
    {
        board.scan_records = records;
        core.start_scan();
        tick(4);
    }
    // A program folder with these firmware files; the executables too
    // unless the test is about them.
    void program(std::map<std::string, std::string> files, const std::string& folder = "CAN_DRYER_P001", bool executables = true)
    {
        if (executables)
            for (const char* name : { "Dryer.exe", "StartDryer.exe", "HalcyrDryer.exe" })
                files.emplace(name, "exe");
        for (const auto& [name, text] : files)
            root.write("Hard Disk/" + folder + "/" + name, text);
        core.refresh_program_folders();
        core.select_program(folder);
    }
    // What a node holds after it was sent this file: the image in whole
    // blocks, the rest of the last block 0xFF.
    static std::vector<std::uint8_t> programmed_from(const std::string& hex)
    {
        MemoryImage image;
        EXPECT_TRUE(load_hex({ reinterpret_cast<const std::uint8_t*>(hex.data()), hex.size() }, image).ok);
        std::vector<std::uint8_t> bytes(image.content().begin(), image.content().end());
        bytes.resize((bytes.size() + kBlockSize - 1) / kBlockSize * kBlockSize, 0xFF);
        return bytes;
    }
    bool executables_copied() const { return std::filesystem::exists(root.path() / "Hard Disk" / "Dryer.exe"); }
    // A fresh board and empty logs, for the next case of a table.
    void reset_board(const BoardScript& script = {})
    {
        port.clear_log();
        output = {};
        board = {};
        board.port = &port;
        board.script[script.command] = script.acts;
        port.on_write = [this](const std::vector<std::uint8_t>& f) { board.on_frame(f); };
        std::filesystem::remove(root.path() / "Hard Disk" / "Dryer.exe");
    }
    std::vector<std::vector<std::uint8_t>> frames_with(std::uint8_t command) const
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& f : port.written())
            if (f[0] == command)
                out.push_back(f);
        return out;
    }

    std::int64_t now = 1000;
    halcyr::testing::TempFolder root { "bootloader-test" };
    platform::PanelPaths paths;
    halcyr::testing::ScriptedPrompts prompts;
    halcyr::testing::QueuedAsker asker { prompts };
    FakeLauncher launcher;
    RecordingOutput output;
    ::halcyr::testing::ScriptedSerialPort port;
    FakeBoard board;
    BootloaderCore core;
};

const std::vector<std::uint8_t> kDisplayIo { 201, 105, 1, 8, 1 };
const std::vector<std::uint8_t> kFan1 { 201, 105, 2, 10, 1 };
const std::vector<std::uint8_t> kFan2 { 201, 105, 3, 10, 1 };
const std::vector<std::uint8_t> kMainIo { 201, 105, 14, 9, 1 };
const std::vector<std::uint8_t> kMoistureGen2 { 201, 105, 15, 0, 0x11 };

TEST_F(Upload, ScanWritesItsProgressAndReportAndFillsTheNodeTable)
{
    present({ kDisplayIo, kFan1 });
    ASSERT_GE(output.scan.size(), 4u);
    EXPECT_EQ(output.scan[0], "Scan of Network in Progress...");
    EXPECT_EQ(output.scan[1], "  ");
    EXPECT_EQ(output.scan[2], "Scan Complete... Results Listed Below.");
    EXPECT_TRUE(core.nodes().present[1]);
    EXPECT_TRUE(core.nodes().present[2]);
    EXPECT_EQ(frames_with(0x05).size(), 1u);
}

// The scan ends with its dialog: no request goes out after it, and an
// answer that comes late leaves the node table of the last scan as it was.
TEST_F(Upload, EndedScanSendsNothingAndTakesNoLateAnswer)
{
    present({ kFan1 });
    board.scan_records = { kDisplayIo, kMainIo };
    board.script[0x05] = { FakeBoard::Act::Ignore };
    core.start_scan();
    tick(3);
    ASSERT_EQ(frames_with(0x05).size(), 2u);
    core.end_scan();
    board.on_frame(frames_with(0x05).back()); // answered after all
    tick(1000);
    EXPECT_EQ(frames_with(0x05).size(), 2u);
    EXPECT_TRUE(core.nodes().present[2]);
    EXPECT_FALSE(core.nodes().present[1]);
    EXPECT_FALSE(core.nodes().present[14]);
    EXPECT_TRUE(std::find(output.scan.begin(), output.scan.end(), "Scan Complete... Results Listed Below.") == output.scan.end());
}

TEST_F(Upload, ArmedProblemWordIsExplainedBeforeTheScan)
{
    core.arm_problem_word("A Fan/Heater address is set incorrectly.");
    present({ kDisplayIo });
    ASSERT_GE(output.scan.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(output.scan.begin(), output.scan.begin() + 5),
        (std::vector<std::string> { "A Fan/Heater address is set incorrectly.", " ", "    Searching for it now...", " ", "Scan of Network in Progress..." }));
    EXPECT_FALSE(core.problem_word_armed());
}

TEST_F(Upload, SixHundredByteImageGoesOutAsThreeBlocks)
{
    present({ kFan1 });
    program({ { "FH.HEX", testing::hex_file_of_size(600) } });
    ASSERT_TRUE(run_upload());

    auto blocks = frames_with(0x04);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(board.block_numbers, (std::vector<std::uint8_t> { 0, 1, 2 }));
    EXPECT_TRUE(std::all_of(blocks[2].begin() + 3 + 88, blocks[2].begin() + 259, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_NE(blocks[2][3 + 87], 0xFF);
    // Image bytes reach the node in order.
    EXPECT_TRUE(std::equal(core.image().content().begin(), core.image().content().end(), board.programs[2].begin()));

    // The progress replaces the line before it each time; a blank follows the last.
    auto& h = output.upload_history;
    auto first = std::find(h.begin(), h.end(), " >> File Upload Progress:  42.7 %");
    ASSERT_NE(first, h.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 4),
        (std::vector<std::string> { " >> File Upload Progress:  42.7 %", " >> File Upload Progress:  85.3 %", " >> File Upload Progress:  100.0 %", "  " }));
}

// A whole reply read in one tick is handled in that tick, so a block goes
// out every second tick while the board keeps up.
TEST_F(Upload, DataBlocksGoEverySecondTick)
{
    present({ kFan1 });
    program({ { "FH.HEX", testing::hex_file_of_size(10 * 256) } });
    core.start_upload();
    std::vector<int> block_ticks;
    std::size_t seen = port.written().size();
    for (int t = 0; t < 2000 && core.upload_active(); ++t) {
        tick();
        for (; seen < port.written().size(); ++seen)
            if (port.written()[seen][0] == 0x04)
                block_ticks.push_back(t);
    }
    ASSERT_EQ(block_ticks.size(), 10u);
    for (std::size_t i = 1; i < block_ticks.size(); ++i)
        EXPECT_EQ(block_ticks[i] - block_ticks[i - 1], 2);
}

TEST_F(Upload, OneNodeFromLinkToCloseInOrder)
{
    present({ kDisplayIo });
    program({ { "DI.HEX", testing::hex_file_of_size(10) } });
    ASSERT_TRUE(run_upload());
    std::vector<std::uint8_t> commands;
    for (const auto& f : port.written())
        commands.push_back(f[0]);
    EXPECT_EQ(commands, (std::vector<std::uint8_t> { 0x05, 0x01, 0x02, 0x03, 0x04, 0x01 }));
    EXPECT_EQ(std::vector<std::uint8_t>(port.written().back().begin(), port.written().back().begin() + 4), (std::vector<std::uint8_t> { 1, 2, 1, 0 }));
    for (const char* line : { "***** UPLOADING PROGRAM TO DISPLAY I/O NODE *****", " - Reading DI.HEX File...",
             " << Attempting to Open Link to Display I/O...", " >> Link with Display I/O Open.", " << Attempting to Erase Display I/O Flash Memory...",
             " >> Erasing of Display I/O Done.", " << Sending Flash Starting Address...", " >> Flash Start Address Accepted. [01]",
             " << Attempting to Close Link to Display I/O...", " >> Link with Display I/O Closed.", "PROGRAM UPLOAD TO DRYER COMPLETE." })
        EXPECT_EQ(output.count(line), 1) << line;
}

TEST_F(Upload, BlockNumberWrapsAfter255)
{
    present({ kFan1 });
    program({ { "FH.HEX", testing::hex_file_of_size(258 * 256) } });
    ASSERT_TRUE(run_upload(40000));
    ASSERT_EQ(board.block_numbers.size(), 258u);
    EXPECT_EQ(board.block_numbers[255], 255);
    EXPECT_EQ(board.block_numbers[256], 0);
    EXPECT_EQ(board.block_numbers[257], 1);
}

TEST_F(Upload, ReplySplitAcrossTwoTicksIsTakenWhole)
{
    present({ kDisplayIo });
    program({ { "DI.HEX", testing::hex_file_of_size(10) } });
    core.start_upload();
    // The first part of the link reply comes before a tick, the rest after it.
    port.on_write = [this](const std::vector<std::uint8_t>& f) {
        if (f[0] != 0x01) {
            board.on_frame(f);
            return;
        }
        auto r = reply({ 0x81, 0x02, f[2], 1 });
        port.arrive(std::span(r).first(2));
        core.tick();
        now += 50;
        port.arrive(std::span(r).subspan(2));
    };
    for (int i = 0; i < 400 && core.upload_active(); ++i)
        tick();
    EXPECT_EQ(output.count(" >> Link with Display I/O Open."), 1);
    EXPECT_EQ(output.count(" >> Link with Display I/O Failed."), 0);
    EXPECT_EQ(frames_with(0x01).size(), 2u); // open once, close once
}

// A refusal of a step is tried again six times; the seventh gives the node
// up: its link is closed before the next node's is opened, the run says it
// did not complete and names the node, and the panel programs are not
// copied over the old node firmware.
TEST_F(Upload, SevenRefusalsOfAStepGiveTheNodeUp)
{
    struct Case {
        std::uint8_t command;
        const char* failure_text;
    } cases[] = {
        { 0x01, " >> Link with Display I/O Failed." },
        { 0x02, " >> Erasing of Display I/O Failed." },
        { 0x03, " >> Flash Start Address NOT Accepted. [02]" },
        { 0x04, " >> Flash Write Failed! [03]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure_text);
        reset_board();
        board.script[c.command] = std::vector<FakeBoard::Act>(7, FakeBoard::Act::Refuse);
        present({ kDisplayIo, kFan1 });
        std::string fh = testing::hex_file_of_size(300);
        program({ { "DI.HEX", testing::hex_file_of_size(300) }, { "FH.HEX", fh } });
        ASSERT_TRUE(run_upload());
        // Besides the seven: open and close each node, two blocks for the fan/heater.
        EXPECT_EQ(frames_with(c.command).size() - (c.command == 0x01 ? 3u : c.command == 0x04 ? 2u : 1u), 7u);
        EXPECT_EQ(output.count(c.failure_text), 7);
        EXPECT_EQ(output.count("PROGRAMMING TERMINATED... MOVING ON TO NEXT NODE."), 1);

        // The Display I/O's link is closed, then the fan/heater is programmed whole.
        auto& written = port.written();
        auto close_di = std::find(written.begin(), written.end(), wire(close_link_frame(1)));
        auto open_fan = std::find(written.begin(), written.end(), wire(open_link_frame(2)));
        ASSERT_NE(close_di, written.end());
        EXPECT_LT(close_di - written.begin(), open_fan - written.begin());
        EXPECT_EQ(board.closed, (std::vector<std::uint8_t> { 1, 2 }));
        EXPECT_EQ(board.programs[2], programmed_from(fh));

        EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER COMPLETE."), 0);
        EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER NOT COMPLETE."), 1);
        EXPECT_EQ(output.count("Display I/O NOT PROGRAMMED: upload it again before the dryer is run."), 1);
        EXPECT_EQ(output.count("Dryer.exe, StartDryer.exe and HalcyrDryer.exe were NOT copied."), 1);
        EXPECT_FALSE(executables_copied());
        tick(2);
        EXPECT_EQ(output.finished, 0) << "the dialog stays open to be read";
    }
}

// One reply that cannot be read, or none at all, never leaves a node
// erased: link, erase, start address and close are asked again; a data
// block's node starts again from its link, so each node ends with its
// whole image.
TEST_F(Upload, DamagedOrLostRepliesNeverLeaveANodeErased)
{
    using enum FakeBoard::Act;
    const BoardScript cases[] = {
        { "open link reply damaged", 0x01, { Damage } },
        { "close link reply damaged", 0x01, { Answer, Damage } },
        { "erase reply damaged", 0x02, { Damage } },
        { "erase reply lost", 0x02, { Lose } },
        { "start address reply damaged", 0x03, { Damage } },
        { "first data block reply damaged", 0x04, { Damage } },
        { "a later data block reply damaged", 0x04, { Answer, Answer, Damage } },
        { "a data block reply lost", 0x04, { Answer, Lose } },
        { "a data block lost on the way", 0x04, { Answer, Ignore } },
        { "damaged again after the fresh start", 0x04, { Answer, Damage, Answer, Answer, Damage } },
    };
    for (const BoardScript& c : cases) {
        SCOPED_TRACE(c.name);
        reset_board(c);
        present({ kDisplayIo, kFan1 });
        std::string di = testing::hex_file_of_size(1000, 3);
        std::string fh = testing::hex_file_of_size(700, 4);
        program({ { "DI.HEX", di }, { "FH.HEX", fh } });
        ASSERT_TRUE(run_upload());
        EXPECT_EQ(board.programs[1], programmed_from(di));
        EXPECT_EQ(board.programs[2], programmed_from(fh));
        std::vector<std::uint8_t> closed = board.closed;
        closed.erase(std::unique(closed.begin(), closed.end()), closed.end()); // a close asked again is closed again
        EXPECT_EQ(closed, (std::vector<std::uint8_t> { 1, 2 }));
        EXPECT_EQ(output.count("PROGRAMMING TERMINATED... MOVING ON TO NEXT NODE."), 0);
        EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER COMPLETE."), 1);
        EXPECT_TRUE(executables_copied());
    }
}

// A line that keeps damaging the data block replies: after three fresh
// starts the node is given up, its link closed, and the run says so.
TEST_F(Upload, DataBlockRepliesDamagedEveryTimeGiveTheNodeUp)
{
    board.script[0x04] = std::vector<FakeBoard::Act>(Protocol::kMaxRestarts + 1, FakeBoard::Act::Damage);
    present({ kDisplayIo, kFan1 });
    program({ { "DI.HEX", testing::hex_file_of_size(1000) }, { "FH.HEX", testing::hex_file_of_size(300) } });
    ASSERT_TRUE(run_upload());
    EXPECT_EQ(board.opened, (std::vector<std::uint8_t> { 1, 1, 1, 1, 2 }));
    EXPECT_EQ(board.closed, (std::vector<std::uint8_t> { 1, 2 }));
    EXPECT_EQ(output.count(" !! Reply to a data block damaged... Starting Display I/O again from its link."), Protocol::kMaxRestarts);
    EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER NOT COMPLETE."), 1);
    EXPECT_EQ(output.count("Display I/O NOT PROGRAMMED: upload it again before the dryer is run."), 1);
    EXPECT_FALSE(executables_copied());
}

// A reply that does not answer the request awaited is logged and passed
// over, and the answer that follows it is taken without a resend; an open
// answered "closed" is a failed link, not a finished node.
TEST_F(Upload, RepliesAreTakenOnlyForTheRequestTheyAnswer)
{
    using enum FakeBoard::Act;
    const BoardScript cases[] = {
        { "open link", 0x01, { Stray } },
        { "close link", 0x01, { Answer, Stray } },
        { "erase", 0x02, { Stray } },
        { "start address", 0x03, { Stray } },
        { "data block", 0x04, { Answer, Stray } },
    };
    for (const BoardScript& c : cases) {
        SCOPED_TRACE(c.name);
        reset_board(c);
        present({ kDisplayIo });
        std::string di = testing::hex_file_of_size(600);
        program({ { "DI.HEX", di } });
        ASSERT_TRUE(run_upload());
        EXPECT_EQ(board.programs[1], programmed_from(di));
        EXPECT_EQ(port.written().size(), 1u + 7u) << "scan, open, erase, address, three blocks, close: nothing resent";
        EXPECT_EQ(std::count_if(output.upload_history.begin(), output.upload_history.end(),
                      [](const std::string& l) { return l.find("does not answer the request") != std::string::npos; }),
            1);
        EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER COMPLETE."), 1);
    }

    reset_board();
    present({ kDisplayIo });
    std::string di = testing::hex_file_of_size(10);
    program({ { "DI.HEX", di } });
    port.on_write = [this, answered = false](const std::vector<std::uint8_t>& f) mutable {
        if (f[0] == 0x01 && f[3] == 1 && !answered) {
            answered = true;
            port.arrive(reply({ 0x81, 0x02, f[2], 0 }));
            return;
        }
        board.on_frame(f);
    };
    ASSERT_TRUE(run_upload());
    EXPECT_EQ(output.count(" >> Link with Display I/O Failed."), 1);
    EXPECT_EQ(board.programs[1], programmed_from(di));
    EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER COMPLETE."), 1);
}

// EXIT while a node is erased and not yet programmed asks first; "no"
// lets the node go on, "yes" closes its link and no further node starts.
TEST_F(Upload, LeavingAnErasedNodeAsksFirst)
{
    present({ kDisplayIo, kFan1 });
    program({ { "DI.HEX", testing::hex_file_of_size(20 * 256) }, { "FH.HEX", testing::hex_file_of_size(300) } });

    // Nothing erased yet: no question.
    core.start_upload();
    tick(5);
    EXPECT_TRUE(core.leave_upload());
    EXPECT_FALSE(core.upload_active());
    tick(200);
    EXPECT_TRUE(prompts.asked().empty());

    reset_board();
    core.start_upload();
    for (int i = 0; i < 1000 && board.block_numbers.size() < 3; ++i)
        tick();
    ASSERT_EQ(board.block_numbers.size(), 3u);

    prompts.then_answer(PromptAnswer::No);
    EXPECT_FALSE(core.leave_upload());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].caption, " UPLOAD NOT FINISHED");
    EXPECT_TRUE(prompts.asked()[0].text.starts_with("Display I/O is erased and not programmed yet")) << prompts.asked()[0].text;
    EXPECT_TRUE(core.upload_active());
    tick(10);
    EXPECT_GT(board.block_numbers.size(), 3u);

    prompts.then_answer(PromptAnswer::Yes);
    EXPECT_TRUE(core.leave_upload());
    EXPECT_FALSE(core.upload_active());
    tick(200);
    EXPECT_EQ(board.opened, std::vector<std::uint8_t> { 1 });
    EXPECT_EQ(board.closed, std::vector<std::uint8_t> { 1 });
    EXPECT_EQ(port.written().back(), wire(close_link_frame(1)));
    EXPECT_FALSE(executables_copied());
}

// Without a scan there is no telling which nodes the dryer has: nothing
// is programmed, nothing copied, and the run says so.
TEST_F(Upload, NoScanResultIsNoCompleteUpload)
{
    program({ { "FH.HEX", testing::hex_file_of_size(10) } });
    ASSERT_TRUE(run_upload());
    EXPECT_TRUE(port.written().empty());
    EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER NOT COMPLETE."), 1);
    EXPECT_EQ(output.count("No scan result: the nodes of the dryer are not known. SCAN NETWORK first."), 1);
    EXPECT_FALSE(executables_copied());
    tick(2);
    EXPECT_EQ(output.finished, 0);
}

TEST_F(Upload, SilenceIsResentEvery50TicksThenTheNodeIsGivenUp)
{
    board.script[0x02] = std::vector<FakeBoard::Act>(11, FakeBoard::Act::Ignore);
    present({ kDisplayIo, kFan1 });
    program({ { "DI.HEX", testing::hex_file_of_size(10) }, { "FH.HEX", testing::hex_file_of_size(10) } });
    core.start_upload();

    // Find the first erase request, then watch the resends.
    std::size_t sent = 0;
    int ticks = 0;
    std::vector<int> erase_ticks;
    for (; ticks < 5000 && core.upload_active(); ++ticks) {
        tick();
        for (; sent < port.written().size(); ++sent)
            if (port.written()[sent][0] == 0x02)
                erase_ticks.push_back(ticks);
    }
    ASSERT_EQ(erase_ticks.size(), 12u); // the request and ten resends, then the fan/heater's
    for (std::size_t i = 1; i < 11; ++i)
        EXPECT_EQ(erase_ticks[i] - erase_ticks[i - 1], 50);
    EXPECT_EQ(output.count("No Response... Trying Again."), 10);
    EXPECT_EQ(output.count("No Response From Display I/O."), 1);
    EXPECT_EQ(output.count("PROGRAMMING TERMINATED... MOVING ON TO NEXT NODE."), 1);
    EXPECT_EQ(output.count(" >> Link with Fan/Heater #1 Closed."), 1);
    EXPECT_FALSE(core.upload_active());
}

TEST_F(Upload, NoResponseAfter100TicksOfSilence)
{
    board.script[0x05] = { FakeBoard::Act::Ignore };
    core.start_scan();
    tick(101);
    EXPECT_TRUE(std::find(output.scan.begin(), output.scan.end(), "No Response From Display I/O.") == output.scan.end());
    tick(2);
    EXPECT_TRUE(std::find(output.scan.begin(), output.scan.end(), "No Response From Display I/O.") != output.scan.end());
}

TEST_F(Upload, NodesWithoutFilesAreListedAndSkipped)
{
    present({ kDisplayIo, kFan1, kFan2, kMainIo });
    program({ { "FH.HEX", testing::hex_file_of_size(10) } });
    EXPECT_EQ(core.missing_file_lines(), (std::vector<std::string> { "Display IO Program File Not present... Display IO will not be programmed!",
                                             "Main IO Program File Not present... Main IO will not be programmed!" }));
    EXPECT_EQ(core.nodes_to_program_lines(), (std::vector<std::string> { "Fan/Heater #1 (Gen 1)", "Fan/Heater #2 (Gen 1)" }));
    ASSERT_TRUE(run_upload());
    EXPECT_EQ(board.opened, (std::vector<std::uint8_t> { 2, 3 }));
    EXPECT_EQ(output.selected, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(output.count(" - Reading FH.HEX File..."), 2); // read again for each fan/heater
}

TEST_F(Upload, MoistureControlFileByGeneration)
{
    present({ kMoistureGen2 });
    program({ { "MC.HEX", testing::hex_file_of_size(16, 1) }, { "MC_GEN2.HEX", testing::hex_file_of_size(32, 2) } });
    EXPECT_EQ(core.nodes_to_program_lines(), std::vector<std::string> { "Moisture Control (Gen 2)" });
    ASSERT_TRUE(run_upload());
    EXPECT_EQ(output.count(" - Reading MC_GEN2.HEX File..."), 1);
    EXPECT_EQ(core.image().end(), 32u);

    present({ { 201, 105, 15, 0, 0x01 } });
    program({ { "MC.HEX", testing::hex_file_of_size(16, 1) } });
    EXPECT_EQ(core.nodes_to_program_lines(), std::vector<std::string> { "Moisture Control (Gen 1)" });
    present({ kMoistureGen2 });
    program({}, "CAN_DRYER_P002");
    EXPECT_EQ(core.missing_file_lines(), std::vector<std::string> { "Moisture Control Program File not present... M/C will not be programmed!" });
}

// A present node without its file keeps its old firmware: the others are
// programmed, but the run is not complete and the panel programs stay old.
TEST_F(Upload, NodeWithoutItsFileKeepsTheRunFromCompleting)
{
    const std::vector<std::uint8_t> moisture_gen3 { 201, 105, 15, 0, 0x21 };
    const std::string fh = testing::hex_file_of_size(10);
    struct Case {
        const char* name;
        std::vector<std::vector<std::uint8_t>> nodes;
        std::map<std::string, std::string> files;
        std::vector<std::string> warning_lines;
        std::vector<std::string> problems; // empty: the run completes
    } cases[] = {
        { "generation 3 moisture control, both files there", { kFan1, moisture_gen3 },
            { { "FH.HEX", fh }, { "MC.HEX", fh }, { "MC_GEN2.HEX", fh } },
            { "No Moisture Control Program File for generation 3... M/C will not be programmed!" },
            { "Moisture Control NOT PROGRAMMED: there is no program file for generation 3." } },
        { "generation 2 moisture control, only MC.HEX", { kFan1, kMoistureGen2 }, { { "FH.HEX", fh }, { "MC.HEX", fh } },
            { "Moisture Control Program File not present... M/C will not be programmed!" },
            { "Moisture Control NOT PROGRAMMED: MC_GEN2.HEX is not in CAN_DRYER_P012." } },
        { "Display I/O and Main I/O without files", { kDisplayIo, kFan1, kMainIo }, { { "FH.HEX", fh } },
            { "Display IO Program File Not present... Display IO will not be programmed!",
                "Main IO Program File Not present... Main IO will not be programmed!" },
            { "Display I/O NOT PROGRAMMED: DI.HEX is not in CAN_DRYER_P013.", "Main I/O NOT PROGRAMMED: MI.HEX is not in CAN_DRYER_P013." } },
        { "every node has its file", { kFan1, kMoistureGen2 }, { { "FH.HEX", fh }, { "MC_GEN2.HEX", fh } }, {}, {} },
    };
    int folder = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_board();
        board.scan_records = c.nodes;
        core.start_scan();
        tick(4);
        program(c.files, "CAN_DRYER_P0" + std::to_string(folder++));
        EXPECT_EQ(core.missing_file_lines(), c.warning_lines);
        ASSERT_TRUE(run_upload());
        EXPECT_EQ(board.opened.size(), c.nodes.size() - c.warning_lines.size()) << "the nodes with files are programmed";
        bool complete = c.problems.empty();
        EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER COMPLETE."), complete ? 1 : 0);
        EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER NOT COMPLETE."), complete ? 0 : 1);
        for (const std::string& problem : c.problems)
            EXPECT_EQ(output.count(problem), 1) << problem;
        EXPECT_EQ(executables_copied(), complete);
    }
}

TEST_F(Upload, BadHexFileIsRefusedAndItsNodeNeverLinked)
{
    present({ kDisplayIo, kFan1 });
    program({ { "DI.HEX", testing::extended(1) + testing::hex_record(0, 0, { 1, 2 }) + testing::hex_record(7, 0, {}) + testing::end_record() },
        { "FH.HEX", testing::hex_file_of_size(10) } });
    ASSERT_TRUE(run_upload());
    EXPECT_EQ(board.opened, std::vector<std::uint8_t> { 2 });
    const std::string refused = " !! DI.HEX REFUSED: line 3: unknown record type 07. Display I/O will not be programmed.";
    EXPECT_EQ(output.count(refused), 2) << "when read, and named again at the end";
    EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER NOT COMPLETE."), 1);
    EXPECT_FALSE(executables_copied());
    tick(2);
    EXPECT_EQ(output.finished, 0);
}

TEST_F(Upload, HeaderListsTheProgramFiles)
{
    present({ kFan1 });
    program({ { "FH.HEX", std::string(4096, ' ') } });
    core.start_upload();
    ASSERT_GE(output.upload.size(), 7u);
    EXPECT_EQ(output.upload[2], "Program Selection is CAN_DRYER_P001");
    EXPECT_EQ(output.upload[5], "         FH.HEX" + std::string(25, '.') + "004096");
    EXPECT_EQ(output.upload[6], std::string(86, '-'));
}

TEST_F(Upload, ExecutablesAreCopiedAndTheDialogCloses)
{
    present({ kFan1 });
    program({ { "FH.HEX", testing::hex_file_of_size(10) }, { "Dryer.exe", "d" }, { "StartDryer.exe", "s" }, { "HalcyrDryer.exe", "h" } }, "CAN_DRYER_P001", false);
    root.write("Hard Disk/Dryer.exe", "old");
    // Left by a run that was cut short.
    root.write("Hard Disk/HalcyrDryer.exe.tmp-99999-0", "half a copy");
    root.write("Hard Disk/Notes.txt.tmp-1-0", "not ours");
    ASSERT_TRUE(run_upload());
    EXPECT_FALSE(std::filesystem::exists(root.path() / "Hard Disk/HalcyrDryer.exe.tmp-99999-0"));
    EXPECT_TRUE(std::filesystem::exists(root.path() / "Hard Disk/Notes.txt.tmp-1-0"));
    for (const char* line : { "Dryer.exe successfully copied to Hard Disk.", "StartDryer.exe successfully copied to Hard Disk.",
             "HalcyrDryer.exe successfully copied to Hard Disk." })
        EXPECT_EQ(output.count(line), 1) << line;
    EXPECT_EQ(output.upload.back(), "PROGRAM UPLOAD TO DRYER COMPLETE.");
    std::ifstream copied(root.path() / "Hard Disk/Dryer.exe");
    std::string content;
    copied >> content;
    EXPECT_EQ(content, "d");
    EXPECT_EQ(output.finished, 0);
    tick();
    EXPECT_EQ(output.finished, 1);
}

TEST_F(Upload, CopyFailuresAreReportedOneByOne)
{
    present({ kFan1 });
    program({ { "FH.HEX", testing::hex_file_of_size(10) }, { "StartDryer.exe", "s" } }, "CAN_DRYER_P001", false);
    prompts.then_answer(PromptAnswer::Ok).then_answer(PromptAnswer::Ok).then_answer(PromptAnswer::Ok);
    ASSERT_TRUE(run_upload());
    // The tick only posts them; they are asked once it has returned.
    EXPECT_TRUE(prompts.asked().empty());
    asker.run_posted();
    ASSERT_EQ(prompts.asked().size(), 3u);
    EXPECT_EQ(prompts.asked()[0].text, "\\Hard Disk\\CAN_DRYER_P001\\Dryer.exe");
    EXPECT_EQ(prompts.asked()[0].caption, "\\Hard Disk\\Dryer.exe");
    EXPECT_EQ(prompts.asked()[1].text, "Failure to copy Dryer.exe to Hard Disk!");
    EXPECT_EQ(prompts.asked()[1].caption, " FILE COPY FAILURE");
    EXPECT_EQ(prompts.asked()[2].text, "Failure to copy HalcyrDryer.exe to Hard Disk!");
    // The one that could be copied is not installed alone.
    EXPECT_EQ(output.count("StartDryer.exe successfully copied to Hard Disk."), 0);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "Hard Disk" / "StartDryer.exe"));
    // The panel programs are not all in place: the run did not complete.
    EXPECT_EQ(std::vector<std::string>(output.upload.end() - 4, output.upload.end()),
        (std::vector<std::string> { "PROGRAM UPLOAD TO DRYER NOT COMPLETE.", "Dryer.exe was NOT copied to Hard Disk.",
            "HalcyrDryer.exe was NOT copied to Hard Disk.",
            "The old Dryer.exe, StartDryer.exe and HalcyrDryer.exe are kept: all three or none." }));
}

// A disk too small for the new panel programs: the copy fails part way
// through the last one, and every old program is still whole, with no
// temporary copy left beside it. Once there is room, all three go in.
TEST_F(Upload, FullDiskLeavesEveryOldProgramWhole)
{
    const std::string folder = "CAN_DRYER_P001";
    const std::map<std::string, std::string> old_programs { { "Dryer.exe", "old dryer" }, { "StartDryer.exe", "old start" },
        { "HalcyrDryer.exe", "old panel" } };
    const std::map<std::string, std::string> new_programs { { "Dryer.exe", std::string(30000, 'd') },
        { "StartDryer.exe", std::string(30000, 's') }, { "HalcyrDryer.exe", std::string(150000, 'h') } };
    // Each file as its size and first bytes, short enough to read in a failure.
    auto summary = [](const std::string& text) { return std::to_string(text.size()) + " bytes " + text.substr(0, 9); };
    auto summaries = [&](const std::map<std::string, std::string>& files) {
        std::map<std::string, std::string> out;
        for (const auto& [name, text] : files)
            out[name] = summary(text);
        return out;
    };
    auto hard_disk_files = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(root.path() / "Hard Disk")) {
            if (!e.is_regular_file())
                continue;
            std::ostringstream text;
            text << std::ifstream(e.path(), std::ios::binary).rdbuf();
            files[e.path().filename().string()] = summary(text.str());
        }
        return files;
    };

    SmallDisk disk(root.path() / "Hard Disk", 300 * 1024, 100 * 1024);
    std::fprintf(stderr, "the small disk is %s\n", disk.mounted() ? "a 300 KiB tmpfs" : "a 100 KiB limit on file sizes");
    present({ kFan1 });
    std::map<std::string, std::string> files = new_programs;
    files.emplace("FH.HEX", testing::hex_file_of_size(10));
    program(files, folder, false);
    for (const auto& [name, text] : old_programs)
        root.write("Hard Disk/" + name, text);
    prompts.then_answer(PromptAnswer::Ok);

    disk.squeeze();
    ASSERT_TRUE(run_upload());
    disk.make_room();
    EXPECT_EQ(hard_disk_files(), summaries(old_programs));
    EXPECT_EQ(output.count("HalcyrDryer.exe was NOT copied to Hard Disk."), 1);
    EXPECT_EQ(output.count(" !! HalcyrDryer.exe: " + std::string(std::strerror(disk.mounted() ? ENOSPC : EFBIG))), 1);
    EXPECT_EQ(output.count("Dryer.exe successfully copied to Hard Disk."), 0);
    EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER NOT COMPLETE."), 1);
    asker.run_posted();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text, "Failure to copy HalcyrDryer.exe to Hard Disk!");

    reset_board();
    present({ kFan1 });
    ASSERT_TRUE(run_upload());
    EXPECT_EQ(hard_disk_files(), summaries(new_programs));
    EXPECT_EQ(output.count("PROGRAM UPLOAD TO DRYER COMPLETE."), 1);
}

TEST_F(Upload, ExitToDryer)
{
    // No language: a prompt, then the panel program.
    prompts.then_answer(PromptAnswer::Ok);
    root.folder("Hard Disk");
    core.exit_to_dryer();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].caption, " MUST INSTALL LANGUAGE FIRST...");
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0], root.path() / "Hard Disk" / "HalcyrDryer.exe");

    // With a language: StartDryer.exe, and a prompt only when it fails.
    root.folder("Hard Disk/languages");
    core.exit_to_dryer();
    EXPECT_EQ(launcher.started.back(), root.path() / "Hard Disk" / "StartDryer.exe");
    EXPECT_EQ(prompts.asked().size(), 1u);
    launcher.succeed = false;
    prompts.then_answer(PromptAnswer::Ok);
    core.exit_to_dryer();
    EXPECT_EQ(prompts.asked().back().caption, " Could not execute Dryer Program (ICOP)!       ");
}

TEST_F(Upload, ExitToDryerWithoutHardDiskUsesTheRoot)
{
    root.folder("Languages");
    launcher.succeed = false;
    prompts.then_answer(PromptAnswer::Ok);
    core.exit_to_dryer();
    EXPECT_EQ(launcher.started.back(), root.path() / "StartDryer.exe");
    EXPECT_EQ(prompts.asked().back().caption, " Could not execute Dryer Program (AB)!       ");
}

}
}
