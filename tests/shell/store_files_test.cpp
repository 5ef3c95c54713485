// Every file the panel opens under its root, with something else left at its
// name by whoever can write there: a FIFO, a link to a file outside the root,
// a folder. The store must neither block, nor follow the link, nor touch what
// it finds; it refuses (or, for the rolling logs, writes a file of its own
// beside it) and the panel runs on.

#include "link/parameters.h"
#include "logging/long_term_log.h"
#include "logging/rolling_log.h"
#include "support/manual_clock.h"
#include "platform/panel_paths.h"
#include "platform/settings_store.h"
#include "remote/password_store.h"
#include "support/temp_folder.h"
#include "warnings/change_journal_store.h"
#include "warnings/help_files.h"
#include "warnings/history_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halcyr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 38 bytes: not a whole number of either log's records.
constexpr std::string_view kOutside = "a file of someone else's, not a log!!\n";
// Pins the length the comment above states, so an edit that changes the text's size fails to
// build.
static_assert(kOutside.size() == 38);

// What is left at a store's file name before the operation runs.
enum class Stranger { Fifo, LinkOutside, Folder };

// Used in failure messages and in the generated test names; the trailing return covers a value
// outside the enum.
const char* stranger_name(Stranger s)
{
    switch (s) {
    case Stranger::Fifo: return "FIFO";
    case Stranger::LinkOutside: return "link to an outside file";
    case Stranger::Folder: return "folder";
    }
    return "?";
}

// What the store does when it meets the stranger: refuses (the operation
// fails), or goes on without it (the rolling logs start a file of their own).
enum class Expect { Refused, CarriesOn };

// One store operation and the file it touches, given relative to the root.
struct StoreCase {
    const char* name;
    const char* file; // under the root
    // Runs the store's operation; true when it reports success.
    std::function<bool(const fs::path& root)> run;
    Expect expect;
};

// A single Requested change for the plenum 1 setpoint row, for the change journal case to apply.
link::JournalEvent a_change()
{
    link::JournalEvent e;
    e.kind = link::JournalEventKind::Requested;
    e.row = static_cast<std::uint8_t>(link::row::plenum_1_setpoint);
    e.count = 2;
    e.value = { 190, 0 };
    return e;
}

// One clock shared by every case; none of them advances it.
const ManualClock s_clock;

const std::vector<StoreCase>& store_cases()
{
    // Built once and kept for the run; the test and the name generator both index it by position,
    // so the test parameter is a plain index.
    static const std::vector<StoreCase> cases {
        { "long-term log append", "Hard Disk/DataLog/LongTermDataLog.dat",
            [](const fs::path& root) {
                logging::LongTermLog log(platform::PanelPaths(root), s_clock);
                // Success only when the append reports Written.
                return log.append(logging::LongTermBytes {}, true).status == logging::LongTermLog::Append::Written;
            },
            Expect::Refused },
        { "long-term log copy to the card", "Hard Disk/DataLog/LongTermDataLog.dat",
            [](const fs::path& root) {
                logging::LongTermLog log(platform::PanelPaths(root), s_clock);
                // The card folder exists, so a failure of the copy points at the source file.
                fs::create_directories(root / "card");
                return log.copy_to(root / "card").result.ok;
            },
            Expect::Refused },
        { "short-term log append", "Hard Disk/ShortTermDataLog/DATA_LOG_24HR07_03_05_15_07_42.DAT",
            [](const fs::path& root) { return logging::RollingLog(platform::PanelPaths(root), logging::kShortTermLog, s_clock).append({}).result.ok; },
            Expect::CarriesOn },
        { "graph log append", "Hard Disk/GraphDataLog/GRAPH_DATA_LOG_24HR07_03_05_15_07_42.DAT",
            [](const fs::path& root) { return logging::RollingLog(platform::PanelPaths(root), logging::kGraphLog, s_clock).append({}).result.ok; },
            Expect::CarriesOn },
        { "short-term log read (status chart)", "Hard Disk/ShortTermDataLog/DATA_LOG_24HR07_03_05_15_07_42.DAT",
            [](const fs::path& root) {
                const logging::RollingLog log(platform::PanelPaths(root), logging::kShortTermLog, s_clock);
                // As the chart reads a file it listed a moment before.
                const logging::LogFile listed { log.folder() / "DATA_LOG_24HR07_03_05_15_07_42.DAT", { 2007, 3, 5, 15, 7, 42 }, 0, 36 };
                // Reads through the given listing only, so the stranger is met when the file is
                // opened.
                return logging::RollingLog::read(std::span(&listed, 1), 2, 0).ok();
            },
            Expect::Refused },
        { "shutdown history record", "Hard Disk/ShutdownHistoryDB",
            [](const fs::path& root) { return warnings::HistoryStore(platform::PanelPaths(root), s_clock, [](const std::string&) {}).record_warning(0x14, 5).ok; },
            Expect::Refused },
        { "shutdown history list", "Hard Disk/ShutdownHistoryDB",
            [](const fs::path& root) {
                return warnings::HistoryStore(platform::PanelPaths(root), s_clock, [](const std::string&) {}).list(warnings::HistoryOrder::ByTime).ok();
            },
            Expect::Refused },
        { "shutdown history version", "Hard Disk/ShutdownHistoryDB",
            [](const fs::path& root) { return warnings::history_file_version(root / "Hard Disk/ShutdownHistoryDB").has_value(); }, Expect::Refused },
        { "shutdown history's rollback journal", "Hard Disk/ShutdownHistoryDB-journal",
            [](const fs::path& root) { return warnings::HistoryStore(platform::PanelPaths(root), s_clock, [](const std::string&) {}).record_warning(0x14, 5).ok; },
            Expect::Refused },
        { "change journal write", "Hard Disk/ChangeJournalDB",
            [](const fs::path& root) {
                warnings::ChangeJournal journal(platform::PanelPaths(root), s_clock, [](const std::string&) {});
                const link::JournalEvent e = a_change();
                return journal.apply(std::span(&e, 1)).ok;
            },
            Expect::Refused },
        { "panel settings load", "panel-settings.ini", [](const fs::path& root) { return platform::SettingsStore(root / "panel-settings.ini").load(); },
            Expect::Refused },
        { "panel settings save", "panel-settings.ini",
            [](const fs::path& root) { return platform::SettingsStore(root / "panel-settings.ini").save("GRAPH_HORIZONTAL_SCALE", 1); }, Expect::Refused },
        { "help text", "Hard Disk/WarningBitmaps/NID_14_WARNING_ID_05.txt",
            [](const fs::path& root) {
                // A read that fails returns the single kNoTextFile line; anything else means the
                // stranger was read.
                return warnings::read_help_text(root / "Hard Disk/WarningBitmaps/NID_14_WARNING_ID_05.txt")
                    != std::vector<std::string> { std::string(warnings::kNoTextFile) };
            },
            Expect::Refused },
        { "web password", "web-password",
            [](const fs::path& root) {
                std::string why;
                // why receives the reason on failure; only the returned bool matters here.
                return remote::PasswordStore(root).ready(why);
            },
            Expect::Refused },
    };
    return cases;
}

