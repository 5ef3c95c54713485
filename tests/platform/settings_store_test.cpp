/*
 * Checks SettingsStore, which reads and writes a file of KEY=value lines. load() reads only a
 * regular file of at most kMaxFileSize bytes, and reports why not as the path, a space and a
 * reason. value() gives only numbers that fit in a byte, while number() gives signed 64-bit
 * numbers. save and save_number write the file unless keep_for_this_run_only was called first, and
 * a missing file is no problem.
 */
#include "platform/settings_store.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SettingsFile : public ::testing::Test {
protected:
    fs::path file() const { return m_dir / "panel-settings.ini"; }

    halcyr::testing::TempFolder m_dir { "halcyr-settings-store" };
};

TEST_F(SettingsFile, LinesEndingInCrLfAreRead)
{
    // One line end is taken off per line, CRLF or LF, and the last line has none.
    // "TWO_CRS=1\r\r\n" keeps one \r, so its value is not a number.
    m_dir.write("panel-settings.ini", "GRAPH_HORIZONTAL_SCALE=2\r\nGRAPH_TRACES_ON_OFF=0x21\r\nTWO_CRS=1\r\r\nLAST=7");
    SettingsStore store(file());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.value("GRAPH_HORIZONTAL_SCALE"), 2);
    EXPECT_EQ(store.value("GRAPH_TRACES_ON_OFF"), 0x21);
    EXPECT_EQ(store.value("TWO_CRS"), std::nullopt) << "only one line end is taken off";
    EXPECT_EQ(store.value("LAST"), 7);
}

// Whatever stands at the settings path, loading returns at once with the
// reason; only a regular file of sane size is read.
TEST_F(SettingsFile, OnlyARegularFileOfSaneSizeIsRead)
{
    const std::string line = "GRAPH_TRACES_ON_OFF=5\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* problem; // empty: read
    };
    // A FIFO would block an open for reading, /dev/zero never ends and a folder cannot be read as
    // a file, so all three must be turned down before reading. The size cases sit one byte over
    // kMaxFileSize and exactly at it.
    const Case cases[] = {
        { "a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is not a regular file" },
        { "a symlink to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is not a regular file" },
        { "a folder", [](const fs::path& p) { fs::create_directory(p); }, "is not a regular file" },
        { "one byte too large",
            [&](const fs::path& p) { m_dir.write(p.filename(), line + std::string(SettingsStore::kMaxFileSize - line.size() + 1, '#')); },
            "is larger than 65536 bytes" },
        { "as large as may be",
            [&](const fs::path& p) { m_dir.write(p.filename(), line + std::string(SettingsStore::kMaxFileSize - line.size(), '#')); },
            "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file());
        c.make(file());
        SettingsStore store(file());
        std::string problem;
        // load runs on another thread so that a blocking load is caught by the five-second wait
        // instead of hanging the test.
        auto loading = std::async(std::launch::async, [&] { return store.load(&problem); });
        if (loading.wait_for(5s) != std::future_status::ready) {
            ADD_FAILURE() << "load() blocked";
            // Lets a reader that waits on the FIFO go.
            ::close(::open(file().c_str(), O_WRONLY | O_NONBLOCK));
            continue;
        }
        bool loaded = loading.get();
        if (*c.problem == '\0') {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(store.value("GRAPH_TRACES_ON_OFF"), 5);
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(store.value("GRAPH_TRACES_ON_OFF"), std::nullopt);
            EXPECT_EQ(problem, file().string() + " " + c.problem);
        }
    }
}

// The clock's offset is a signed number of seconds beside the one-byte
// settings; a number that is no byte never reads as one.
TEST_F(SettingsFile, NumbersKeepTheirSignAndWidthButAreNoBytes)
{
    {
        SettingsStore store(file());
        // −3,000,000,000 does not fit in 32 bits, so the saved number must keep 64 bits and its
        // sign.
        EXPECT_TRUE(store.save_number("CLOCK_OFFSET_SECONDS", -3'000'000'000LL));
        EXPECT_TRUE(store.save("GRAPH_HORIZONTAL_SCALE", 3));
    }
    SettingsStore store(file());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.number("CLOCK_OFFSET_SECONDS"), -3'000'000'000LL);
    // A number outside 0..255 is never read as a byte value.
    EXPECT_EQ(store.value("CLOCK_OFFSET_SECONDS"), std::nullopt);
    EXPECT_EQ(store.value("GRAPH_HORIZONTAL_SCALE"), 3);

    // 256 and −1 fall outside a byte, 99999999999999999999 is beyond the largest signed 64-bit
    // number, and hex 0x10 reads as 16.
    m_dir.write("panel-settings.ini", "A=256\nB=-1\nC=99999999999999999999\nD=0x10\n");
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.value("A"), std::nullopt);
    EXPECT_EQ(store.value("B"), std::nullopt);
    EXPECT_EQ(store.number("C"), std::nullopt) << "past 64 bits";
    EXPECT_EQ(store.value("D"), 16);
}

TEST_F(SettingsFile, MissingFileIsNoProblem)
{
    SettingsStore store(file());
    std::string problem;
    // A missing file makes load return false but leaves the problem empty.
    EXPECT_FALSE(store.load(&problem));
    EXPECT_EQ(problem, "");
}

TEST_F(SettingsFile, ValuesForThisRunOnlyNeverReachTheFile)
{
    m_dir.write("panel-settings.ini", "GRAPH_HORIZONTAL_SCALE=2\n");
    SettingsStore store(file());
    ASSERT_TRUE(store.load());
    // From here on, save changes only the value held in memory.
    store.keep_for_this_run_only();
    EXPECT_TRUE(store.save("GRAPH_HORIZONTAL_SCALE", 3));
    EXPECT_EQ(store.value("GRAPH_HORIZONTAL_SCALE"), 3);

    SettingsStore reread(file());
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.value("GRAPH_HORIZONTAL_SCALE"), 2);
    // Nothing named with the ".new" suffix may appear beside the file either.
    EXPECT_FALSE(fs::exists(file().string() + ".new"));
}

}
}
