/*
 * Checks the system information screen's text lines, the parsing of a meminfo text into total and
 * available byte counts, the real figures of the running machine and build, and the built-in
 * release notes. system_info_lines takes a version string, a local time and optional memory
 * figures. memory_figures_from_meminfo turns text into those figures, or into nothing when the
 * text cannot be used. read_memory_figures and program_version supply the live values, so one test
 * depends on the host it runs on.
 */
#include "service/release_notes.h"
#include "service/system_info.h"

#include "service/build_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace halcyr::service {
namespace {

TEST(SystemInformation, LinesOfTheScreen)
{
    // Figures above 4 GiB: a 32-bit count would print them wrong.
    const MemoryFigures memory { 17'179'869'184ULL, 6'442'450'945ULL };
    // Each case pairs a clock reading with the 12-hour time line and the date line it must give:
    // hour 0 shows as 12 AM, hour 12 as 12 PM, and hour 14 as 2 PM with no leading zero.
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
        // The version text follows "VER: " unchanged, and both memory lines print the full 64-bit
        // byte count; 17179869184 is 16 × 1024³.
        const auto lines = system_info_lines("0.1 (abc1234)", c.now, memory);
        EXPECT_EQ(lines[0], "VER: 0.1 (abc1234)");
        EXPECT_EQ(lines[1], c.time);
        // The weekday is followed by two spaces, then the three-letter month and the day padded to
        // two digits.
        EXPECT_EQ(lines[2], c.date);
        EXPECT_EQ(lines[3], "RAM MEMORY SIZE: 17179869184 Bytes");
        EXPECT_EQ(lines[4], "FREE RAM MEMORY: 6442450945 Bytes");
    }
    // Without memory figures the size line reads "not known" instead of a number.
    const auto unknown = system_info_lines("0.1", { 2024, 5, 3, 14, 7, 42 }, std::nullopt);
    EXPECT_EQ(unknown[3], "RAM MEMORY SIZE: not known");
}

// FREE RAM is what a program can still have, the caches the kernel gives
// back included: MemAvailable, not MemFree.
TEST(SystemInformation, FreeMemoryIsWhatIsAvailable)
{
    // what names the case for SCOPED_TRACE; figures is the expected result, or nullopt where the
    // whole text must be rejected.
    struct Case {
        const char* what;
        const char* meminfo;
        std::optional<MemoryFigures> figures;
    };
    // Values are in kB and multiplied by 1024, and the second case puts MemAvailable first with no
    // final newline, so line order and a missing line end don't matter. Rejected: no MemAvailable,
    // a name that only shares the prefix, no number, a unit other than kB, a kB count that
    // overflows 64 bits once multiplied, and empty text.
    const Case cases[] = {
        { "a whole file", "MemTotal:       16318480 kB\nMemFree:          912344 kB\nMemAvailable:    9876540 kB\nBuffers:  1 kB\n",
            MemoryFigures { 16318480ULL * 1024, 9876540ULL * 1024 } },
        { "no line end at the end", "MemAvailable: 2 kB\nMemTotal: 4 kB", MemoryFigures { 4096, 2048 } },
        { "above 4 GiB in kB", "MemTotal: 4294967296 kB\nMemAvailable: 4294967295 kB\n",
            MemoryFigures { 4294967296ULL * 1024, 4294967295ULL * 1024 } },
        { "an old kernel without MemAvailable", "MemTotal: 16318480 kB\nMemFree: 912344 kB\n", std::nullopt },
        { "a name that only begins the same", "MemTotal: 4 kB\nMemAvailableX: 2 kB\n", std::nullopt },
        { "no number", "MemTotal: 4 kB\nMemAvailable: kB\n", std::nullopt },
        { "another unit", "MemTotal: 4 kB\nMemAvailable: 2 MB\n", std::nullopt },
        { "too large to count in bytes", "MemTotal: 18446744073709551615 kB\nMemAvailable: 2 kB\n", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<MemoryFigures> figures = memory_figures_from_meminfo(c.meminfo);
        // ASSERT ends this case before an expected value that is absent could be dereferenced.
        ASSERT_EQ(figures.has_value(), c.figures.has_value());
        if (figures) {
            EXPECT_EQ(figures->total_bytes, c.figures->total_bytes);
            EXPECT_EQ(figures->free_bytes, c.figures->free_bytes);
        }
    }
}

TEST(SystemInformation, RealFiguresOfThisMachineAndBuild)
{
    // These are the host's own figures; the total must exceed 16 MiB (16 << 20) and the free count
    // can never exceed it.
    const std::optional<MemoryFigures> memory = read_memory_figures();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->total_bytes, 16ULL << 20);
    EXPECT_LE(memory->free_bytes, memory->total_bytes);
    EXPECT_TRUE(std::string(program_version()).starts_with(kProjectVersion)) << program_version();
}

// The notes are this program's own: they begin with the version it is.
TEST(ReleaseNotes, BeginWithThisVersion)
{
    // The trailing space after the version keeps a version that merely begins with kProjectVersion
    // from passing; the last line must not be empty.
    const std::vector<std::string_view> lines = release_note_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with(std::string("Version ") + kProjectVersion + " ")) << lines[0];
    EXPECT_FALSE(lines.back().empty());
}

// Each screen of this version is in its notes.
TEST(ReleaseNotes, NameEveryScreenOfThisVersion)
{
    // The notes are lowercased byte by byte so the names match whatever case the notes use;
    // passing through unsigned char keeps tolower defined for bytes above 127.
    std::string text(release_notes_text());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* screen : { "dryer hardware setup", "select burner mode", "burner differential", "unload parameters",
             "bph calibration", "metering roll speed screen", "reset defaults", "system diagnostics", "set time / date",
             "system information", "software release information" })
        EXPECT_NE(text.find(screen), std::string::npos) << screen;
}

}
}
