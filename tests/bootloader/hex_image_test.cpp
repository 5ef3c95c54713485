/*
 * Tests load_hex, which parses Intel HEX text into a MemoryImage of kSize bytes, with 0xFF
 * wherever no data was written. Accepted files are compared with what srec_cat makes of them,
 * using one srec_cat run for all of a test's files. Refused files must give a "line N: reason"
 * error and leave the image empty. The HexImage fixture skips the srec_cat comparisons when the
 * tool is absent, while the plain HexImageLoad tests always run.
 */
#include "bootloader/hex_image.h"
#include "hex_builder.h"
#include "support/srec_reference.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <random>
#include <span>

namespace halcyr::boot {
namespace {

using testing::end_record;
using testing::extended;
using testing::hex_record;
using testing::segment;

// Views the string's characters as bytes without copying; the string must outlive the span.
std::span<const std::uint8_t> text_bytes(const std::string& s) { return { reinterpret_cast<const std::uint8_t*>(s.data()), s.size() }; }

bool all_ff(const MemoryImage& image)
{
    return std::all_of(image.bytes().begin(), image.bytes().end(), [](std::uint8_t b) { return b == 0xFF; });
}

// Copies n bytes starting at offset; the caller keeps offset+n within kSize.
std::vector<std::uint8_t> bytes_at(const MemoryImage& image, std::size_t offset, std::size_t n)
{
    return { image.bytes().begin() + static_cast<std::ptrdiff_t>(offset), image.bytes().begin() + static_cast<std::ptrdiff_t>(offset + n) };
}

// A file the loader took, with what it made of it.
struct Loaded {
    // For random files the name is the text itself.
    std::string name; // what the failures are traced with
    std::string text;
    MemoryImage image;
};

// The loader's images and ends equal what srec_cat makes of the same texts
// (one srec_cat run for all of them).
void expect_same_as_srec_cat(const std::vector<Loaded>& loaded)
{
    // Each text goes into its own file, numbered by its index, so references[i] lines up with
    // loaded[i].
    halcyr::testing::TempFolder folder("bootloader-srec");
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < loaded.size(); ++i)
        files.push_back(folder.write("fw" + std::to_string(i) + ".hex", loaded[i].text));
    const std::vector<halcyr::testing::SrecImage> references = halcyr::testing::srec_cat_images(files);
    // Stops at the first failure so one broken case does not repeat across all the rest;
    // HasFailure also counts failures from earlier in the test.
    for (std::size_t i = 0; i < loaded.size() && !::testing::Test::HasFailure(); ++i) {
        SCOPED_TRACE(loaded[i].name);
        const MemoryImage& image = loaded[i].image;
        const halcyr::testing::SrecImage& reference = references[i];
        ASSERT_TRUE(reference.ok) << "srec_cat refused a file the loader took:\n" << loaded[i].text;
        // The reference is expected to cover the whole image, so the mismatch from both beginnings
        // compares all kSize offsets.
        ASSERT_EQ(reference.bytes.size(), MemoryImage::kSize);
        EXPECT_EQ(image.end(), reference.end);
        auto [ours, theirs] = std::mismatch(image.bytes().begin(), image.bytes().end(), reference.bytes.begin());
        EXPECT_TRUE(ours == image.bytes().end()) << "first difference at offset 0x" << std::hex << (ours - image.bytes().begin());
    }
}

class HexImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!halcyr::testing::srec_cat_installed())
            GTEST_SKIP() << "srec_cat is not installed (Debian package srecord); scripts/setup.sh installs it";
    }
};

TEST(HexImageLoad, ExampleFileLandsAtOffsetZero)
{
    MemoryImage image;
    // Upper address 0x0001 puts linear 0x10000 at image offset 0. The four bytes land at 0 to 3,
    // end() is 4, and byte 4 stays 0xFF.
    HexResult r = load_hex(text_bytes(":020000040001F9\n:0400000001020304F2\n:00000001FF\n"), image);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(image.end(), 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(image.content().begin(), image.content().end()), (std::vector<std::uint8_t> { 1, 2, 3, 4 }));
    EXPECT_EQ(image.bytes()[4], 0xFF);
}