std::string bytes_of(const fs::path& file)
{
    // Returns the whole file as bytes; a file that cannot be opened gives an empty string, which
    // fails the comparison with kOutside.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `work` in a child process: a store that blocks on a FIFO would hang
// the test, so the child is ended after a few seconds. The child's answer
// (0 refused or failed, 1 succeeded), or nullopt when it blocked.
std::optional<int> run_bounded(const std::function<bool()>& work)
{
    // The child shares no memory with the test afterwards; what it does to files stays on disk and
    // is checked by the parent.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work() ? 1 : 0);
    // Polls every 20 ms for up to 5 s; WNOHANG keeps waitpid from blocking.
    for (auto waited = 0ms; waited < 5s; waited += 20ms) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::optional<int>(-1);
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// Parameters: the index into store_cases() and the stranger to place.
class StoreFiles : public ::testing::TestWithParam<std::tuple<std::size_t, Stranger>> { };

TEST_P(StoreFiles, SomethingElseAtTheNameIsLeftAloneWithoutBlocking)
{
    const StoreCase& c = store_cases()[std::get<0>(GetParam())];
    const Stranger stranger = std::get<1>(GetParam());
    // A separate folder, so the link's target lies outside the root.
    TempFolder outside("halcyr-outside");
    TempFolder root("halcyr-root");
    const fs::path outside_file = outside.write("notes.txt", kOutside);
    const fs::path at = root / c.file;
    // Only the last path component is the stranger; its parents are ordinary folders.
    fs::create_directories(at.parent_path());
    // A history whose journal is the stranger: the history itself is sound.
    if (fs::path(c.file).filename() == "ShutdownHistoryDB-journal") {
        // Recorded before the stranger is placed, with the constructor that takes no callback.
        ASSERT_TRUE(warnings::HistoryStore(platform::PanelPaths(root.path()), s_clock).record_warning(0x14, 5).ok);
    }

    switch (stranger) {
    // The test stops if the FIFO cannot be made.
    case Stranger::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
    case Stranger::LinkOutside: fs::create_symlink(outside_file, at); break;
    case Stranger::Folder: fs::create_directory(at); break;
    }
    // symlink_status does not follow a link, so this records the link itself, the FIFO or the
    // folder.
    const fs::file_type before = fs::symlink_status(at).type();

    // The operation runs in the child, so a block on the FIFO ends the child, not the test.
    const std::optional<int> answer = run_bounded([&] { return c.run(root.path()); });
    ASSERT_TRUE(answer.has_value()) << c.name << " blocked on a " << stranger_name(stranger);
    if (c.expect == Expect::Refused) {
        EXPECT_EQ(*answer, 0) << c.name << " took a " << stranger_name(stranger) << " for its file";
    } else {
        EXPECT_EQ(*answer, 1) << c.name << " stopped at a " << stranger_name(stranger);
    }

    EXPECT_EQ(bytes_of(outside_file), kOutside) << c.name << ": the file outside the root changed";
    // The same kind of entry must still stand at the name.
    EXPECT_EQ(fs::symlink_status(at).type(), before) << c.name << ": what stood at " << c.file << " was replaced";
    if (stranger == Stranger::LinkOutside) {
        // The link must still point at the same target.
        EXPECT_EQ(fs::read_symlink(at), outside_file);
    }
    if (stranger == Stranger::Folder) {
        EXPECT_TRUE(fs::is_empty(at)) << c.name << " wrote into the folder";
    }
}

// Every case against each of the three strangers: fourteen cases, forty-two tests.
INSTANTIATE_TEST_SUITE_P(EachStoreFile, StoreFiles,
    ::testing::Combine(::testing::Range<std::size_t>(0, store_cases().size()), ::testing::Values(Stranger::Fifo, Stranger::LinkOutside, Stranger::Folder)),
    [](const auto& info) {
        // Test names come from the case name and the stranger.
        std::string name = std::string(store_cases()[std::get<0>(info.param)].name) + "_" + stranger_name(std::get<1>(info.param));
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

}
}
