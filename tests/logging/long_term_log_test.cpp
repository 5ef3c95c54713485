/*
 * Checks the long-term log file that grows record by record. An append first cuts off a torn tail.
 * The used percentage comes from the file size, and a full file takes no more records. A copy
 * holds whole records in a stamped file in a card folder, and a later delete removes only the
 * copied records. Appends must not read the file. Numbered records carry n in bytes 8 and 9, so
 * each check can compare the file's bytes against records().
 */
#include "log_fixture.h"
#include "logging/long_term_log.h"
#include "support/process_io.h"

#include <fstream>
#include <optional>

namespace halcyr::logging {
namespace {

namespace fs = std::filesystem;

class LongTerm : public LogFixture {
protected:
    LongTerm() : m_log(m_paths, m_clock) { }

    fs::path log_file() const { return m_root.path() / "Hard Disk" / "DataLog" / "LongTermDataLog.dat"; }
    fs::path card() const { return m_root.path() / "usb"; }

    static LongTermBytes numbered(int n)
    {
        LongTermBytes r {};
        r[8] = static_cast<std::uint8_t>(n >> 8);
        r[9] = static_cast<std::uint8_t>(n);
        return r;
    }
    // Joins records first to first + count − 1, the bytes a correct log would hold.
    static std::string records(int first, int count)
    {
        std::string bytes;
        for (int i = first; i < first + count; ++i) {
            LongTermBytes r = numbered(i);
            bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
        }
        return bytes;
    }
    // Writes the log directly, as a run before this one would have left it.
    void write_log(const std::string& bytes) const
    {
        fs::create_directories(log_file().parent_path());
        std::ofstream(log_file(), std::ios::binary | std::ios::trunc) << bytes;
    }
    void append_ok(int n)
    {
        LongTermLog::AppendOutcome r = m_log.append(numbered(n), true);
        ASSERT_EQ(r.status, LongTermLog::Append::Written) << r.error;
    }

    LongTermLog m_log;
};

TEST_F(LongTerm, ATornTailIsCutBackBeforeTheNextRecord)
{
    write_log(records(0, 3) + "\x01\x02\x03\x04\x05\x06\x07"); // power cut mid-record
    // The 7 torn bytes are dropped, so record 3 lands right after record 2.
    append_ok(3);
    EXPECT_EQ(read_file(log_file()), records(0, 4));
}

TEST_F(LongTerm, UsedPercentComesFromTheSizeAndNeverMakesAFile)
{
    EXPECT_EQ(m_log.used_percent(), 0);
    EXPECT_FALSE(fs::exists(log_file()));
    EXPECT_EQ(m_log.append(numbered(0), false).status, LongTermLog::Append::NotEnabled);
    EXPECT_FALSE(fs::exists(log_file())) << "a record that is not written makes no file";

    struct Case {
        std::uint64_t size;
        int percent;
    };
    // The percent is the size in hundredths of 5242880 bytes, rounded down and capped at 100.
    // 3722444 bytes is 70.99998 and gives 70; 52429 bytes gives 1.
    const Case cases[] = {
        { 52428, 0 }, { 52429, 1 }, { 3670016, 70 }, { 3722444, 70 }, { 3722445, 71 }, { 5242879, 99 }, { 5242880, 100 }, { 6000000, 100 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongTermLog::used_percent_of(c.size), c.percent) << c.size;
}

TEST_F(LongTerm, AFullFileTakesNoMoreRecords)
{
    // A file already at capacity refuses the record and keeps its size.
    write_log(std::string(LongTermLog::kCapacity, '\0'));
    LongTermLog::AppendOutcome r = m_log.append(numbered(1), true);
    EXPECT_EQ(r.status, LongTermLog::Append::Full);
    EXPECT_EQ(r.used_percent, 100);
    EXPECT_EQ(fs::file_size(log_file()), LongTermLog::kCapacity);
}

TEST_F(LongTerm, ACopyKeepsTheRecordsAppendedWhileTheQuestionsWereOpen)
{
    for (int i = 0; i < 10; ++i)
        append_ok(i);
    fs::create_directories(card());
    LongTermLog::Copy copy = m_log.copy_to(card());
    ASSERT_TRUE(copy.result.ok) << copy.result.error;
    EXPECT_EQ(copy.file, card() / "LongTermDataLog07_03_05_15_07_42.DAT");
    EXPECT_EQ(read_file(copy.file), records(0, 10));

    append_ok(10); // the 12 s cycle runs while the operator reads the questions
    append_ok(11);
    // Only the ten copied records go; records 10 and 11, appended after the copy, stay.
    ASSERT_TRUE(m_log.delete_copied(copy).ok);
    EXPECT_EQ(read_file(log_file()), records(10, 2)) << "only what was copied is deleted";
}

TEST_F(LongTerm, ACopyNeverOverwritesAndTakesOnlyWholeRecords)
{
    write_log(records(0, 2) + "\x09\x09\x09");
    fs::create_directories(card());
    LongTermLog::Copy first = m_log.copy_to(card());
    ASSERT_TRUE(first.result.ok);
    EXPECT_EQ(read_file(first.file), records(0, 2));

    append_ok(2);
    // The name comes from a clock that has not moved. The second copy would land on the first, so
    // it fails and leaves both files as they were.
    LongTermLog::Copy second = m_log.copy_to(card()); // the same second: the same name
    EXPECT_FALSE(second.result.ok);
    EXPECT_EQ(read_file(first.file), records(0, 2)) << "the first copy is untouched";
    EXPECT_EQ(read_file(log_file()), records(0, 3));
}

TEST_F(LongTerm, NothingIsDeletedWhenTheLogWasStartedAgainAfterTheCopy)
{
    for (int i = 0; i < 3; ++i)
        append_ok(i);
    fs::create_directories(card());
    LongTermLog::Copy copy = m_log.copy_to(card());
    ASSERT_TRUE(copy.result.ok);
    // The log is deleted and begun again with four records, more than the three copied.
    // delete_copied must still refuse, even though the file has grown past the copied size.
    ASSERT_TRUE(m_log.delete_file().ok);
    append_ok(100);
    append_ok(101);
    append_ok(102);
    append_ok(103);
    EXPECT_FALSE(m_log.delete_copied(copy).ok);
    EXPECT_EQ(read_file(log_file()), records(100, 4));
}

TEST_F(LongTerm, ACopyToAMissingCardFailsAndKeepsTheLog)
{
    append_ok(0);
    // The card folder was never created.
    LongTermLog::Copy copy = m_log.copy_to(card());
    EXPECT_FALSE(copy.result.ok);
    EXPECT_FALSE(copy.result.error.empty());
    EXPECT_FALSE(m_log.delete_copied(copy).ok);
    EXPECT_EQ(read_file(log_file()), records(0, 1));
}

TEST_F(LongTerm, AppendingDoesNotReadTheFile)
{
    // 60000 records of 16 bytes come to 960000 bytes; the append must read far fewer.
    write_log(records(0, 60000)); // close to a megabyte
    if (!halcyr::testing::process_bytes_read())
        GTEST_SKIP() << "/proc/self/io is not available here";
    const long long before = *halcyr::testing::process_bytes_read();
    append_ok(60000);
    const long long after = *halcyr::testing::process_bytes_read();
    // Reading /proc/self/io itself counts a few hundred bytes.
    EXPECT_LT(after - before, 4096) << "an append read " << after - before << " bytes";
}

}
}