// A segment record after a linear one moves the data to its own place.
TEST(HexImageLoad, SegmentAddressRecordPlacesDataApart)
{
    MemoryImage image;
    // Segment 0x2000 times 16 is linear 0x20000, which is image offset 0x10000; hence the second
    // bytes sit there and end() is 0x10004.
    std::string text = extended(1) + hex_record(0, 0, { 1, 2, 3, 4 }) + segment(0x2000) + hex_record(0, 0, { 9, 8, 7, 6 }) + end_record();
    HexResult r = load_hex(text_bytes(text), image);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(bytes_at(image, 0, 4), (std::vector<std::uint8_t> { 1, 2, 3, 4 }));
    EXPECT_EQ(bytes_at(image, 0x10000, 4), (std::vector<std::uint8_t> { 9, 8, 7, 6 }));
    EXPECT_EQ(image.end(), 0x10004u);
}

// Every file the loader takes gives the image srec_cat gives for it.
TEST_F(HexImage, AcceptedFilesMatchSrecCat)
{
    // 24-byte records every 0x40 leave 40-byte gaps of 0xFF. extended(2) then puts four bytes into
    // the second 64 KiB page at offset 0x10100.
    std::string spread = extended(1);
    for (unsigned at = 0; at < 0x3000; at += 0x40) {
        std::vector<std::uint8_t> data(24);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(at + i * 13);
        spread += hex_record(0, static_cast<std::uint16_t>(at), data);
    }
    spread += extended(2) + hex_record(0, 0x0100, { 0xDE, 0xAD, 0xBE, 0xEF }) + end_record();

    // A linear record at 0xFFFE runs on into the next page, at offsets 0xFFFE to 0x10001. The same
    // record under segment 0x1000 wraps to the segment's start, at offsets 0xFFFE, 0xFFFF, 0 and
    // 1. extended(8) with address 0xFFFF is offset 0x7FFFF, the last byte of 512 KiB.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        { "records with gaps in two 64 KiB pages", spread },
        { "segment record after a linear one", extended(1) + hex_record(0, 0, { 1, 2, 3, 4 }) + segment(0x2000) + hex_record(0, 0, { 9, 8, 7, 6 }) + end_record() },
        { "linear record after a segment one", segment(0x2000) + hex_record(0, 0, { 9 }) + extended(3) + hex_record(0, 0x10, { 7 }) + end_record() },
        { "empty data record past the end does not extend the image", extended(1) + hex_record(0, 0x10, { 1, 2 }) + hex_record(0, 0x400, {}) + end_record() },
        { "start address records are passed over", hex_record(3, 0, { 0, 0, 0, 0 }) + extended(1) + hex_record(0, 0x10, { 1, 2 }) + hex_record(5, 0, { 0, 1, 0, 0 }) + end_record() },
        { "the same bytes given twice", extended(1) + hex_record(0, 0x10, { 1, 2, 3 }) + hex_record(0, 0x11, { 2, 3, 4 }) + end_record() },
        { "linear record running over a 64 KiB boundary", extended(1) + hex_record(0, 0xFFFE, { 1, 2, 3, 4 }) + end_record() },
        { "segment record wraps inside its segment", segment(0x1000) + hex_record(0, 0xFFFE, { 1, 2, 3, 4 }) + end_record() },
        { "lower-case digits, LF line ends", ":020000040001f9\n:0400100001020304e2\n:00000001ff\n" },
        { "blank lines and no line end after the end record", extended(1) + "\r\n  \n" + hex_record(0, 0x10, { 1 }) + ":00000001FF" },
        { "whatever follows the end record", extended(1) + hex_record(0, 0x10, { 1 }) + end_record() + hex_record(0, 0x20, { 2 }) + "\x1a" },
        { "the last byte of the image", extended(8) + hex_record(0, 0xFFFF, { 0x5A }) + end_record() },
    };
    std::vector<Loaded> loaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded& l = loaded.emplace_back(Loaded { c.name, c.text, {} });
        HexResult r = load_hex(text_bytes(c.text), l.image);
        ASSERT_TRUE(r.ok) << r.error;
    }
    expect_same_as_srec_cat(loaded);
}

