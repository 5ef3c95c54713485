/*
 * Checks the warning help files: how a node and warning pair maps to a text path and a picture
 * path in the panel's WarningBitmaps folder, which door picture each animation step shows, and how
 * the bytes of a help text file become display entries. The path functions are checked as plain
 * strings. The HelpTextFile fixture writes real files into a temporary folder and reads them back
 * through PanelPaths::resolve, so those tests also cover how a panel path finds its file on disk.
 */
#include "platform/panel_paths.h"
#include "warnings/help_files.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::warnings {
namespace {

using Entries = std::vector<std::string>;

// Nodes 3, 7 and 2 all give NID_02, while 15, 14, 8 and 200 keep their own number. The node is
// padded to two digits but never cut, so 200 gives NID_200, and the warning id is padded to two
// digits, so 0 gives ID_00.
TEST(HelpFiles, FanHeatersShareTheFilesOfNode02)
{
    struct Case {
        WarningPair warning;
        const char* name;
    };
    static constexpr Case kCases[] = {
        { { 3, 4 }, "NID_02_WARNING_ID_04" },
        { { 7, 19 }, "NID_02_WARNING_ID_19" },
        { { 2, 20 }, "NID_02_WARNING_ID_20" },
        { { 15, 2 }, "NID_15_WARNING_ID_02" },
        { { 14, 5 }, "NID_14_WARNING_ID_05" },
        { { 8, 0 }, "NID_08_WARNING_ID_00" },
        { { 200, 7 }, "NID_200_WARNING_ID_07" },
    };
    for (const Case& c : kCases) {
        const std::string folder = "\\Hard Disk\\WarningBitmaps\\";
        EXPECT_EQ(help_text_panel_path(c.warning), folder + c.name + ".txt");
        EXPECT_EQ(help_picture_panel_path(c.warning), folder + c.name + ".bmp");
    }
}

// Eight ticks cover one cycle. IMG_0141 to IMG_0143 show for one tick each, IMG_0144 for four
// ticks, and then IMG_0141 comes back. At 100 ms a tick this matches the 100, 100, 100 and 400 ms
// of the name.
TEST(HelpFiles, DoorPicturesShowFor100100100And400Ms)
{
    DoorAnimation door;
    std::vector<std::string> shown;
    for (int tick = 0; tick < 8; ++tick) {
        shown.push_back(door_picture_panel_path(door.step()));
        door.advance();
    }
    const std::string f = "\\Hard Disk\\WarningBitmaps\\";
    const std::vector<std::string> expected { f + "IMG_0141.bmp", f + "IMG_0142.bmp", f + "IMG_0143.bmp", f + "IMG_0144.bmp",
        f + "IMG_0144.bmp", f + "IMG_0144.bmp", f + "IMG_0144.bmp", f + "IMG_0141.bmp" };
    EXPECT_EQ(shown, expected);
}

TEST(HelpFiles, DoorWarningShowsTheDoorWhateverTheHelpWasOpenedFor)
{
    // With { 14, 5 } as the first pair, the third argument picks a door step (step 1 gives
    // IMG_0142) whatever the second pair is. Any other first pair shows the second pair's own
    // picture, with node 4 folded into NID_02.
    EXPECT_EQ(help_dialog_picture_panel_path({ 14, 5 }, { 15, 2 }, 1), "\\Hard Disk\\WarningBitmaps\\IMG_0142.bmp");
    EXPECT_EQ(help_dialog_picture_panel_path({ 15, 2 }, { 14, 5 }, 1), "\\Hard Disk\\WarningBitmaps\\NID_14_WARNING_ID_05.bmp");
    EXPECT_EQ(help_dialog_picture_panel_path({ 0, 0 }, { 4, 7 }, 0), "\\Hard Disk\\WarningBitmaps\\NID_02_WARNING_ID_07.bmp");
}

TEST(HelpText, SplitsIntoOneEntryPerLine)
{
    struct Case {
        const char* name;
        std::string_view bytes;
        Entries entries;
    };
    // A tab becomes four spaces, and a CR ends a line's text and drops what follows up to the LF.
    // Control bytes and the code page's undefined bytes vanish, and other high bytes become their
    // UTF-8 characters. The NUL case gives an explicit length of 8, because a string_view built
    // from the literal alone would stop at the NUL.
    const Case kCases[] = {
        { "tab and CR LF", "A\tB\r\nC\r\n", { "A    B", "C" } },
        { "last line without LF", "A\r\nB", { "A", "B" } },
        { "last line ending in CR", "A\r\nB\r", { "A", "B" } },
        { "CR ends the line's text", "A\rjunk\r\nB\r\n", { "A", "B" } },
        { "LF alone", "A\nB\n", { "A", "B" } },
        { "blank lines kept", "A\r\n\r\nB\r\n", { "A", "", "B" } },
        { "empty file", "", {} },
        { "control characters dropped", std::string_view("A\0B\x07" "C\x7F\r\n", 8), { "ABC" } },
        { "bytes the code page leaves undefined dropped", "A\x81\x8D\x8F\x90\x9D" "B", { "AB" } },
        { "code page to UTF-8", "25\xB0" "F \x80 \x93OK\x94 caf\xE9", { "25\u00B0F \u20AC \u201COK\u201D caf\u00E9" } },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(split_help_text(c.bytes), c.entries) << c.name;
}

// A 1234-character line fills two entries of kHelpLineLimit characters and carries the rest into a
// third, losing and reordering nothing. The line's own CR LF then ends that third entry before
// END.
TEST(HelpText, OverlongLineGoesOnInTheNextEntries)
{
    std::string line;
    for (int i = 0; i < 1234; ++i)
        line.push_back(static_cast<char>('a' + i % 26));
    const Entries entries = split_help_text(line + "\r\nEND\r\n");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].size(), kHelpLineLimit);
    EXPECT_EQ(entries[1].size(), kHelpLineLimit);
    EXPECT_EQ(entries[0] + entries[1] + entries[2], line);
    EXPECT_EQ(entries[3], "END");

