/*
 * Exercises HistoryStore, the shutdown history kept in an SQLite file. The tests cover where it is
 * created, whether its schema equals what SQLite lays down on first use, the three sort orders, a
 * bound on its size, windowed reads, text export under any locale, and what happens to a file that
 * holds no history. The History fixture gives one store a temporary folder, a manual clock and a
 * log callback that collects each logged line. Other tests open more stores on the same file, one
 * on another thread, to act as a second writer, and read the file back through SQLite directly.
 */
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "platform/panel_paths.h"
#include "common/nodes.h"
#include "warnings/history_store.h"
#include "warnings/warning_table.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <locale>
#include <thread>

namespace halcyr::warnings {
namespace {

namespace fs = std::filesystem;
using platform::LocalTime;

using halcyr::testing::read_file;

class History : public ::testing::Test {
protected:
    // m_root, m_clock and m_logged are declared before m_paths and m_store, so the paths and the
    // logging lambda find them already built.
    History()
        : m_paths(m_root.path())
        , m_store(m_paths, m_clock, [this](const std::string& line) { m_logged.push_back(line); })
    {
    }

    fs::path db_file() const { return m_root.path() / "Hard Disk" / "ShutdownHistoryDB"; }
    fs::path export_file() const { return m_root.path() / "DryerShutdownHistory.txt"; }

    void record_at(LocalTime t, unsigned node, unsigned warning)
    {
        m_clock.set(t);
        ASSERT_TRUE(m_store.record_warning(node, warning).ok);
    }

    // Each row becomes its four-character code plus the unpadded hour and minute, so 10:05 reads
    // 10:5.
    std::vector<std::string> texts(HistoryOrder order) const
    {
        HistoryList list = m_store.list(order);
        EXPECT_TRUE(list.ok()) << list.error;
        std::vector<std::string> out;
        for (const HistoryEntry& e : list.entries)
            out.push_back(e.text.substr(0, 4) + " " + std::to_string(e.time.hour) + ":" + std::to_string(e.time.minute));
        return out;
    }

