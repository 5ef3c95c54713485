#include "bootloader/hex_image.h"
#include "hex_builder.h"
#include "support/srec_reference.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sys/wait.h>

namespace halcyr::boot {
namespace {

using testing::end_record;
using testing::extended;
using testing::hex_record;

std::span<const std::uint8_t> text_bytes(const std::string& s) { return { reinterpret_cast<const std::uint8_t*>(s.data()), s.size() }; }

bool all_ff(const MemoryImage& image)
{
    return std::all_of(image.bytes().begin(), image.bytes().end(), [](std::uint8_t b) { return b == 0xFF; });
}

TEST(HexImage, ExampleFileLandsAtOffsetZero)
{
    MemoryImage image;
    HexResult r = load_hex(text_bytes(":020000040001F9\n:0400000001020304F2\n:00000001FF\n"), image);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(image.end(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(image.content().begin(), image.content().end()), (std::vector<std::uint8_t> { 1, 2, 3, 4 }));
    EXPECT_EQ(image.bytes()[4], 0xFF);
}

TEST(HexImage, DataBeforeAnyExtendedAddressUsesBaseZeroAndGapsStayFF)
{
    MemoryImage image;
    std::string text = hex_record(0, 0x0010, { 0xAA, 0xBB }) + extended(2) + hex_record(0, 0x0000, { 0xCC }) + end_record();
    ASSERT_TRUE(load_hex(text_bytes(text), image).ok);
    EXPECT_EQ(image.bytes()[0x10], 0xAA);
    EXPECT_EQ(image.bytes()[0x11], 0xBB);
    EXPECT_EQ(image.bytes()[0x0F], 0xFF);
    EXPECT_EQ(image.bytes()[0x10000], 0xCC);
    EXPECT_EQ(image.end(), 0x10001u);
}

TEST(HexImage, LowerCaseDigitsAndOtherRecordTypesAreRead)
{
    MemoryImage image;
    std::string text = ":020000040001f9\n" + hex_record(5, 0, { 0, 1, 0, 0 }) + ":0400000001020304f2\n:00000001ff\n";
    ASSERT_TRUE(load_hex(text_bytes(text), image).ok);
    EXPECT_EQ(image.end(), 4u);
}

// Every bad file is refused whole: the image comes back empty, so nothing
// of it can be sent to a node.
TEST(HexImage, BadFilesAreRefusedAndLeaveNothing)
{
    std::string good = hex_record(0, 0, { 1, 2, 3 });
    struct Case {
        const char* name;
        std::string text;
        const char* error_part;
    } cases[] = {
        { "checksum wrong", good + ":0300000001020300\n" + end_record(), "checksum" },
        { "extended address 0: negative base", extended(0) + good + end_record(), "outside" },
        { "extended address 9: past the image", extended(9) + good + end_record(), "outside" },
        { "extended address 0x11: above the image", extended(0x11) + good + end_record(), "outside" },
        { "record running past offset 524287", extended(8) + hex_record(0, 0xFFF8, std::vector<std::uint8_t>(16, 0x55)) + end_record(), "outside" },
        { "no end record", good, "no end record" },
        { "byte count longer than the record", ":10000000010203F0\n" + end_record(), "length" },
        { "not a hex digit", ":0300000001G203F7\n" + end_record(), "hex digit" },
        { "extended address of one byte", hex_record(4, 0, { 1 }) + end_record(), "two bytes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image;
        HexResult r = load_hex(text_bytes(c.text), image);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error_part), std::string::npos) << r.error;
        EXPECT_EQ(image.end(), 0u);
        EXPECT_TRUE(all_ff(image));
    }
}

TEST(HexImage, NothingOfAnEarlierLongerFileRemains)
{
    MemoryImage image;
    ASSERT_TRUE(load_hex(text_bytes(testing::hex_file_of_size(4096, 1)), image).ok);
    ASSERT_TRUE(load_hex(text_bytes(testing::hex_file_of_size(100, 2)), image).ok);
    EXPECT_EQ(image.end(), 100u);
    EXPECT_TRUE(std::all_of(image.bytes().begin() + 100, image.bytes().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// The image equals what a reference tool makes of the same file.
TEST(HexImage, MatchesSrecCat)
{
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "srec_cat is not installed (Debian package srecord); scripts/setup.sh installs it";

    // Data in two 64 KiB segments with gaps between records, starting at
    // image offset 0.
    std::string text = extended(1);
    for (unsigned at = 0; at < 0x3000; at += 0x40) {
        std::vector<std::uint8_t> data(24);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(at + i * 13);
        text += hex_record(0, static_cast<std::uint16_t>(at), data);
    }
    text += extended(2) + hex_record(0, 0x0100, { 0xDE, 0xAD, 0xBE, 0xEF }) + end_record();

    halcyr::testing::TempFolder folder("bootloader-srec");
    std::vector<std::uint8_t> reference = halcyr::testing::srec_cat_image(folder.write("fw.hex", text));
    ASSERT_FALSE(reference.empty());

    MemoryImage image;
    ASSERT_TRUE(load_hex(text_bytes(text), image).ok);
    ASSERT_EQ(image.end(), reference.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), image.content().begin()));
}

}
}
