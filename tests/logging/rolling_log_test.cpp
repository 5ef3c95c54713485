/*
 * Tests RollingLog, which stores one kind of log as stamped, fixed-size files in a folder, starts
 * a new file named after the clock when the newest is full, and trims to the two newest files when
 * it appends. The Rolling fixture locates the two log folders under the fixture's root, lists and
 * back-dates files, and turns reads into the sample numbers stored in them. Each test seeds files
 * directly with write_samples, appends through a log built from m_paths, and then checks the
 * folder's names and a read window. The Watch fixture wraps a log in LogFilesWatch to check when a
 * reader's listing is taken again. A last test checks which names count as log files.
 */
#include "log_fixture.h"
#include "logging/rolling_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <functional>

namespace halcyr::logging {
namespace {

namespace fs = std::filesystem;

class Rolling : public LogFixture {
protected:
    // Both log kinds live under a "Hard Disk" folder in the fixture's root, and the tests expect
    // the logs built from m_paths to write here, so seeding and inspecting these paths reaches the
    // same files.
    fs::path short_folder() const { return m_root.path() / "Hard Disk" / "ShortTermDataLog"; }
    fs::path graph_folder() const { return m_root.path() / "Hard Disk" / "GraphDataLog"; }

    // File names in the folder, sorted.
    static std::vector<std::string> names(const fs::path& folder)
    {
        std::vector<std::string> out;
        // With the error_code overload, a missing folder gives an empty list instead of throwing,
        // which the tests rely on before the first append and after remove_all.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            out.push_back(e.path().filename().string());
        // Directory order is unspecified, so the list is sorted to compare against the literal
        // expected vectors.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Back-dates by wall-clock seconds, not by the fixture clock, so it changes only what the file
    // system reports about the file.
    static void set_mtime(const fs::path& file, long seconds_ago)
    {
        struct timeval now {};
        ::gettimeofday(&now, nullptr);
        // utimes takes access time first and modification time second; both get the same whole
        // second.
        struct timeval times[2] = { { now.tv_sec - seconds_ago, 0 }, { now.tv_sec - seconds_ago, 0 } };
        ::utimes(file.c_str(), times);
    }
    // Lets expectations be written as plain integers, one per record read, oldest first.
    static std::vector<int> numbers(const RollingLog::Records& r)
    {
        std::vector<int> out;
        for (const SampleBytes& s : r.records)
            out.push_back(sample_number(s));
        return out;
    }
    // An ASSERT inside a helper returns only from the helper, so the calling test keeps running
    // and later checks report their own failures.
    void append_ok(RollingLog& log, int n)
    {
        RollingLog::Appended a = log.append(numbered_sample(n));
        ASSERT_TRUE(a.result.ok) << a.result.error;
    }
};

TEST_F(Rolling, FilesAreNamedAfterTheClockAndFilledToTheirSize)
{
    RollingLog log(m_paths, kShortTermLog, m_clock);
    // A short-term file holds 144 records; this one gets 0 to 142, so 143 fills it and 144 must go
    // to a new file stamped with the fixture clock.
    write_samples(short_folder() / "DATA_LOG_24HR07_03_04_08_00_00.DAT", 0, 143);
    append_ok(log, 143); // the 144th record fills the file
    EXPECT_EQ(names(short_folder()), (std::vector<std::string> { "DATA_LOG_24HR07_03_04_08_00_00.DAT" }));
    append_ok(log, 144); // the 145th starts a second file
    EXPECT_EQ(names(short_folder()), (std::vector<std::string> { "DATA_LOG_24HR07_03_04_08_00_00.DAT", "DATA_LOG_24HR07_03_05_15_07_42.DAT" }));

    // The second file is rewritten full with 144 to 287, and the clock moves an hour so that the
    // third file gets a distinct, newer stamp.
    write_samples(short_folder() / "DATA_LOG_24HR07_03_05_15_07_42.DAT", 144, 144);
    m_clock.advance(3600);
    append_ok(log, 288); // the 289th deletes the older file and starts a third
    EXPECT_EQ(names(short_folder()), (std::vector<std::string> { "DATA_LOG_24HR07_03_05_15_07_42.DAT", "DATA_LOG_24HR07_03_05_16_07_42.DAT" }));
    // The newest three straddle two files: 286 and 287 from the kept file, then 288 from the new
    // one.
    EXPECT_EQ(numbers(log.read(3, 0)), (std::vector<int> { 286, 287, 288 }));
}

TEST_F(Rolling, AgeComesFromTheNameEvenWhenModificationTimesSayOtherwise)
{
    RollingLog log(m_paths, kShortTermLog, m_clock);
    const fs::path named_older = short_folder() / "DATA_LOG_24HR07_03_01_00_00_00.DAT";
    const fs::path named_newer = short_folder() / "DATA_LOG_24HR07_03_02_00_00_00.DAT";
    write_samples(named_older, 0, 10);  // not full
    write_samples(named_newer, 100, 10); // not full either
    // Modification times run opposite to the names, so a log that ordered files by time would
    // choose the wrong file in both checks below.
    set_mtime(named_older, 10);   // touched last
    set_mtime(named_newer, 5000);

    append_ok(log, 110);
    EXPECT_EQ(numbers(log.read(2, 0)), (std::vector<int> { 109, 110 })) << "the record goes to the file whose name is newer";

    // Rewriting the file full also refreshes its modification time, hence the reset on the next
    // line; 244 must then start a new file, and the two-file limit removes the one named older.
    write_samples(named_newer, 100, 144); // now full
    set_mtime(named_newer, 5000);
    append_ok(log, 244);
    EXPECT_EQ(names(short_folder()), (std::vector<std::string> { "DATA_LOG_24HR07_03_02_00_00_00.DAT", "DATA_LOG_24HR07_03_05_15_07_42.DAT" }))
        << "the file named older goes, whatever its modification time";
}

TEST_F(Rolling, AClockSetBackALittleStillNamesTheNewFileNewestButAFarFutureNameIsNotFollowed)
{
    // The clock reads 07-03-05 15:07:42.
    struct Case {
        const char* what;
        std::string existing; // named ahead of the clock
        int records;          // in it; 144 is full
        std::vector<std::string> names;
        std::vector<int> read; // the newest three records after two appends
    };
    const Case cases[] = {
        { "set back five hours", "DATA_LOG_24HR07_03_05_20_00_00.DAT", 144,
            { "DATA_LOG_24HR07_03_05_20_00_00.DAT", "DATA_LOG_24HR07_03_05_20_00_01.DAT" }, { 143, 1000, 1001 } },
        { "set back four days", "DATA_LOG_24HR07_03_09_12_00_00.DAT", 144,
            { "DATA_LOG_24HR07_03_09_12_00_00.DAT", "DATA_LOG_24HR07_03_09_12_00_01.DAT" }, { 143, 1000, 1001 } },
        { "set back a month", "DATA_LOG_24HR07_04_09_12_00_00.DAT", 144,
            { "DATA_LOG_24HR07_03_05_15_07_42.DAT", "DATA_LOG_24HR07_04_09_12_00_00.DAT" }, { 143, 1000, 1001 } },
        { "set years ahead once, not full", "DATA_LOG_24HR30_05_01_00_00_00.DAT", 10,
            { "DATA_LOG_24HR07_03_05_15_07_42.DAT", "DATA_LOG_24HR30_05_01_00_00_00.DAT" }, { 9, 1000, 1001 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder and a fresh log, so nothing from an earlier case
        // is found.
        fs::remove_all(short_folder());
        RollingLog log(m_paths, kShortTermLog, m_clock);
        write_samples(short_folder() / c.existing, 0, c.records);
        append_ok(log, 1000);
        append_ok(log, 1001);
        EXPECT_EQ(names(short_folder()), c.names);
        EXPECT_EQ(numbers(log.read(3, 0)), c.read);
    }
}

TEST_F(Rolling, TheGraphLogNeverKeepsMoreThanTwoFiles)
{
    RollingLog log(m_paths, kGraphLog, m_clock);
    // An interrupted older file, a third file and one past the size, as a
    // power cut or an old version could leave them.
    write_samples(graph_folder() / "GRAPH_DATA_LOG_24HR07_03_01_00_00_00.DAT", 0, 8000, 5);
    write_samples(graph_folder() / "GRAPH_DATA_LOG_24HR07_03_02_00_00_00.DAT", 0, 8640);
    write_samples(graph_folder() / "GRAPH_DATA_LOG_24HR07_03_03_00_00_00.DAT", 0, 8641);
    // The newest seeded file holds more records than the graph size, so record 1 starts a new
    // file, and trimming to two removes both older ones, the cut-short file included.
    append_ok(log, 1);
    EXPECT_EQ(names(graph_folder()), (std::vector<std::string> { "GRAPH_DATA_LOG_24HR07_03_03_00_00_00.DAT", "GRAPH_DATA_LOG_24HR07_03_05_15_07_42.DAT" }));

    // Many rotations with small files: never a third file.
    const RollingLogKind tiny { kGraphLog.folder, kGraphLog.prefix, 3 * kSampleRecordSize, "graph" };
    RollingLog small(m_paths, tiny, m_clock);
    // Each step moves the clock ten seconds so every new file gets its own stamp; starting from
    // the file that holds record 1, the files fill as 1 to 3, 4 to 6, and so on.
    for (int n = 2; n < 40; ++n) {
        m_clock.advance(10);
        append_ok(small, n);
        ASSERT_LE(names(graph_folder()).size(), 2u) << "after record " << n;
    }
    // The newest file holds 37 to 39 and the one before it 34 to 36, so a read of four reaches
    // back one record into the older file.
    EXPECT_EQ(numbers(small.read(4, 0)), (std::vector<int> { 36, 37, 38, 39 }));
}

TEST_F(Rolling, ATornNewestFileIsRealignedBeforeAppending)
{
    RollingLog log(m_paths, kShortTermLog, m_clock);
    // Four whole records followed by a partial one; record 4 lands where the partial record began,
    // so the file ends at exactly five whole records.
    write_samples(short_folder() / "DATA_LOG_24HR07_03_05_00_00_00.DAT", 0, 4, 11);
    append_ok(log, 4);
    EXPECT_EQ(fs::file_size(short_folder() / "DATA_LOG_24HR07_03_05_00_00_00.DAT"), 5 * kSampleRecordSize);
    EXPECT_EQ(numbers(log.read(8, 0)), (std::vector<int> { 0, 1, 2, 3, 4 }));
}

TEST_F(Rolling, ReadsTakeAWindowAcrossBothFilesAndNeverDelete)
{
    RollingLog log(m_paths, kShortTermLog, m_clock);
    // A log folder that does not exist yet reads as empty.
    EXPECT_TRUE(log.read(8, 0).records.empty());

    write_samples(short_folder() / "DATA_LOG_24HR07_03_05_00_00_00.DAT", 0, 3);
    EXPECT_EQ(numbers(log.read(8, 0)), (std::vector<int> { 0, 1, 2 }));

    // The older file is rewritten full with 0 to 143; the newer one holds 1000 to 1004 and then a
    // partial record that reads leave out, which makes 149 whole records.
    write_samples(short_folder() / "DATA_LOG_24HR07_03_05_00_00_00.DAT", 0, 144);      // older
    write_samples(short_folder() / "DATA_LOG_24HR07_03_06_00_00_00.DAT", 1000, 5, 7);  // newer, torn tail
    struct Case {
        std::size_t count, skip;
        std::vector<int> expected;
    };
    // read(count, skip) drops the newest skip records and returns the count before them, oldest
    // first. For count 8 and skip 2, 1004 and 1003 are dropped and 1002 back to 139 are taken
    // across both files. A window that would begin before the oldest record is moved to begin
    // there and still gives count records: skip 146 leaves only 0 to 2 before it, so 0 to 7 come
    // back.
    const Case cases[] = {
        { 8, 0, { 141, 142, 143, 1000, 1001, 1002, 1003, 1004 } },
        { 8, 2, { 139, 140, 141, 142, 143, 1000, 1001, 1002 } }, // straddles
        { 3, 1, { 1001, 1002, 1003 } },                          // within the newer file
        { 4, 10, { 135, 136, 137, 138 } },                       // within the older file
        { 8, 146, { 0, 1, 2, 3, 4, 5, 6, 7 } },                  // past the oldest: starts there
    };
    for (const Case& c : cases) {
        RollingLog::Records r = log.read(c.count, c.skip);
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(numbers(r), c.expected) << "count " << c.count << " skip " << c.skip;
    }
    // The partial tail is not counted: 144 plus 5 whole records.
    EXPECT_EQ(log.record_count(), 149u);

    // A third file (left by an old version) is not read and not deleted by a read.
    write_samples(short_folder() / "DATA_LOG_24HR07_03_04_00_00_00.DAT", 5000, 144);
    EXPECT_EQ(numbers(log.read(1, 0)), (std::vector<int> { 1004 }));
    EXPECT_EQ(names(short_folder()).size(), 3u);
    append_ok(log, 1005); // appending trims to the two newest
    EXPECT_EQ(names(short_folder()).size(), 2u);
}

TEST_F(Rolling, OtherFilesInTheFolderAreLeftAlone)
{
    RollingLog log(m_paths, kShortTermLog, m_clock);
    // A folder with a log-shaped name, an unrelated file, and a name whose stamp is no valid date:
    // none counts as a log file, and delete_all removes only the file the append made.
    fs::create_directories(short_folder() / "DATA_LOG_24HR07_03_01_00_00_00.DAT"); // a folder
    std::ofstream(short_folder() / "notes.txt") << "keep me";
    std::ofstream(short_folder() / "DATA_LOG_24HR07_13_01_00_00_00.DAT") << "month 13"; // no such date
    append_ok(log, 1);
    EXPECT_EQ(log.files().size(), 1u);
    ASSERT_TRUE(log.delete_all().ok);
    EXPECT_EQ(names(short_folder()), (std::vector<std::string> { "DATA_LOG_24HR07_03_01_00_00_00.DAT", "DATA_LOG_24HR07_13_01_00_00_00.DAT", "notes.txt" }));
}

// A reader that looks every second: the folder is listed again when it or
// its newest files changed, whoever changed them, and only then.
class Watch : public Rolling {
protected:
    // The log as it is a while after its last change.
    void settle()
    {
        // Back-dates every entry and the folder by a minute, so the change a case makes next gives
        // them a visibly newer time stamp.
        for (const auto& e : fs::directory_iterator(short_folder()))
            set_mtime(e.path(), 60);
        set_mtime(short_folder(), 60);
    }
    std::vector<std::string> found_names()
    {
        std::vector<std::string> out;
        // Each entry pairs the file name with its record count, so a whole record appended by
        // another program shows as a changed count even when no file is added.
        for (const LogFile& f : m_watch.files())
            out.push_back(f.path.filename().string() + " " + std::to_string(f.records()));
        return out;
    }

    // m_log is declared before m_watch, and members are built in declaration order, so the log
    // already exists when the watch is constructed from it.
    RollingLog m_log { m_paths, kShortTermLog, m_clock };
    LogFilesWatch m_watch { m_log };
};

TEST_F(Watch, ChangesByAnyoneShowAndAQuietLogIsNotListed)
{
    EXPECT_TRUE(m_watch.files().empty()) << "no folder yet";
    const fs::path older = short_folder() / "DATA_LOG_24HR07_03_05_00_00_00.DAT";
    const fs::path newer = short_folder() / "DATA_LOG_24HR07_03_06_00_00_00.DAT";
    write_samples(older, 0, 144);
    write_samples(newer, 1000, 3);
    struct Case {
        const char* change;
        std::function<void()> make;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        { "another program appends", [&] { std::ofstream(newer, std::ios::binary | std::ios::app) << std::string(kSampleRecordSize, '\0'); },
            { "DATA_LOG_24HR07_03_05_00_00_00.DAT 144", "DATA_LOG_24HR07_03_06_00_00_00.DAT 4" } },
        { "this program appends", [&] { append_ok(m_log, 1004); },
            { "DATA_LOG_24HR07_03_05_00_00_00.DAT 144", "DATA_LOG_24HR07_03_06_00_00_00.DAT 5" } },
        { "another program starts a file", [&] { write_samples(short_folder() / "DATA_LOG_24HR07_03_07_00_00_00.DAT", 2000, 1); },
            { "DATA_LOG_24HR07_03_05_00_00_00.DAT 144", "DATA_LOG_24HR07_03_06_00_00_00.DAT 5", "DATA_LOG_24HR07_03_07_00_00_00.DAT 1" } },
        { "another program removes one", [&] { fs::remove(older); },
            { "DATA_LOG_24HR07_03_06_00_00_00.DAT 5", "DATA_LOG_24HR07_03_07_00_00_00.DAT 1" } },
        { "another program removes all", [&] { fs::remove_all(short_folder()); }, {} },
    };
    for (const Case& c : cases) {
        // settle iterates the folder with the throwing directory_iterator, so it is skipped once a
        // case has removed the folder.
        if (fs::exists(short_folder()))
            settle();
        // The first look takes in the settled state; the second must not list the folder again,
        // which generation() shows by staying the same.
        found_names();
        const std::uint64_t quiet = m_watch.generation();
        found_names();
        EXPECT_EQ(m_watch.generation(), quiet) << "a quiet second before: " << c.change;
        c.make();
        // The change must show on the very next look and move generation(), whether it came
        // through m_log or straight through the file system. Appending to a file leaves the
        // folder's time stamp unchanged, so the first case is seen only if the watch checks the
        // newest files themselves.
        EXPECT_EQ(found_names(), c.found) << c.change;
        EXPECT_NE(m_watch.generation(), quiet) << c.change;
    }
}

TEST_F(Watch, ASecondChangeWithinTheSameTimeStampStillShows)
{
    write_samples(short_folder() / "DATA_LOG_24HR07_03_05_00_00_00.DAT", 0, 3);
    EXPECT_EQ(found_names(), (std::vector<std::string> { "DATA_LOG_24HR07_03_05_00_00_00.DAT 3" }));
    // A file started in the instant of that look leaves the folder's time
    // stamp as the look saw it, on a file system that counts time coarsely.
    struct stat seen {};
    // The folder's times are taken after the look and put back after the new file is added, so a
    // comparison of the folder's time stamp alone sees no change; the watch must still find the
    // second file.
    ASSERT_EQ(::stat(short_folder().c_str(), &seen), 0);
    write_samples(short_folder() / "DATA_LOG_24HR07_03_06_00_00_00.DAT", 1000, 1);
    const struct timespec times[2] = { seen.st_atim, seen.st_mtim };
    // utimensat takes access time first, then modification time; flags 0 means a symbolic link at
    // the path is followed.
    ASSERT_EQ(::utimensat(AT_FDCWD, short_folder().c_str(), times, 0), 0);
    EXPECT_EQ(found_names(), (std::vector<std::string> { "DATA_LOG_24HR07_03_05_00_00_00.DAT 3", "DATA_LOG_24HR07_03_06_00_00_00.DAT 1" }));
}

TEST(RollingNames, OnlyThePrefixAStampAndDatNameALogFile)
{
    struct Case {
        const char* name;
        bool is_log;
    };
    // Only the prefix, six two-digit fields joined by underscores and a .DAT ending are accepted,
    // in either letter case. A trailing suffix, a missing field, other separators and an hour of
    // 25 are refused, and the GRAPH_ name does not match the short-term prefix even though it ends
    // with that prefix.
    const Case cases[] = {
        { "DATA_LOG_24HR07_03_05_15_07_42.DAT", true },
        { "data_log_24hr07_03_05_15_07_42.dat", true },
        { "DATA_LOG_24HR07_03_05_15_07_42.DAT.bak", false },
        { "DATA_LOG_24HR07_03_05_15_07.DAT", false },
        { "DATA_LOG_24HR07-03-05-15-07-42.DAT", false },
        { "DATA_LOG_24HR07_03_05_25_07_42.DAT", false },
        { "GRAPH_DATA_LOG_24HR07_03_05_15_07_42.DAT", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rolling_name_time(c.name, kShortTermLog.prefix).has_value(), c.is_log) << c.name;
    // A match returns the stamp's fields in order, with the two-digit year widened to a full year.
    EXPECT_EQ(rolling_name_time("GRAPH_DATA_LOG_24HR07_03_05_15_07_42.DAT", kGraphLog.prefix), (platform::LocalTime { 2007, 3, 5, 15, 7, 42 }));
}

}
}