    testing::TempFolder m_root;
    testing::ManualClock m_clock;
    platform::PanelPaths m_paths;
    std::vector<std::string> m_logged;
    HistoryStore m_store;
};

TEST_F(History, AFreshPanelGetsAnEmptyStoreAtItsPanelPath)
{
    // A lower-case hard disk folder already on disk is used as the panel's Hard Disk, and the
    // store file keeps its own name inside it.
    fs::create_directories(m_root.path() / "hard disk");
    HistoryStore store(platform::PanelPaths(m_root.path()), m_clock);
    ASSERT_TRUE(store.create().ok);
    EXPECT_EQ(store.file(), m_root.path() / "hard disk" / "ShutdownHistoryDB");
    EXPECT_TRUE(fs::is_regular_file(store.file()));
    HistoryList list = store.list(HistoryOrder::ByTime);
    EXPECT_TRUE(list.ok());
    EXPECT_TRUE(list.entries.empty());
}

// The schema and marks of a database file, as SQLite reads them.
std::vector<std::string> schema_of(const fs::path& file)
{
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Each result row becomes its values joined by |, with NULL for a null value. Returning 0 lets
    // sqlite3_exec go on to the next row.
    auto collect = [](void* rows, int columns, char** values, char**) {
        std::string row;
        for (int i = 0; i < columns; ++i)
            row += std::string(values[i] ? values[i] : "NULL") + "|";
        static_cast<std::vector<std::string>*>(rows)->push_back(row);
        return 0;
    };
    // The results are the application id, user version, integrity check and every schema row
    // ordered by name, so two files compare line by line. A failing statement adds a failed: line
    // instead.
    for (const char* sql : { "PRAGMA application_id", "PRAGMA user_version", "PRAGMA integrity_check",
             "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name" })
        if (sqlite3_exec(db, sql, collect, &out, nullptr) != SQLITE_OK)
            out.push_back(std::string("failed: ") + sql);
    sqlite3_close(db);
    return out;
}

TEST_F(History, TheHistoryAStartLaysDownIsTheOneSQLiteMakes)
{
    ASSERT_TRUE(m_store.create().ok);
    HistoryStore made_by_sqlite(m_root.path() / "by-sqlite", m_clock);
    ASSERT_TRUE(made_by_sqlite.clear().ok); // the first operation on a missing file makes it
    EXPECT_EQ(schema_of(db_file()), schema_of(made_by_sqlite.file()));
    EXPECT_EQ(schema_of(db_file()).size(), 7u); // three marks, the table and its three indexes

    record_at({ 2007, 3, 5, 10, 5, 0 }, 14, 5);
    EXPECT_EQ(texts(HistoryOrder::ByTime), std::vector<std::string> { "0E05 10:5" });
    EXPECT_TRUE(m_logged.empty());
    // Only the database itself stays in its folder after a write.
    EXPECT_EQ(std::distance(fs::directory_iterator(db_file().parent_path()), fs::directory_iterator()), 1) << "no temporary file left";
}

// The expected lists show each order ascending. By time, the two 10:10 rows tie and list in code
// order. By warning, the three 0E05 rows follow their times, not the order they were recorded. By
// node name the rows come out as they do by warning.
TEST_F(History, EachOrderSortsByItsKeysAndKeepsRecordingOrderForTies)
{
    record_at({ 2007, 3, 5, 10, 5, 0 }, 14, 5);  // 0E05 - MAIN I/O - ...
    record_at({ 2007, 3, 5, 10, 0, 0 }, 2, 4);   // 0204 - FAN/HEATER #1 - ...
    record_at({ 2007, 3, 5, 10, 10, 0 }, 15, 2); // 0F02 - MAX DRYING TIME EXCEEDED
    record_at({ 2007, 3, 5, 10, 10, 0 }, 14, 5); // same warning again, later
    record_at({ 2007, 3, 5, 9, 0, 0 }, 14, 5);   // clock set back: earliest time

    struct Case {
        HistoryOrder order;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { HistoryOrder::ByTime, { "0E05 9:0", "0204 10:0", "0E05 10:5", "0E05 10:10", "0F02 10:10" } },
        { HistoryOrder::ByWarning, { "0204 10:0", "0E05 9:0", "0E05 10:5", "0E05 10:10", "0F02 10:10" } },
        // "FAN/HEATER #1" < "MAIN I/O" < "MOISTURE CONTROL"
        { HistoryOrder::ByNodeName, { "0204 10:0", "0E05 9:0", "0E05 10:5", "0E05 10:10", "0F02 10:10" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(c.order), c.expected) << static_cast<int>(c.order);

    HistoryList list = m_store.list(HistoryOrder::ByTime);
    ASSERT_EQ(list.entries.size(), 5u);
    // The second row by time is the 10:00 one. Its ids and node name come back as stored fields,
    // not parsed from the text.
    const HistoryEntry& e = list.entries[1];
    EXPECT_EQ(e.node_id, 2);
    EXPECT_EQ(e.warning_id, 4);
    EXPECT_EQ(e.node_name, "FAN/HEATER #1");
    EXPECT_EQ(e.time, (LocalTime { 2007, 3, 5, 10, 0, 0 }));
}

TEST_F(History, AnEmptySlotOfTheTableIsRecordedAsAnUnknownWarningWithItsCode)
{
    record_at({ 2010, 1, 1, 0, 0, 0 }, 3, 29);
    HistoryList list = m_store.list(HistoryOrder::ByTime);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].node_id, 3);
    EXPECT_EQ(list.entries[0].warning_id, 29);
    // The code is the node and the warning as two hex digits each: 3 gives 03 and 29 gives 1D.
    EXPECT_EQ(list.entries[0].text, "031D - UNKNOWN WARNING");
}

TEST_F(History, ExportAfterClearIsExactlyTheNewHistory)
{
    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    record_at({ 2007, 3, 5, 15, 8, 0 }, 15, 2);
    record_at({ 2007, 3, 5, 15, 9, 0 }, 14, 5);
    HistoryExport first = m_store.export_to(export_file());
    ASSERT_TRUE(first.result.ok) << first.result.error;
    EXPECT_EQ(first.lines, 3u);

    // A descriptor opened before clear() still sees a file with a link count of 1 afterwards, so
    // clear empties the rows in place instead of putting a new file there.
    const int held = ::open(db_file().c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(m_store.clear().ok);
    struct stat st {};
    ::fstat(held, &st);
    ::close(held);
    EXPECT_EQ(st.st_nlink, 1u) << "the rows go, the file stays";
    EXPECT_TRUE(m_store.list(HistoryOrder::ByTime).entries.empty());

    record_at({ 2007, 3, 6, 0, 1, 0 }, 14, 5);
    // The second export overwrites the first, and 00:01 is written as 12:01 AM.
    HistoryExport second = m_store.export_to(export_file());
    ASSERT_TRUE(second.result.ok) << second.result.error;
    EXPECT_EQ(read_file(export_file()), "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mar 06, 2007;12:01 AM;\n");

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_root.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the export and the Hard Disk folder remain, so neither export nor clear leaves a
    // temporary file behind.
    EXPECT_EQ(left, (std::vector<std::string> { "DryerShutdownHistory.txt", "Hard Disk" })) << "no temporary file left";
}

TEST_F(History, ExportToAFolderThatIsGoneFailsAndSaysWhy)
{
    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    // The error must name the missing folder.
    HistoryExport out = m_store.export_to(m_root.path() / "no-card" / "DryerShutdownHistory.txt");
    EXPECT_FALSE(out.result.ok);
    EXPECT_NE(out.result.error.find("no-card"), std::string::npos) << out.result.error;
}

// The process under a German locale, where the system's month names
// read "Mär"; scripts/setup.sh generates it.
class GermanLocale {
public:
    GermanLocale() { m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr; }
    ~GermanLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return m_active; }

private:
    bool m_active = false;
};

TEST_F(History, ExportLinesUseEnglishMonthsAndAmPmUnderAnotherLocale)
{
    GermanLocale german;
    if (!german.active())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed: scripts/setup.sh generates it (Debian package locales)";
    std::tm march {};
    march.tm_mon = 2;
    char month[16];
    // strftime under the active locale must give the German abbreviation; otherwise the test would
    // show nothing about the export.
    std::strftime(month, sizeof month, "%b", &march);
    ASSERT_STREQ(month, "M\xC3\xA4r") << "the test locale is not in effect";

    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    // These times cover the 12-hour edges: 0:30 gives 12:30 AM, 12:00 gives 12:00 PM and 23:59
    // gives 11:59 PM, with English months throughout.
    record_at({ 2007, 12, 24, 0, 30, 0 }, 15, 2);
    record_at({ 2008, 1, 1, 12, 0, 0 }, 2, 4);
    record_at({ 2008, 1, 1, 23, 59, 0 }, 2, 4);
    ASSERT_TRUE(m_store.export_to(export_file()).result.ok);
    EXPECT_EQ(read_file(export_file()),
        "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mar 05, 2007;3:07 PM;\n"
        "0F02 - MAX DRYING TIME EXCEEDED;MOISTURE CONT;Dec 24, 2007;12:30 AM;\n"
        "0204 - BURNER #1 PLENUM OVERHEAT;FAN/HEATER #1;Jan 01, 2008;12:00 PM;\n"
        "0204 - BURNER #1 PLENUM OVERHEAT;FAN/HEATER #1;Jan 01, 2008;11:59 PM;\n");
}

TEST_F(History, AWarningRecordedWhileTheDialogIsOpenIsListedAndExported)
{
    record_at({ 2007, 3, 5, 10, 0, 0 }, 14, 5);
    record_at({ 2007, 3, 5, 10, 5, 0 }, 15, 2);
    ASSERT_EQ(m_store.list(HistoryOrder::ByTime).entries.size(), 2u); // the dialog opens

    // The intake records through its own store object on the same file.
    testing::ManualClock intake_clock({ 2007, 3, 5, 10, 10, 0 });
    HistoryStore intake(m_paths, intake_clock);
    // intake's clock stands at 10:10, so its row lands last by time.
    ASSERT_TRUE(intake.record_warning(2, 4).ok);

    EXPECT_EQ(texts(HistoryOrder::ByTime), (std::vector<std::string> { "0E05 10:0", "0F02 10:5", "0204 10:10" }));
    HistoryExport out = m_store.export_to(export_file());
    EXPECT_EQ(out.lines, 3u);
    EXPECT_NE(read_file(export_file()).find("0204 - "), std::string::npos);
}

// A second thread records 40 warnings through its own store, one minute apart on its own clock,
// while this thread lists again and again. Each listing must hold at least as many rows as the one
// before, and the loop ends once all 40 are seen.
TEST_F(History, RecordingFromAnotherThreadWhileListingLosesNothing)
{
    ASSERT_TRUE(m_store.create().ok);
    constexpr int kWarnings = 40;
    std::thread intake([this] {
        testing::ManualClock clock;
        HistoryStore store(m_paths, clock);
        for (int i = 0; i < kWarnings; ++i) {
            clock.advance(60);
            EXPECT_TRUE(store.record_warning(14, 5).ok);
        }
    });
    std::size_t seen = 0;
    while (seen < kWarnings) {
        HistoryList list = m_store.list(HistoryOrder::ByWarning);
        ASSERT_TRUE(list.ok()) << list.error;
        ASSERT_GE(list.entries.size(), seen) << "a listing lost rows";
        seen = list.entries.size();
    }
    intake.join();
    EXPECT_EQ(m_store.list(HistoryOrder::ByTime).entries.size(), std::size_t { kWarnings });
}

TEST_F(History, AFileThatIsNoHistoryIsKeptAsideAndANewHistoryStarts)
{
    // Two kinds of file can sit where the history belongs: a valid SQLite database with another
    // schema, and plain text.
    auto foreign_database = [](const fs::path& file) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE fields (acre INTEGER); INSERT INTO fields VALUES (40);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    auto text_file = [](const fs::path& file) { std::ofstream(file) << "this is not a database, it is a note about the dryer\n"; };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = { { "text file", text_file }, { "another program's database", foreign_database } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a Hard Disk folder holding only the foreign file.
        fs::remove_all(m_root.path() / "Hard Disk");
        fs::create_directories(db_file().parent_path());
        c.make(db_file());
        const std::string original = read_file(db_file());
        m_logged.clear();
        // create() leaves the foreign file as it is and logs nothing; only the first record finds
        // that it holds no history.
        ASSERT_TRUE(m_store.create().ok);
        EXPECT_EQ(read_file(db_file()), original) << "a start leaves a file there to its first use";
        EXPECT_TRUE(m_logged.empty());

        record_at({ 2007, 3, 5, 15, 7, 42 }, 14, 5);

        fs::path aside = db_file();
        // The file is moved aside under its name plus .unreadable- and the clock's time at that
        // record, here 2007-03-05_15-07-42. One log line names the new file.
        aside += ".unreadable-2007-03-05_15-07-42";
        EXPECT_EQ(read_file(aside), original);
        ASSERT_EQ(m_logged.size(), 1u);
        EXPECT_NE(m_logged[0].find("ShutdownHistoryDB.unreadable-2007-03-05_15-07-42"), std::string::npos) << m_logged[0];
        EXPECT_EQ(m_store.list(HistoryOrder::ByTime).entries.size(), 1u);
        // Listing uses the new store, which is a history, so nothing is moved or logged again.
        EXPECT_EQ(m_logged.size(), 1u) << "the new store is not moved again";
    }
}

TEST_F(History, ReadingAFileForExportNeverChangesIt)
{
    const fs::path note = m_root.path() / "note.txt";
    std::ofstream(note) << "hello";
    // read_history_file only reads. A note is refused with an error and left unchanged, and a
    // missing path fails without being created.
    HistoryList refused = read_history_file(note, HistoryOrder::ByTime);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error.find("not a shutdown history"), std::string::npos) << refused.error;
    EXPECT_EQ(read_file(note), "hello");
    EXPECT_FALSE(read_history_file(m_root.path() / "missing", HistoryOrder::ByTime).ok());
    EXPECT_FALSE(fs::exists(m_root.path() / "missing"));

    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    HistoryList read = read_history_file(db_file(), HistoryOrder::ByTime);
    ASSERT_TRUE(read.ok()) << read.error;
    // On a real history it returns the same entries as the store's own list.
    EXPECT_EQ(read.entries, m_store.list(HistoryOrder::ByTime).entries);
}

TEST_F(History, KeepsTheNewestWarningsAndDropsTheOldestAtInsert)
{
    struct Case {
        const char* name;
        std::vector<std::vector<unsigned>> batches; // warning ids of node 14, recorded batch by batch
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        { "one at a time", { { 1 }, { 2 }, { 3 }, { 4 }, { 5 } }, { "0E03", "0E04", "0E05" } },
        { "more than the bound at once", { { 1, 2, 3, 4, 5 } }, { "0E03", "0E04", "0E05" } },
        { "within the bound", { { 1 }, { 2 } }, { "0E01", "0E02" } },
    };
    // The fourth constructor argument bounds each store to three rows, and an empty callback logs
    // nothing. Whether warnings arrive one per record or five in one, only the three recorded last
    // remain, listed in warning id order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_root.path() / c.name;
        HistoryStore store(file, m_clock, {}, 3);
        for (const std::vector<unsigned>& batch : c.batches) {
            std::vector<HistoryEntry> entries;
            for (unsigned warning : batch) {
                m_clock.advance(60);
                entries.push_back({ "0E0" + std::to_string(warning), "MAIN I/O", m_clock.local_time(), 14, static_cast<std::uint8_t>(warning) });
            }
            ASSERT_TRUE(store.record(entries).ok);
        }
        std::vector<std::string> kept;
        for (const HistoryEntry& e : store.list(HistoryOrder::ByWarning).entries)
            kept.push_back(e.text);
        EXPECT_EQ(kept, c.kept);
    }
    // The oldest by recording, not by the time it carries: a clock set back
    // does not make a new warning the first to go.
    HistoryStore store(m_root.path() / "clock set back", m_clock, {}, 2);
    m_clock.set({ 2020, 1, 1, 12, 0, 0 });
    ASSERT_TRUE(store.record_warning(14, 1).ok);
    ASSERT_TRUE(store.record_warning(14, 2).ok);
    m_clock.set({ 2019, 1, 1, 12, 0, 0 });
    ASSERT_TRUE(store.record_warning(14, 3).ok);
    HistoryList list = store.list(HistoryOrder::ByTime);
    ASSERT_EQ(list.entries.size(), 2u);
    // Warning 3, recorded last but stamped 2019, pushed out warning 1 and lists before warning 2
    // from 2020.
    EXPECT_EQ(list.entries[0].warning_id, 3);
    EXPECT_EQ(list.entries[1].warning_id, 2);
}

