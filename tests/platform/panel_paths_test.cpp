#include "platform/panel_paths.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace halcyr::platform {
namespace {

namespace fs = std::filesystem;

class PanelRoot : public ::testing::Test {
protected:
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
    const Case cases[] = {
        { "\\Hard Disk\\WarningBitmaps\\NID_02_WARNING_ID_04.txt", m_root / "Hard Disk/WarningBitmaps/nid_02_warning_id_04.TXT" },
        { "\\hard disk\\warningbitmaps", m_root / "Hard Disk/WarningBitmaps" },
        { "\\Hard Disk\\DataLog\\LongTermDataLog.dat", m_root / "Hard Disk/DataLog/LongTermDataLog.dat" }, // not there yet: as written
        { "/Hard Disk/./WarningBitmaps", m_root / "Hard Disk/WarningBitmaps" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths.resolve(c.panel), c.expected) << c.panel;
}

TEST_F(PanelRoot, PathsThatWouldLeaveTheRootAreRefused)
{
    PanelPaths paths(m_root);
    EXPECT_TRUE(paths.resolve("\\Hard Disk\\..\\..\\etc\\passwd").empty());
    EXPECT_TRUE(paths.resolve("").empty());
    EXPECT_TRUE(paths.resolve("\\\\").empty());
}

TEST_F(PanelRoot, FlashCardIsItsOwnFolderOrUnderTheRoot)
{
    PanelPaths under_root(m_root);
    EXPECT_FALSE(under_root.usb_present());
    fs::create_directories(m_root / "Hard Disk2");
    EXPECT_TRUE(under_root.usb_present());
    EXPECT_EQ(under_root.resolve("\\Hard Disk2\\DryerShutdownHistory.txt"), m_root / "Hard Disk2/DryerShutdownHistory.txt");

    PanelPaths elsewhere(m_root, m_root / "stick");
    EXPECT_FALSE(elsewhere.usb_present());
    fs::create_directories(m_root / "stick");
    EXPECT_TRUE(elsewhere.usb_present());
    EXPECT_EQ(elsewhere.resolve("\\HARD DISK2\\x.txt"), m_root / "stick/x.txt");
}

}
}
