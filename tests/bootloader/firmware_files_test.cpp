/*
 * Checks how the bootloader finds program folders and HEX files on the panel storage, picks a
 * firmware file name for a node and generation, and reads raw files up to a size cap. Each test
 * builds a throwaway folder tree with TempFolder, points PanelPaths at it and calls the lookup
 * functions on that tree. File names are matched in any letter case and reported in upper case,
 * while folder names are reported in the case they were created with.
 */
#include "bootloader/firmware_files.h"
#include "bootloader/hex_image.h"
#include "hex_builder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace halcyr::boot {
namespace {

using halcyr::testing::TempFolder;

// When the hard disk folder exists, only it is searched. Folders of the right pattern count in
// either case, a name one character too long does not, and a plain file with a matching name is
// skipped. The expected vector fixes P002 before p001, so the listing order is part of what is
// checked.
TEST(FirmwareFiles, ProgramFoldersUnderTheHardDisk)
{
    TempFolder root { "bootloader-test" };
    root.folder("Hard Disk/CAN_DRYER_P002");
    root.folder("Hard Disk/can_dryer_p001");
    root.folder("Hard Disk/CAN_DRYER_P0001"); // one character too many
    root.folder("Hard Disk/OTHER");
    root.folder("CAN_DRYER_P009"); // at the root: not looked at while the hard disk exists
    root.write("Hard Disk/CAN_DRYER_P003", "a plain file is no program");
    platform::PanelPaths paths(root.path());
    // storage_root gives a panel-style path with backslashes, whatever the host folder layout is.
    EXPECT_EQ(storage_root(paths), "\\Hard Disk\\");
    EXPECT_EQ(find_program_folders(paths), (std::vector<std::string> { "CAN_DRYER_P002", "can_dryer_p001" }));
}

TEST(FirmwareFiles, WithoutHardDiskTheRootIsUsed)
{
    TempFolder root { "bootloader-test" };
    root.folder("CAN_DRYER_P009");
    platform::PanelPaths paths(root.path());
    EXPECT_FALSE(hard_disk_present(paths));
    EXPECT_EQ(storage_root(paths), "\\");
    EXPECT_EQ(find_program_folders(paths), std::vector<std::string> { "CAN_DRYER_P009" });
    // program_file_path joins the root, the folder and the file with backslashes; paths.resolve
    // maps such a path back onto the host tree.
    EXPECT_EQ(program_file_path(paths, "CAN_DRYER_P009", "FH.HEX"), "\\CAN_DRYER_P009\\FH.HEX");
}

TEST(FirmwareFiles, HexFilesInAnyLetterCase)
{
    TempFolder root { "bootloader-test" };
    // 4096 bytes, so the reported size and the read length can be told apart from the one-byte
    // files.
    root.write("Hard Disk/CAN_DRYER_P001/fh.hex", std::string(4096, 'x'));
    root.write("Hard Disk/CAN_DRYER_P001/Mc_Gen2.Hex", "x");
    root.write("Hard Disk/CAN_DRYER_P001/NOTES.HEX", "x");
    root.write("Hard Disk/CAN_DRYER_P001/Dryer.exe", "x");
    platform::PanelPaths paths(root.path());
    FirmwareSet set = find_firmware_files(paths, "CAN_DRYER_P001");
    // Three files: fh.hex, Mc_Gen2.Hex and NOTES.HEX. Dryer.exe is left out by its extension, and
    // NOTES.HEX is listed but sets no flag.
    ASSERT_EQ(set.files.size(), 3u);
    EXPECT_TRUE(set.fh);
    EXPECT_TRUE(set.mc_gen2);
    EXPECT_FALSE(set.mc || set.di || set.mi);
    EXPECT_TRUE(has_firmware(set, "FH.HEX"));
    // The listed name is the upper-case FH.HEX, not the fh.hex it was written as.
    auto fh = std::find_if(set.files.begin(), set.files.end(), [](const FirmwareFile& f) { return f.name == "FH.HEX"; });
    EXPECT_EQ(fh->size, 4096u);
    // The lower-case file is found by its upper-case name.
    EXPECT_EQ(read_raw_file(paths.resolve(program_file_path(paths, "CAN_DRYER_P001", "FH.HEX"))).bytes.size(), 4096u);
}

TEST(FirmwareFiles, FileForEachNode)
{
    struct Case {
        unsigned node;
        unsigned generation;
        const char* file;
    } cases[] = {
        { 1, 0, "DI.HEX" }, { 2, 0, "FH.HEX" }, { 7, 0, "FH.HEX" }, { 8, 0, "" }, { 13, 0, "" }, { 14, 0, "MI.HEX" },
        { 15, 0, "MC.HEX" }, { 15, 1, "MC_GEN2.HEX" }, { 15, 2, "" }, { 0, 0, "" },
    };
    // The table covers the edges: nodes 0, 8 and 13 get no file, and node 15 chooses by
    // generation, with generation 2 giving none.
    for (const Case& c : cases)
        EXPECT_EQ(firmware_file_for(c.node, c.generation), c.file) << c.node << " gen field " << c.generation;
}

// A full 512 KiB image is taken in any record size; a file longer than the
// text of any full image is refused unread.
TEST(FirmwareFiles, FullImageReadsInAnyRecordSize)
{
    TempFolder root { "bootloader-test" };
    struct Case {
        const char* name;
        std::size_t record_size;
    } cases[] = { { "one byte a record", 1 }, { "16 bytes a record", 16 }, { "128 bytes a record", 128 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One-byte records make the longest text for a full image, and read_raw_file must still
        // take it as below kMaxHexText.
        auto p = root.write("full.hex", testing::hex_file_of_size(MemoryImage::kSize, 3, c.record_size));
        RawFile raw = read_raw_file(p);
        ASSERT_TRUE(raw.opened);
        ASSERT_FALSE(raw.too_large) << raw.size << " bytes";
        MemoryImage image;
        HexResult loaded = load_hex(raw.bytes, image);
        EXPECT_TRUE(loaded.ok) << loaded.error;
        // end() equal to kSize means the image was filled up to its last offset.
        EXPECT_EQ(image.end(), MemoryImage::kSize);
    }
}

TEST(FirmwareFiles, OversizedFileIsNotRead)
{
    TempFolder root { "bootloader-test" };
    // One byte over kMaxHexText; the content does not matter, since the file must be refused
    // before it is read.
    auto p = root.write("big.hex", std::string(kMaxHexText + 1, ':'));
    RawFile raw = read_raw_file(p);
    EXPECT_TRUE(raw.opened);
    EXPECT_TRUE(raw.too_large);
    EXPECT_TRUE(raw.bytes.empty());
    // size still reports the true length even though no bytes were read.
    EXPECT_EQ(raw.size, kMaxHexText + 1);
    // A missing file gives opened false, which is distinct from too_large.
    EXPECT_FALSE(read_raw_file(root.path() / "missing.hex").opened);
}

}
}
