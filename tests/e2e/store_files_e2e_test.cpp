// The panel against dryer-sim with its store files tampered with: a FIFO and
// links to files outside the root where its logs and history belong, a
// temporary file a killed panel left behind, and a disk that fills up. The
// panel keeps polling and answering, leaves what is not its own untouched,
// ends on SIGTERM, and tells the operator what it could not keep.

#include "panel_and_sim.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace halcyr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kOutside = "a file of someone else's, not a log!!\n";


class StoreFilesEndToEnd : public PanelAndSim {
protected:
    void unloading_with_the_logger_on()
    {
        for (const char* line : { "hold unload_flags_b 1", "hold data_logger_flags 1" })
            sim(line);
    }
    // The panel polls: the simulator receives new frames.
    bool still_polling()
    {
        const std::size_t before = m_sim.frames().size();
        return eventually([&] { return m_sim.frames().size() >= before + 3; }, 5s);
    }
    void ends_on_sigterm()
    {
        const std::optional<int> status = m_panel.signal_and_wait(SIGTERM, 10s);
        ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the panel";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }

    TempFolder m_root { "halcyr-root" };
    TempFolder m_outside { "halcyr-outside" };
};

TEST_F(StoreFilesEndToEnd, FilesThatAreNotItsOwnAreLeftAloneAndThePanelRunsOn)
{
    const fs::path hard_disk = m_root / "Hard Disk";
    const fs::path long_term = m_root.folder("Hard Disk/DataLog") / "LongTermDataLog.dat";
    ASSERT_EQ(::mkfifo(long_term.c_str(), 0644), 0);
    const fs::path short_term = m_root.folder("Hard Disk/ShortTermDataLog") / "DATA_LOG_24HR07_03_05_15_07_42.DAT";
    const fs::path graph = m_root.folder("Hard Disk/GraphDataLog") / "GRAPH_DATA_LOG_24HR07_03_05_15_07_42.DAT";
    const fs::path outside_short = m_outside.write("short.txt", kOutside);
    const fs::path outside_graph = m_outside.write("graph.txt", kOutside);
    fs::create_symlink(outside_short, short_term);
    fs::create_symlink(outside_graph, graph);
    // Left by panels killed while ending a run: one long gone, one (this
    // test, as far as the panel can tell) still running.
    const std::string stale = "ChangeJournalDB-closed.tmp-" + std::to_string(ended_process_id()) + "-0";
    const std::string running = "ChangeJournalDB-closed.tmp-" + std::to_string(::getpid()) + "-1";
    m_root.write(fs::path("Hard Disk") / stale, "");
    m_root.write(fs::path("Hard Disk") / running, "");

    ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
    unloading_with_the_logger_on();
    ASSERT_NO_FATAL_FAILURE(start_panel_and_wait({ "--root", m_root.str() }));
    EXPECT_FALSE(fs::exists(hard_disk / stale)) << "a dead panel's temporary file is still there";
    EXPECT_TRUE(fs::exists(hard_disk / running)) << "a running process's temporary file was taken away";

    // The first long-term cycle comes at once, before the panel has seen
    // the dryer unload; the second tries the FIFO. The graph samples after
    // ten seconds of unloading.
    ASSERT_TRUE(eventually([&] { return m_panel.command("prompt").find("long-term data log cannot be written") != std::string::npos; }, 40s))
        << m_panel.command("prompt");
    EXPECT_NE(m_panel.command("prompt").find("it is a named pipe"), std::string::npos) << m_panel.command("prompt");
    ASSERT_NO_FATAL_FAILURE(answer("ok"));
    std::this_thread::sleep_for(12s);

    EXPECT_TRUE(still_polling());
    EXPECT_EQ(m_panel.command("windows").substr(0, 2), "ok") << "the automation socket stopped answering";
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(long_term)));
    for (const fs::path& link : { short_term, graph })
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
    for (const fs::path& file : { outside_short, outside_graph })
        EXPECT_EQ(read_file(file.string()), kOutside) << file << " outside the root changed";
    // The logs went on in files of their own.
    std::size_t own_files = 0;
    for (const fs::path& folder : { hard_disk / "ShortTermDataLog", hard_disk / "GraphDataLog" })
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            own_files += e.is_regular_file() && !e.is_symlink() && fs::file_size(e.path()) >= 18;
    EXPECT_EQ(own_files, 2u);
    EXPECT_NE(m_panel.log().find("LongTermDataLog.dat: it is a named pipe, not a regular file"), std::string::npos) << m_panel.log();

    ASSERT_NO_FATAL_FAILURE(ends_on_sigterm());
}

// A full disk under the panel's stores: a small file system of its own at
// "Hard Disk", filled once the panel runs. Needs the right to mount.
class FullDiskEndToEnd : public StoreFilesEndToEnd {
protected:
    void SetUp() override
    {
        fs::create_directories(m_root / "Hard Disk");
        if (::mount("tmpfs", (m_root / "Hard Disk").c_str(), "tmpfs", 0, "size=512k") != 0)
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
        m_mounted = true;
    }
    void TearDown() override
    {
        StoreFilesEndToEnd::TearDown();
        if (m_mounted)
            ::umount2((m_root / "Hard Disk").c_str(), MNT_DETACH);
    }
    void fill_the_disk()
    {
        std::ofstream filler(m_root / "Hard Disk" / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) { }
    }

    bool m_mounted = false;
};

TEST_F(FullDiskEndToEnd, WarningsThatCannotBeKeptAreShownToTheOperator)
{
    ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
    ASSERT_NO_FATAL_FAILURE(start_panel_and_wait({ "--root", m_root.str() }));
    fill_the_disk();

    sim("warning 14 5");
    ASSERT_TRUE(prompt_shows("DATA NOT SAVED")) << m_panel.command("prompt");
    const std::string prompt = m_panel.command("prompt");
    EXPECT_NE(prompt.find("The shutdown history cannot be written"), std::string::npos) << prompt;
    EXPECT_NE(prompt.find("warnings are not kept"), std::string::npos) << prompt;
    if (const char* shot = std::getenv("HALCYR_NOTICE_SHOT"))
        m_panel.command(std::string("shot ") + shot);
    EXPECT_NE(m_panel.log().find("not recorded"), std::string::npos) << "the log line is kept too";
    ASSERT_NO_FATAL_FAILURE(answer("ok"));

    // Once per run: the next warning lost asks nothing more.
    sim("warning 0 0");
    std::this_thread::sleep_for(1s);
    sim("warning 15 2");
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(m_panel.command("prompt").find("DATA NOT SAVED"), std::string::npos) << m_panel.command("prompt");
    EXPECT_TRUE(still_polling());
    ASSERT_NO_FATAL_FAILURE(ends_on_sigterm());
}

}
}