TEST_F(History, RowsAreReadAWindowAtATimeInTheOrderAsItWasWhenRead)
{
    constexpr unsigned kRows = 150;
    std::vector<HistoryEntry> entries;
    for (unsigned i = 0; i < kRows; ++i) {
        m_clock.advance(60);
        // Node 2..15 round the ring, so that no two orders agree.
        const unsigned node = 2 + (i * 5) % 14;
        entries.push_back({ warning_code(node, 1 + i % 7) + " - X", std::string(node_name(node)), m_clock.local_time(),
            static_cast<std::uint8_t>(node), static_cast<std::uint8_t>(1 + i % 7) });
    }
    ASSERT_TRUE(m_store.record(entries).ok);
    for (HistoryOrder order : { HistoryOrder::ByTime, HistoryOrder::ByWarning, HistoryOrder::ByNodeName }) {
        SCOPED_TRACE(static_cast<int>(order));
        const HistoryList whole = m_store.list(order);
        // rows() reads the order once, and window(first, count) then hands out up to count rows
        // starting at first.
        HistoryRows rows = m_store.rows(order);
        ASSERT_TRUE(rows.ok()) << rows.error();
        ASSERT_EQ(rows.size(), kRows);
        std::vector<HistoryEntry> windowed;
        // Windows of 64 starting at 0, 64 and 128 give 64, 64 and 22 rows, which together must
        // equal the whole list.
        for (std::size_t first = 0; first < kRows; first += 64) {
            std::vector<HistoryEntry> w = rows.window(first, 64);
            EXPECT_EQ(w.size(), std::min<std::size_t>(64, kRows - first));
            windowed.insert(windowed.end(), w.begin(), w.end());
        }
        EXPECT_EQ(windowed, whole.entries);
        EXPECT_TRUE(rows.window(kRows, 10).empty());
    }
    // Rows recorded after the read do not shift the window; rows cleared
    // since come back empty instead of another row in their place.
    HistoryRows rows = m_store.rows(HistoryOrder::ByTime);
    const HistoryEntry first = rows.window(0, 1).at(0);
    ASSERT_TRUE(m_store.record_warning(14, 5).ok);
    // The first row and the size stay as they were when read, though a newer row now exists.
    EXPECT_EQ(rows.window(0, 1).at(0), first);
    EXPECT_EQ(rows.size(), kRows);
    ASSERT_TRUE(m_store.clear().ok);
    EXPECT_EQ(rows.window(0, 1).at(0), HistoryEntry {});
}

