// The shutdown history and the change journal after a write that was cut
// off: a process killed inside a transaction leaves the database half
// written and its rollback journal beside it. Readers that may not write
// (halcyr-export, the remote view, the panel on a read-only root) must still
// read what was committed, and leave the files as they found them.

#include "link/parameters.h"
#include "platform/durable_file.h"
#include "support/child_process.h"
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "warnings/change_journal_store.h"
#include "warnings/history_store.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halcyr::warnings {
namespace {

namespace fs = std::filesystem;
using platform::LocalTime;

std::vector<std::uint8_t> bytes_of(const fs::path& file) { return testing::read_bytes(file.string()); }

fs::path journal_of(const fs::path& file) { return file.string() + "-journal"; }

// A child process begins a transaction, writes more than its page cache
// holds (so pages of the database file itself are overwritten), and dies
// before COMMIT, as a kill -9 or a power cut leaves it.
void cut_off_a_write(const fs::path& file, const char* insert_many)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ::_exit(2);
        const int rc = sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        const int inserted = sqlite3_exec(db, insert_many, nullptr, nullptr, nullptr);
        ::_exit(rc == SQLITE_OK && inserted == SQLITE_OK ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// What a plain read-only connection makes of the file.
int read_only_count_result(const fs::path& file, const char* table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const int rc = sqlite3_exec(db, (std::string("SELECT count(*) FROM ") + table).c_str(), nullptr, nullptr, nullptr);
    const int extended = sqlite3_extended_errcode(db);
    sqlite3_close(db);
    return rc == SQLITE_OK ? SQLITE_OK : extended;
}

constexpr const char* kManyHistoryRows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                         "INSERT INTO shutdown_history (warning_text, node_name, recorded_at, node_id, warning_id) "
                                         "SELECT 'CUT OFF ' || i, 'MAIN I/O', '2024-01-01 00:00:00', 14, 5 FROM n;";
constexpr const char* kManyJournalRows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                         "INSERT INTO change_journal (parameter_id, parameter, before, requested, requested_at, outcome) "
                                         "SELECT 1, 'cut off', x'00', x'01', '2024-01-01 00:00:00', 'pending' FROM n;";

// One store of each kind with three committed entries: what a reader reads
// as text lines, so that the cases share one shape.
struct StoreCase {
    const char* name;
    const char* file_name;
    const char* table;
    const char* insert_many;
    std::function<void(const fs::path&, testing::ManualClock&)> make;
    std::function<std::vector<std::string>(const fs::path&, std::string& error)> read;
};

std::vector<std::string> history_lines(const HistoryList& list, std::string& error)
{
    error = list.error;
    std::vector<std::string> out;
    for (const HistoryEntry& e : list.entries)
        out.push_back(e.text);
    return out;
}

const StoreCase kStores[] = {
    { "shutdown history", "ShutdownHistoryDB", "shutdown_history", kManyHistoryRows,
        [](const fs::path& file, testing::ManualClock& clock) {
            HistoryStore store(file, clock);
            for (unsigned warning : { 1u, 2u, 5u }) {
                clock.advance(60);
                ASSERT_TRUE(store.record_warning(14, warning).ok);
            }
        },
        [](const fs::path& file, std::string& error) { return history_lines(read_history_file(file, HistoryOrder::ByTime), error); } },
    { "change journal", "ChangeJournalDB", "change_journal", kManyJournalRows,
        [](const fs::path& file, testing::ManualClock& clock) {
            ChangeJournal journal(file, clock);
            for (unsigned value : { 170u, 180u, 190u }) {
                link::JournalEvent e;
                e.row = static_cast<std::uint8_t>(link::row::plenum_1_setpoint);
                e.count = 2;
                e.value = { static_cast<std::uint8_t>(value), 0 };
                e.at = clock.local_time();
                clock.advance(60);
                ASSERT_TRUE(journal.apply(std::span(&e, 1)).ok);
            }
        },
        [](const fs::path& file, std::string& error) {
            JournalList list = read_journal_file(file);
            error = list.error;
            std::vector<std::string> out;
            for (const JournalEntry& e : list.entries)
                out.push_back(e.parameter + " " + journal_value_text(e.parameter_id, e.requested));
            return out;
        } },
};

class CutWrite : public ::testing::Test {
protected:
    CutWrite()
    {
        // Private copies go under this test's own temporary folder, so that
        // the test sees whether one is left behind.
        const char* old = std::getenv("TMPDIR");
        m_old_tmpdir = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", m_tmp.path().c_str(), 1);
    }
    ~CutWrite() override
    {
        if (m_old_tmpdir)
            ::setenv("TMPDIR", m_old_tmpdir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    bool tmp_is_empty() const { return fs::is_empty(m_tmp.path()); }

    testing::TempFolder m_root;
    testing::TempFolder m_tmp { "halcyr-test-tmp" };
    testing::ManualClock m_clock { LocalTime { 2024, 5, 3, 14, 0, 0 } };
    std::optional<std::string> m_old_tmpdir;
};

TEST_F(CutWrite, AReaderThatMayNotWriteReadsWhatWasCommittedAndChangesNothing)
{
    for (const StoreCase& c : kStores) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_root.path() / c.file_name;
        c.make(file, m_clock);
        std::string error;
        const std::vector<std::string> committed = c.read(file, error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ(committed.size(), 3u);
        const std::vector<std::uint8_t> whole = bytes_of(file);

        cut_off_a_write(file, c.insert_many);
        ASSERT_TRUE(fs::exists(journal_of(file))) << "the cut-off write left its journal";
        ASSERT_FALSE(bytes_of(file) == whole) << "the database file holds pages of the unfinished write";
        ASSERT_EQ(read_only_count_result(file, c.table), SQLITE_READONLY_ROLLBACK) << "a plain read-only reader cannot read it";
        const std::vector<std::uint8_t> torn = bytes_of(file);
        const std::vector<std::uint8_t> journal = bytes_of(journal_of(file));

        EXPECT_EQ(c.read(file, error), committed);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_TRUE(bytes_of(file) == torn) << "the reader left the file as it was";
        EXPECT_TRUE(bytes_of(journal_of(file)) == journal);
        EXPECT_TRUE(tmp_is_empty()) << "no private copy left behind";

        // The next writer rolls it back and carries on from what was committed.
        c.make(file, m_clock);
        EXPECT_FALSE(fs::exists(journal_of(file)));
        EXPECT_EQ(c.read(file, error).size(), 6u) << error;
    }
}

// The panel on a read-only root (a full or damaged disk remounted read-only):
// its history cannot be rolled back in place, and an empty list would say
// there is no history. It is read from a private copy.
TEST_F(CutWrite, ThePanelReadsItsHistoryOnAReadOnlyRoot)
{
    const fs::path folder = m_root.path() / "Hard Disk";
    const fs::path file = folder / "ShutdownHistoryDB";
    fs::create_directories(folder);
    kStores[0].make(file, m_clock);
    cut_off_a_write(file, kManyHistoryRows);
    ASSERT_TRUE(fs::exists(journal_of(file)));
    const std::vector<std::uint8_t> torn = bytes_of(file);

    // Root may write anywhere: the panel's part runs as nobody in a child,
    // on a root nobody may change.
    fs::permissions(m_root.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(m_tmp.path(), fs::perms::all);
    for (const fs::path& p : { file, journal_of(file) })
        fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        // Everything goes before _exit, the private copy with it.
        const int code = [&] {
            testing::ManualClock clock;
            HistoryStore store(platform::PanelPaths(m_root.path()), clock, [](const std::string&) {});
            HistoryList list = store.list(HistoryOrder::ByTime);
            if (!list.ok() || list.entries.size() != 3 || list.entries[2].text.substr(0, 4) != "0E05")
                return 11;
            HistoryRows rows = store.rows(HistoryOrder::ByTime);
            if (!rows.ok() || rows.size() != 3)
                return 12;
            const std::vector<HistoryEntry> window = rows.window(1, 5);
            return window.size() == 2 && window[0] == list.entries[1] && window[1] == list.entries[2] ? 0 : 13;
        }();
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: cannot drop privileges, 11: list, 12: rows, 13: window";
    EXPECT_TRUE(bytes_of(file) == torn);
    EXPECT_TRUE(tmp_is_empty());
}

// Where no private copy can be made either, the reader says why.
TEST_F(CutWrite, WithNowhereToCopyItTheReadSaysWhy)
{
    const fs::path file = m_root.path() / "ShutdownHistoryDB";
    kStores[0].make(file, m_clock);
    cut_off_a_write(file, kManyHistoryRows);
    ::setenv("TMPDIR", (m_root.path() / "no-such-folder").c_str(), 1);
    HistoryList list = read_history_file(file, HistoryOrder::ByTime);
    EXPECT_FALSE(list.ok());
    EXPECT_NE(list.error.find("last write was cut off"), std::string::npos) << list.error;
    EXPECT_TRUE(list.entries.empty());
}

}
}