// Every other file is refused with its line and the reason, and leaves
// nothing in the image that could reach a node.
TEST(HexImageLoad, OtherFilesAreRefusedWithLineAndReason)
{
    // good sits at address 0x10, which lies inside the image only after an extended address
    // record.
    std::string good = hex_record(0, 0x10, { 1, 2, 3 });
    struct Case {
        const char* name;
        std::string text;
        const char* error; // the start of the error
    } cases[] = {
        { "unknown record type", extended(1) + good + hex_record(6, 0, { 1 }) + end_record(), "line 3: unknown record type 06" },
        { "data before any extended address lies below the image", good + end_record(), "line 1: data outside the 512 KiB image (0x10000 to 0x8FFFF) at address 0x10" },
        { "explicit extended address 0 is the same", extended(0) + good + end_record(), "line 2: data outside the 512 KiB image (0x10000 to 0x8FFFF) at address 0x10" },
        { "extended address past the image", extended(9) + good + end_record(), "line 2: data outside the 512 KiB image (0x10000 to 0x8FFFF) at address 0x90010" },
        { "segment past the image", segment(0x9000) + good + end_record(), "line 2: data outside the 512 KiB image (0x10000 to 0x8FFFF) at address 0x90010" },
        { "record running past offset 524287", extended(8) + hex_record(0, 0xFFF8, std::vector<std::uint8_t>(16, 0x55)) + end_record(), "line 2: data outside the 512 KiB image (0x10000 to 0x8FFFF) at address 0x90000" },
        { "overlap with different values", extended(1) + good + hex_record(0, 0x12, { 9, 9 }) + end_record(), "line 3: two different values for address 0x10012" },
        { "checksum wrong", extended(1) + ":0300100001020300\n" + end_record(), "line 2: checksum wrong" },
        { "byte count longer than the record", extended(1) + ":10000000010203F0\n" + end_record(), "line 2: record length does not match its byte count" },
        { "not a hex digit", extended(1) + ":0300000001G203F7\n" + end_record(), "line 2: not a hex digit" },
        { "odd number of digits", extended(1) + ":0300000001020304F\n" + end_record(), "line 2: odd number of hex digits" },
        { "space after the record", extended(1) + ":0100100001EE \n" + end_record(), "line 2: not a hex digit" },
        { "line that is not a record", extended(1) + "garbage\n" + good + end_record(), "line 2: not a record" },
        { "record not at the start of its line", extended(1) + "  " + good + end_record(), "line 2: not a record" },
        { "CR alone between records", ":020000040001F9\r:0100100001EE\r:00000001FF\r", "line 1: not a hex digit" },
        { "no end record", extended(1) + good, "line 2: no end record" },
        { "empty text", "", "line 1: no end record" },
        { "no data", extended(1) + end_record(), "line 2: no data before the end record" },
        { "end record with data", extended(1) + good + hex_record(1, 0, { 1 }), "line 3: end record with data" },
        { "extended address of one byte", hex_record(4, 0, { 1 }) + end_record(), "line 1: extended address record without two bytes" },
        { "extended address with an address field", hex_record(4, 0x10, { 0, 1 }) + good + end_record(), "line 1: extended address record without two bytes and a zero address field" },
        { "start address of three bytes", extended(1) + good + hex_record(5, 0, { 0, 1, 0 }) + end_record(), "line 3: start address record without four bytes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image;
        // Loads 300 bytes first, so the test shows that a refusal clears an earlier load, not just
        // an image that was never written.
        ASSERT_TRUE(load_hex(text_bytes(testing::hex_file_of_size(300)), image).ok); // something to clear
        HexResult r = load_hex(text_bytes(c.text), image);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
        // end() 0 and all bytes 0xFF mean a refused file leaves no partial data behind.
        EXPECT_EQ(image.end(), 0u);
        EXPECT_TRUE(all_ff(image));
    }
}

TEST(HexImageLoad, NothingOfAnEarlierLongerFileRemains)
{
    MemoryImage image;
    // The second, shorter load with another seed must reset both end() and the tail past offset
    // 100.
    ASSERT_TRUE(load_hex(text_bytes(testing::hex_file_of_size(4096, 1)), image).ok);
    ASSERT_TRUE(load_hex(text_bytes(testing::hex_file_of_size(100, 2)), image).ok);
    EXPECT_EQ(image.end(), 100u);
    EXPECT_TRUE(std::all_of(image.bytes().begin() + 100, image.bytes().end(), [](std::uint8_t b) { return b == 0xFF; }));
}

// Random files of every record kind the loader knows, overlaps and both
// address modes among them: whatever the loader takes, srec_cat takes too
// and places the same.
TEST_F(HexImage, RandomFilesTakenAreTheImageSrecCatGives)
{
    // A fixed seed, so the same files are generated on every run.
    std::mt19937 random(20240611);
    auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::vector<Loaded> taken;
    int refused = 0;
    for (int file = 0; file < 60; ++file) {
        // Seven in eight files start with an upper address from 1 to 8. The rest start with none,
        // so their early data falls below the image unless an address record comes first.
        std::string text = below(8) ? extended(static_cast<std::uint16_t>(1 + below(8))) : std::string();
        std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> data_records;
        int records = 1 + static_cast<int>(below(10));
        for (int r = 0; r < records; ++r) {
            unsigned kind = below(10);
            if (kind == 0) {
                // Segments 0x1000 to 0x8FFE give bases from 0x10000 up to near the top, so records
                // there can run past the image.
                text += segment(static_cast<std::uint16_t>(0x1000 + below(0x7FFF)));
            } else if (kind <= 2) {
                // One pick in twenty takes 0 to 11, giving pages outside 1 to 8 whose data is
                // refused.
                text += extended(static_cast<std::uint16_t>(below(20) == 0 ? below(12) : 1 + below(8)));
            } else if (kind == 3) {
                // A start address record of type 3 or 5, which the loader must pass over without
                // placing anything.
                text += hex_record(below(2) ? 3 : 5, 0, { 0, 1, 2, 3 });
            } else if (kind == 4 && !data_records.empty()) {
                // An earlier record again, sometimes with one byte changed.
                auto [address, data] = data_records[below(static_cast<unsigned>(data_records.size()))];
                if (below(2) && !data.empty())
                    data[0] ^= 0x01;
                text += hex_record(0, address, data);
            } else {
                std::vector<std::uint8_t> data(below(40));
                for (auto& b : data)
                    b = static_cast<std::uint8_t>(random());
                // The address spans the whole 16-bit field and the length is 0 to 39, so records
                // may cross a page boundary or the image's end.
                data_records.emplace_back(static_cast<std::uint16_t>(below(0x10000)), data);
                text += hex_record(0, data_records.back().first, data);
            }
        }
        text += end_record();

        MemoryImage image;
        HexResult r = load_hex(text_bytes(text), image);
        if (!r.ok) {
            ++refused;
            // Even a refusal of a random file must name its line.
            EXPECT_TRUE(r.error.starts_with("line ")) << r.error << "\n" << text;
            continue;
        }
        taken.push_back({ text, text, std::move(image) });
    }
    expect_same_as_srec_cat(taken);
    // Both ways must have been walked for the comparison to mean anything.
    EXPECT_GT(taken.size(), 25u);
    EXPECT_GT(refused, 5);
}

}
}
