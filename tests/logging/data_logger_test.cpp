/*
 * Runs a DataLogger second by second against the fixture's clock and root folder, and reads the
 * DataLogTick flags and the files left on disk. The status images set only the unloading flag, the
 * logging flag and one moisture byte. The run helper collects the 1-based ticks at which one
 * chosen flag was set, and advances the clock one second after each tick. Together the tests fix
 * the timing of the long-term cycle and of the short-term and graph samples, the size warning,
 * what happens while the link is down, and how an unwritable log is reported.
 */
#include "log_fixture.h"
#include "logging/data_logger.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace halcyr::logging {
namespace {

namespace off = link::offset;
namespace fs = std::filesystem;

class DataLogs : public LogFixture {
protected:
    static link::StatusImage image(bool unloading, bool logging_on)
    {
        link::StatusImage image;
        image.bytes()[off::unload_flags_b] = unloading ? 0x01 : 0;
        image.bytes()[off::data_logger_flags] = logging_on ? 0x01 : 0;
        image.bytes()[off::discharge_moisture + 1] = 155;
        return image;
    }

    // Runs `seconds` ticks; the 1-based ticks at which `what` held.
    std::vector<int> run(DataLogger& logger, int seconds, const link::StatusImage& img, bool link_up, bool DataLogTick::*what)
    {
        std::vector<int> at;
        // The clock moves after the tick, so a flag raised on the very first tick is reported as
        // 1.
        for (int i = 1; i <= seconds; ++i) {
            if (logger.tick(img, link_up).*what)
                at.push_back(i);
            m_clock.advance(1);
        }
        return at;
    }