    // Counted in characters, not bytes: 600 degree signs are 1200 bytes of UTF-8.
    const Entries wide = split_help_text(std::string(600, '\xB0'));
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0].size(), 2 * kHelpLineLimit);
}

class HelpTextFile : public ::testing::Test {
protected:
    halcyr::testing::TempFolder root { "halcyr-help" };
    platform::PanelPaths paths { root.path() };
};

TEST_F(HelpTextFile, IsFoundWhateverTheLetterCaseOnDisk)
{
    // The file is written in lower case with an upper-case extension, unlike the mixed-case panel
    // path, and resolve still finds it.
    root.write("hard disk/warningbitmaps/nid_15_warning_id_02.TXT", "CHECK THE MOISTURE SETTINGS.\r\n");
    EXPECT_EQ(read_help_text(paths.resolve(help_text_panel_path({ 15, 2 }))), (Entries { "CHECK THE MOISTURE SETTINGS." }));
}

TEST_F(HelpTextFile, MissingOrNotAFileGivesTheNoTextEntry)
{
    // A folder named like the help text file blocks the { 14, 5 } lookup, { 15, 2 } has no file at
    // all, and an empty path resolves to nothing. Each gives the single fallback entry.
    std::filesystem::create_directories(root.path() / "Hard Disk" / "WarningBitmaps" / "NID_14_WARNING_ID_05.txt");
    const Entries none { "NO TEXT FILE AVAILABLE." };
    EXPECT_EQ(read_help_text(paths.resolve(help_text_panel_path({ 15, 2 }))), none);
    EXPECT_EQ(read_help_text(paths.resolve(help_text_panel_path({ 14, 5 }))), none) << "a folder of that name";
    EXPECT_EQ(read_help_text({}), none);
}

TEST_F(HelpTextFile, OnlyTheFirst16384BytesAreRead)
{
    // 16380 bytes of one line, CR LF, then "BCDEF": bytes 16382 and 16383
    // are the last ones read.
    const std::string bytes = std::string(16380, 'A') + "\r\nBCDEF\r\nTAIL\r\n";
    const auto file = root.write("Hard Disk/WarningBitmaps/NID_14_WARNING_ID_05.txt", bytes);
    const Entries entries = read_help_text(file);
    ASSERT_FALSE(entries.empty());
    // The last entry is BC, cut mid-line, and TAIL never appears. Every entry before it holds only
    // A's, split by the line limit.
    EXPECT_EQ(entries.back(), "BC");
    std::size_t a_count = 0;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i)
        a_count += entries[i].size();
    EXPECT_EQ(a_count, 16380u);
}

}
}
