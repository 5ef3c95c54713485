/*
 * Checks PanelPaths, which maps panel-style paths with backslashes onto a root folder. Each part
 * of the path is matched to an existing entry whatever its case, and parts that do not exist are
 * kept as written. Paths that climb out of the root, contain NUL or control bytes, or name nothing
 * are refused with an empty path. The "Hard Disk2" flash card maps either under the root or to a
 * folder of its own, and usb_present follows whether that folder exists.
 */
#include "platform/panel_paths.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace halcyr::platform {
namespace {

namespace fs = std::filesystem;

class PanelRoot : public ::testing::Test {
protected:
    // One real file with a lower-case name and an upper-case extension, so the lookup must find it
    // whatever case the panel uses.
    void SetUp() override { m_folder.write("Hard Disk/WarningBitmaps/nid_02_warning_id_04.TXT", "x"); }
    halcyr::testing::TempFolder m_folder { "halcyr-paths" };
    const fs::path& m_root = m_folder.path();
};

TEST_F(PanelRoot, PanelPathsMatchExistingEntriesWhateverTheirCase)
{
    PanelPaths paths(m_root);
    struct Case {
        const char* panel;
        fs::path expected;
    };
    // The last two cases show that a part not on disk is kept as written, and that "." parts are
    // dropped and forward slashes accepted.
    const Case cases[] = {
        { "\\Hard Disk\\WarningBitmaps\\NID_02_WARNING_ID_04.txt", m_root / "Hard Disk/WarningBitmaps/nid_02_warning_id_04.TXT" },
        { "\\hard disk\\warningbitmaps", m_root / "Hard Disk/WarningBitmaps" },
        { "\\Hard Disk\\DataLog\\LongTermDataLog.dat", m_root / "Hard Disk/DataLog/LongTermDataLog.dat" }, // not there yet: as written
        { "/Hard Disk/./WarningBitmaps", m_root / "Hard Disk/WarningBitmaps" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths.resolve(c.panel), c.expected) << c.panel;
}

TEST_F(PanelRoot, PathsThatWouldLeaveTheRootOrHideANameAreRefused)
{
    using namespace std::string_view_literals;
    PanelPaths paths(m_root);
    // The sv literals keep the embedded NULs. The list covers ".." leaving the root, bytes 0x01,
    // newline, tab and DEL, an empty path, and two backslashes that name nothing.
    const std::string_view refused[] = {
        "\\Hard Disk\\..\\..\\etc\\passwd",
        "\\Hard Disk\\..\0\\..\0\\etc\\passwd"sv, // the kernel would read ".."
        "\\Hard Disk\\log\0.txt"sv,
        "\\Hard Disk\\a\x01" "b",
        "\\Hard Disk\\line\nbreak",
        "\\Hard Disk\\tab\there",
        "\\Hard Disk\\del\x7F",
        "",
        "\\\\",
    };
    for (std::string_view p : refused)
        EXPECT_TRUE(paths.resolve(p).empty()) << ::testing::PrintToString(std::string(p));
    // Bytes above 0x7F are letters of a name, not control characters.
    EXPECT_EQ(paths.resolve("\\Hard Disk\\Tr\xC3\xA4ger"), m_root / "Hard Disk" / "Tr\xC3\xA4ger");
}

TEST_F(PanelRoot, FlashCardIsItsOwnFolderOrUnderTheRoot)
{
    // With no card folder given, Hard Disk2 is the "Hard Disk2" folder under the root.
    PanelPaths under_root(m_root);
    EXPECT_FALSE(under_root.usb_present());
    fs::create_directories(m_root / "Hard Disk2");
    EXPECT_TRUE(under_root.usb_present());
    EXPECT_EQ(under_root.resolve("\\Hard Disk2\\DryerShutdownHistory.txt"), m_root / "Hard Disk2/DryerShutdownHistory.txt");

    // With its own folder, "HARD DISK2" in any case maps onto that folder instead.
    PanelPaths elsewhere(m_root, m_root / "stick");
    EXPECT_FALSE(elsewhere.usb_present());
    fs::create_directories(m_root / "stick");
    EXPECT_TRUE(elsewhere.usb_present());
    EXPECT_EQ(elsewhere.resolve("\\HARD DISK2\\x.txt"), m_root / "stick/x.txt");
}

}
}