    fs::path long_term_file() const { return m_root.path() / "Hard Disk" / "DataLog" / "LongTermDataLog.dat"; }
    std::uint64_t long_term_size() const { return file_size_or_zero(long_term_file()); }
    void make_long_term(std::uint64_t size) const
    {
        fs::create_directories(long_term_file().parent_path());
        // Writes `size` zero bytes and replaces any earlier file, so the fill level is set by
        // length alone.
        std::ofstream(long_term_file(), std::ios::binary | std::ios::trunc) << std::string(size, '\0');
    }
};

TEST_F(DataLogs, TheLongTermCycleRunsEveryTwelveSecondsAndWritesWhileUnloading)
{
    DataLogger logger(m_paths, m_clock, 10);
    // Twelve-second spacing: 1, 13, 25 and 37 are the only cycle ticks among 40.
    EXPECT_EQ(run(logger, 40, image(true, true), true, &DataLogTick::long_term_cycle), (std::vector<int> { 1, 13, 25, 37 }));
    // The first cycle comes before `log write enable` was ever set.
    EXPECT_EQ(long_term_size(), 3 * LongTermLog::kRecordSize);
    EXPECT_TRUE(logger.log_write_enable());

    // A second logger on the same file: its cycles while not unloading add nothing to the three
    // records already there and never set log write enable.
    DataLogger idle(m_paths, m_clock, 10);
    run(idle, 40, image(false, true), true, &DataLogTick::long_term_cycle);
    EXPECT_EQ(long_term_size(), 3 * LongTermLog::kRecordSize) << "not unloading: nothing written";
    EXPECT_FALSE(idle.log_write_enable());
}

TEST_F(DataLogs, NothingIsLoggedOrSampledWhileTheLinkIsDown)
{
    DataLogger logger(m_paths, m_clock, 1);
    // Sample time 1 and unloading throughout, yet sixty link-down ticks append no short-term
    // sample and create none of the three log folders.
    EXPECT_TRUE(run(logger, 60, image(true, true), false, &DataLogTick::short_term_appended).empty());
    EXPECT_FALSE(logger.log_write_enable());
    EXPECT_FALSE(fs::exists(m_root.path() / "Hard Disk" / "DataLog"));
    EXPECT_FALSE(fs::exists(m_root.path() / "Hard Disk" / "ShortTermDataLog"));
    EXPECT_FALSE(fs::exists(m_root.path() / "Hard Disk" / "GraphDataLog"));

    // Back up: the countdowns start where they stood.
    EXPECT_EQ(run(logger, 11, image(true, true), true, &DataLogTick::graph_appended), (std::vector<int> { 11 }));
    // One short-term sample comes from the first linked tick, while the graph's first sample waits
    // until the eleventh.
    EXPECT_EQ(logger.short_term().record_count(), 1u);
}

TEST_F(DataLogs, SamplesComeEverySampleTimeAndEveryTenSecondsOfUnloading)
{
    DataLogger logger(m_paths, m_clock, 5);
    std::vector<int> short_term, graph;
    for (int i = 1; i <= 700; ++i) {
        // Five minutes is 300 unloading seconds. After the sample at tick 1, ticks 2–100 give 99
        // seconds and ticks 151–351 give 201, so the next sample falls at 351 and the one after at
        // 651.
        const bool unloading = i <= 100 || i > 150; // fifty seconds of standstill that do not count
        DataLogTick t = logger.tick(image(unloading, false), true);
        if (t.short_term_appended)
            short_term.push_back(i);
        if (t.graph_appended)
            graph.push_back(i);
        m_clock.advance(1);
    }
    EXPECT_EQ(short_term, (std::vector<int> { 1, 351, 651 }));
    ASSERT_GE(graph.size(), 3u);
    // Graph samples follow every ten unloading seconds from 11, so the ninth lands at 91. Ticks
    // 92–100 plus 151 make the next ten, hence 151 and then 161.
    EXPECT_EQ((std::vector<int> { graph[0], graph[1], graph[9], graph[10] }), (std::vector<int> { 11, 21, 151, 161 }));
    EXPECT_EQ(logger.graph().record_count(), graph.size());

    logger.set_sample_time(15);
    logger.tick(image(true, false), true);
    EXPECT_EQ(logger.short_term().record_count(), 4u) << "ACCEPT: the next unloading second takes a sample";
}

TEST_F(DataLogs, TheSizeWarningIsAskedOnceWhenTheLogPassesSeventyPercent)
{
    make_long_term(3670016); // exactly 70 %
    DataLogger logger(m_paths, m_clock, 10);
    // Thirty ticks hold three cycles; at exactly 70 % none raises the question, so the threshold
    // is strictly above.
    EXPECT_TRUE(run(logger, 30, image(true, true), true, &DataLogTick::ask_size_warning).empty());
    EXPECT_EQ(logger.log_used_percent(), 70);

    make_long_term(3722446); // 71 %
    // Sixty more ticks span five cycles above 70 %, yet the question comes on only one of them.
    EXPECT_EQ(run(logger, 60, image(true, true), true, &DataLogTick::ask_size_warning).size(), 1u);
    EXPECT_EQ(logger.log_used_percent(), 71);
}

TEST_F(DataLogs, LoggingOffFollowsTheFileSizeWithoutMakingAFile)
{
    DataLogger logger(m_paths, m_clock, 10);
    // With logging off the cycles still run, but no file appears and the fill level stays 0.
    run(logger, 13, image(true, false), true, &DataLogTick::long_term_cycle);
    EXPECT_FALSE(fs::exists(long_term_file()));
    EXPECT_EQ(logger.log_used_percent(), 0);

    make_long_term(LongTermLog::kCapacity / 2);
    // The next cycle rereads the size of a file the logger never wrote, so the percentage follows
    // the file anyway.
    run(logger, 12, image(true, false), true, &DataLogTick::long_term_cycle);
    EXPECT_EQ(logger.log_used_percent(), 50);
}

TEST_F(DataLogs, ALogThatCannotBeWrittenIsToldOnceInTheLogAndToTheOperator)
{
    // Each log's place taken by a folder: nothing can be written there.
    fs::create_directories(long_term_file());
    fs::create_directories(m_root.path() / "Hard Disk" / "ShortTermDataLog");
    std::ofstream(m_root.path() / "Hard Disk" / "GraphDataLog") << "a file where the folder belongs";
    std::vector<std::string> logged;
    platform::OperatorNotices notices;
    // The line callback collects what the logger writes to its own log; `notices` collects what
    // the operator is told.
    DataLogger logger(m_paths, m_clock, 1, [&](const std::string& line) { logged.push_back(line); }, &notices);
    // The long-term cycle at 1 does not write, so its first failing write is the cycle at 13.
    run(logger, 40, image(true, true), true, &DataLogTick::long_term_cycle);

    const std::vector<platform::OperatorNotices::Notice> told = notices.take_new();
    std::vector<std::string> stores;
    for (const auto& n : told) {
        stores.push_back(n.store);
        EXPECT_EQ(n.kind, platform::OperatorNotices::Kind::NotKept);
        EXPECT_NE(n.text.find("its records are not kept"), std::string::npos) << n.text;
    }
    // The graph's first sample comes after ten seconds, before the long-term log's second cycle.
    ASSERT_EQ(stores, (std::vector<std::string> { "graph data log", "long-term data log" }));
    // The long-term notice gives the cause of the failure.
    EXPECT_NE(told[1].text.find("it is a folder, not a regular file"), std::string::npos) << told[1].text;
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& l) { return l.starts_with("long-term data log:"); }), 1)
        << "once, not on every cycle";
    // Forty more ticks bring more failing cycles, but neither log is reported again.
    run(logger, 40, image(true, true), true, &DataLogTick::long_term_cycle);
    EXPECT_TRUE(notices.take_new().empty()) << "once per run";
}

TEST(SampleTime, OnlyTheFourChoicesCountAnythingElseIsFive)
{
    // Pairs of stored byte and the sample time used: 1, 5, 10 and 15 pass through, while 0, 2, 14
    // and 200 all become five.
    const std::pair<int, int> cases[] = { { 1, 1 }, { 5, 5 }, { 10, 10 }, { 15, 15 }, { 0, 5 }, { 2, 5 }, { 14, 5 }, { 200, 5 } };
    for (auto [stored, used] : cases)
        EXPECT_EQ(valid_sample_time(static_cast<std::uint8_t>(stored)), used) << stored;
}

}
}
