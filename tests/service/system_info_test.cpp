#include "service/release_notes.h"
#include "service/system_info.h"

#include "service/build_info.h"

#include <gtest/gtest.h>

#include <string>

namespace halcyr::service {
namespace {

TEST(SystemInformation, LinesOfTheScreen)
{
    // Figures above 4 GiB: a 32-bit count would print them wrong.
    const MemoryFigures memory { 17'179'869'184ULL, 6'442'450'945ULL };
    struct Case {
        platform::LocalTime now;
        const char* time;
        const char* date;
    };
    const Case cases[] = {
        { { 2024, 5, 3, 14, 7, 42 }, "2:07:42 PM", "Friday  May 03, 2024" },
        { { 2024, 12, 31, 0, 5, 9 }, "12:05:09 AM", "Tuesday  Dec 31, 2024" },
        { { 2000, 1, 1, 12, 0, 0 }, "12:00:00 PM", "Saturday  Jan 01, 2000" },
    };
    for (const Case& c : cases) {
        const auto lines = system_info_lines("0.1 (abc1234)", c.now, memory);
        EXPECT_EQ(lines[0], "VER: 0.1 (abc1234)");
        EXPECT_EQ(lines[1], c.time);
        EXPECT_EQ(lines[2], c.date);
        EXPECT_EQ(lines[3], "RAM MEMORY SIZE: 17179869184 Bytes");
        EXPECT_EQ(lines[4], "FREE RAM MEMORY: 6442450945 Bytes");
    }
    const auto unknown = system_info_lines("0.1", { 2024, 5, 3, 14, 7, 42 }, std::nullopt);
    EXPECT_EQ(unknown[3], "RAM MEMORY SIZE: not known");
}

TEST(SystemInformation, RealFiguresOfThisMachineAndBuild)
{
    const std::optional<MemoryFigures> memory = read_memory_figures();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->total_bytes, 16ULL << 20);
    EXPECT_LE(memory->free_bytes, memory->total_bytes);
    EXPECT_TRUE(std::string(program_version()).starts_with(kProjectVersion)) << program_version();
}

// The notes are this program's own: they begin with the version it is.
TEST(ReleaseNotes, BeginWithThisVersion)
{
    const std::vector<std::string_view> lines = release_note_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with(std::string("Version ") + kProjectVersion + " ")) << lines[0];
    EXPECT_FALSE(lines.back().empty());
}

}
}