// The counting row's text is singular for one and plural otherwise. Its node name is PANEL, and
// its time is the clock's at the call.
TEST_F(History, WarningsNeverHandedOverLeaveARowThatCountsThem)
{
    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    m_clock.set({ 2007, 3, 5, 15, 9, 0 });
    ASSERT_TRUE(m_store.record_lost_warnings(37).ok);
    m_clock.advance(60);
    ASSERT_TRUE(m_store.record_lost_warnings(1).ok);
    HistoryList list = m_store.list(HistoryOrder::ByTime);
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[1].text, "37 NEW WARNINGS NOT RECORDED: PANEL BUSY");
    EXPECT_EQ(list.entries[1].node_name, "PANEL");
    EXPECT_EQ(list.entries[1].time, (LocalTime { 2007, 3, 5, 15, 9, 0 }));
    EXPECT_EQ(list.entries[2].text, "1 NEW WARNING NOT RECORDED: PANEL BUSY");
    ASSERT_TRUE(m_store.export_to(export_file()).result.ok);
    // The counting row exports like any other row.
    EXPECT_NE(read_file(export_file()).find("37 NEW WARNINGS NOT RECORDED: PANEL BUSY;PANEL;Mar 05, 2007;3:09 PM;\n"), std::string::npos);
}

TEST_F(History, TheFileVersionChangesWithEveryWriteAndOnlyThen)
{
    // A missing file has no version.
    EXPECT_FALSE(history_file_version(db_file())) << "no file yet";
    record_at({ 2007, 3, 5, 15, 7, 0 }, 14, 5);
    const std::optional<std::uint32_t> first = history_file_version(db_file());
    ASSERT_TRUE(first);
    m_store.list(HistoryOrder::ByTime);
    // Listing reads the file and leaves the version as it was, while the next record changes it.
    EXPECT_EQ(history_file_version(db_file()), first) << "reading is no change";
    record_at({ 2007, 3, 5, 15, 8, 0 }, 2, 4);
    EXPECT_NE(history_file_version(db_file()), first);
    const fs::path note = m_root.write("note.txt", std::string(100, 'x'));
    // A plain file of 100 bytes has no version.
    EXPECT_FALSE(history_file_version(note));
}

}
}
